// Frames drawn with repeated draws kept as pixels look exactly as frames drawn whole.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/SdlFonts.h"
#include "platform/sdl/SdlRenderer.h"
#include "sdl/SdlWindow.h"

namespace {

using engine::Affine;
using engine::Color;
using engine::Rect;
using engine::Vec2;
using platform::sdl::SdlRenderer;

class KeptLayersPixels : public SdlWindowTest {
protected:
    // Draws one frame as the backend does and reads it back.
    std::vector<Uint32> draw(SdlRenderer& renderer, int frame) {
        return SdlWindowTest::frame([&] {
            renderer.beginFrame();
            scene(renderer, frame);
            renderer.endFrame();
        });
    }

    // A board: backdrop, panel, slots with labels and a clipped strip, then moving tiles.
    // Some frames change a leading draw, end early, or add a translucent layer.
    static void scene(SdlRenderer& r, int frame) {
        const Affine id;
        const bool recoloured = frame == 10 || frame == 11;
        r.fillRect(id, {0, 0, 1080, 1920}, recoloured ? Color(0.3f, 0.1f, 0.1f) : Color(0.09f, 0.1f, 0.2f), 0);
        r.fillRect(id, {40, 400, 1000, 1000}, {0.16f, 0.18f, 0.37f, 1}, 80);
        r.strokeRect(id, {40, 400, 1000, 1000}, {1, 1, 1, 0.3f}, 6, 80);
        if (frame == 24) return;  // ends inside what is kept
        for (int i = 0; i < 25; ++i) {
            const Rect slot{60.f + 196.f * (i % 5), 420.f + 196.f * (i / 5), 176, 176};
            r.fillRect(id, slot, {0.23f, 0.25f, 0.5f, 1}, 40);
        }
        r.drawText(id, {80, 120}, "SCORE 1234", 64, {1, 1, 1, 1}, true);
        r.pushClip({0, 1500, 1080, 120});
        r.fillEllipse(id, {100, 1460, 300, 300}, {0.9f, 0.5f, 0.2f, 0.8f});
        r.popClip();
        // What moves.
        for (int i = 0; i < 6; ++i) {
            const float x = 70.f + 150.f * i + 7.f * frame, y = 430.f + 120.f * i;
            const Affine spin{std::cos(0.05f * frame), std::sin(0.05f * frame), -std::sin(0.05f * frame),
                              std::cos(0.05f * frame), x + 80, y + 80};
            r.fillRect(spin, {-80, -80, 160, 160}, {0.2f + 0.1f * i, 0.6f, 0.3f, 1}, 36);
            r.drawText(spin, {-30, -40}, std::to_string(frame + i), 72, {1, 1, 1, 1}, true);
        }
        if (frame % 7 == 3) r.fillRect(id, {0, 0, 1080, 1920}, {0, 0, 0, 0.4f}, 0);
        const Vec2 tri[3] = {{500, 1700}, {700, 1850}, {300.f + frame, 1850}};
        r.fillTriangles(id, tri, 3, {1, 0.8f, 0.2f, 1});
    }
};

TEST_F(KeptLayersPixels, MatchDrawingEverythingAtEveryStep) {
    platform::sdl::SdlFonts fonts(QUINTILE_FONT_DIR);
    SdlRenderer kept(r_, fonts), whole(r_, fonts);
    whole.setKeepLayers(false);
    for (int frame = 0; frame < 30; ++frame) {
        const std::vector<Uint32> a = draw(kept, frame), b = draw(whole, frame);
        ASSERT_EQ(a.size(), b.size());
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
        EXPECT_EQ(differing, 0u) << "frame " << frame;
    }
    // Every path was taken: built, copied, and drawn after a change and an early end.
    const auto& counts = kept.keptCounts();
    EXPECT_GE(counts.builds, 2u);
    EXPECT_GE(counts.hits, 5u);
    EXPECT_GE(counts.misses, 2u);
    EXPECT_EQ(whole.keptCounts().builds, 0u);
}

// Layers that stay after layers that move (HUD panels, a booster bar, a banner after the tiles)
// are kept too, except where something moving drawn before them reaches their pixels: an icon
// flying over the HUD under its panel, a dim over everything for a few frames.
TEST_F(KeptLayersPixels, LaterLayersThatStayAreKeptAndStillMatchEveryFrame) {
    platform::sdl::SdlFonts fonts(QUINTILE_FONT_DIR);
    SdlRenderer kept(r_, fonts), whole(r_, fonts);
    whole.setKeepLayers(false);
    auto scene = [](SdlRenderer& r, int frame) {
        const Affine id;
        r.fillRect(id, {0, 0, 1080, 1920}, {0.09f, 0.1f, 0.2f, 1}, 0);
        r.fillRect(id, {40, 400, 1000, 1000}, {0.16f, 0.18f, 0.37f, 1}, 80);
        for (int i = 0; i < 4; ++i) {  // tiles falling in their column
            const float y = 420.f + static_cast<float>((frame * 9 + i * 200) % 800);
            r.fillRect(id, {80.f + 240.f * i, y, 176, 176}, {0.8f, 0.4f, 0.2f + 0.1f * i, 1}, 40);
        }
        // An icon flying up to the counter, drawn before the HUD, crossing the top panel late on.
        const float iy = 1400.f - 40.f * static_cast<float>(frame);
        r.fillEllipse(id, {700, iy, 90, 90}, {1, 0.85f, 0.2f, 1});
        if (frame >= 20 && frame < 23) r.fillRect(id, {0, 0, 1080, 1920}, {0, 0, 0, 0.3f}, 0);  // a dim
        // The HUD: panels and labels that stay, a count-up that changes.
        r.fillRect(id, {20, 40, 1040, 220}, {0.2f, 0.22f, 0.45f, 0.95f}, 50);
        r.strokeRect(id, {20, 40, 1040, 220}, {1, 1, 1, 0.25f}, 5, 50);
        r.drawText(id, {60, 70}, "SCORE", 56, {0.8f, 0.8f, 1, 1}, true);
        r.drawChangingText(id, {60, 140}, std::to_string(1000 + frame * 37), 80, {1, 1, 1, 1}, true);
        r.fillRect(id, {40, 1500, 1000, 200}, {0.25f, 0.2f, 0.5f, 1}, 30);  // booster bar
        r.fillRect(id, {0, 1780, 1080, 140}, {0.05f, 0.05f, 0.08f, 1}, 0);  // banner
        r.drawText(id, {300, 1810}, "Banner", 60, {1, 1, 1, 0.8f}, false);
    };
    auto draw = [&](SdlRenderer& r, int frame) {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
        r.beginFrame();
        scene(r, frame);
        r.endFrame();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r_, &w, &h);
        std::vector<Uint32> px(static_cast<size_t>(w) * h);
        EXPECT_EQ(SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0) << SDL_GetError();
        return px;
    };
    size_t fewer = 0;
    for (int frame = 0; frame < 34; ++frame) {
        const std::vector<Uint32> a = draw(kept, frame);
        const size_t keptTriangles = kept.lastFrame().triangles;
        const std::vector<Uint32> b = draw(whole, frame);
        ASSERT_EQ(a.size(), b.size());
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
        EXPECT_EQ(differing, 0u) << "frame " << frame;
        // The backdrop, panel, HUD, bar and banner were copied, not drawn: about 80 triangles.
        if (kept.lastFrame().keptCopied && keptTriangles + 70 < whole.lastFrame().triangles) ++fewer;
    }
    EXPECT_GE(fewer, 10u);
    EXPECT_GE(kept.keptCounts().hits, 10u);
    EXPECT_GE(kept.keptCounts().misses, 1u);  // the dim
}

// Text: a line drawn once (a count-up's every value) stays out of the atlas, so a long
// count-up never makes it start over; a line drawn again and again moves into it, looking the
// same.
TEST_F(KeptLayersPixels, TextLinesJoinTheAtlasOnlyWhenDrawnAgain) {
    platform::sdl::SdlFonts fonts(QUINTILE_FONT_DIR);
    SdlRenderer r(r_, fonts);
    r.setKeepLayers(false);
    auto frame = [&](const std::string& moving) {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
        r.beginFrame();
        r.fillRect({}, {0, 0, 1080, 1920}, {0.1f, 0.1f, 0.2f, 1}, 0);
        r.drawText({}, {100, 300}, "Best: 31,850", 72, {1, 0.8f, 0.3f, 1}, true);
        r.drawText({}, {100, 900}, moving, 120, {1, 1, 1, 1}, true);
        r.endFrame();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r_, &w, &h);
        std::vector<Uint32> px(static_cast<size_t>(w) * h);
        SDL_Rect label{0, 0, w, h / 3};  // the static line's band only
        EXPECT_EQ(SDL_RenderReadPixels(r_, &label, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0);
        px.resize(static_cast<size_t>(w) * (h / 3));
        return px;
    };
    const std::vector<Uint32> first = frame("0");
    EXPECT_EQ(r.textLinesOfTheirOwn(), 2u);
    const unsigned generation = r.atlasGeneration();
    std::vector<Uint32> later;
    for (int value = 1; value <= 3000; value += 1) later = frame(std::to_string(value * 7919));
    EXPECT_EQ(r.atlasGeneration(), generation) << "the atlas started over";
    EXPECT_EQ(first, later) << "the static line looks the same from the atlas";
    EXPECT_LE(r.textLinesOfTheirOwn(), r.cachedTextTextures() - 1) << "the static line moved into the atlas";
}

// Changing text is set from atlas glyphs: pixel for pixel what drawText draws, and a count-up
// makes no texture, fills nothing and uploads nothing once its digits are known.
TEST_F(KeptLayersPixels, ChangingTextLooksAsDrawnWholeAndMakesNoTextures) {
    platform::sdl::SdlFonts fonts(QUINTILE_FONT_DIR);
    SdlRenderer r(r_, fonts);
    r.setKeepLayers(false);
    auto frame = [&](const std::string& text, float size, bool bold, bool changing) {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
        r.beginFrame();
        r.fillRect({}, {0, 0, 1080, 1920}, {0.1f, 0.1f, 0.2f, 1}, 0);
        const Affine at{1, 0, 0, 1, 37.3f, 500.6f};
        if (changing) r.drawChangingText(at, {10, 20}, text, size, {1, 0.9f, 0.4f, 1}, bold);
        else r.drawText(at, {10, 20}, text, size, {1, 0.9f, 0.4f, 1}, bold);
        r.endFrame();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r_, &w, &h);
        std::vector<Uint32> px(static_cast<size_t>(w) * h);
        EXPECT_EQ(SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0);
        return px;
    };
    // Kerned lines ("Wave") and glyphs the font lacks fall back to the line's own image.
    const char* texts[] = {"0", "1,234,567", "$12.50", "\u20ac 7.5K", "x3", "+150", "04:59", "1/5", "Next in 04:32", "Wave", "\u2603"};
    for (float size : {72.f, 100.f, 160.f, 300.f})
        for (bool bold : {false, true})
            for (const char* t : texts)
                EXPECT_EQ(frame(t, size, bold, true), frame(t, size, bold, false)) << t << " at " << size << (bold ? " bold" : "");

    const unsigned long textures = r.texturesCreated();
    const unsigned generation = r.atlasGeneration();
    for (float size : {72.f, 160.f})
        for (int value = 0; value < 20; ++value) frame("$" + std::to_string(value) + ",.", size, true, true);
    const unsigned long uploads = r.atlasUploads();
    for (float size : {72.f, 160.f})
        for (int value = 20; value < 3000; value += 7) frame("$" + std::to_string(value * 1000 + 1) + ".00", size, true, true);
    EXPECT_EQ(r.texturesCreated(), textures);
    EXPECT_EQ(r.atlasGeneration(), generation);
    EXPECT_EQ(r.atlasUploads(), uploads) << "every digit was in the atlas already";
}

}  // namespace
