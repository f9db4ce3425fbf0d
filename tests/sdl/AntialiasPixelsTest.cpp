// Every shape is drawn anti-aliased: its outline is a ramp of partly covered pixels, and the
// triangles a shape is made of join without a seam.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

constexpr float kPi = 3.14159265358979f;

int red(Uint32 argb) { return static_cast<int>((argb >> 16) & 0xFF); }

Affine turned(float degrees, Vec2 at, Vec2 scale = {1, 1}) {
    const float a = degrees * kPi / 180;
    return {std::cos(a) * scale.x, std::sin(a) * scale.x, -std::sin(a) * scale.y, std::cos(a) * scale.y, at.x, at.y};
}

// A regular polygon around (0, 0) as a fan of triangles from its centre.
std::vector<Vec2> fan(int sides, float radius) {
    std::vector<Vec2> tris;
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
        tris.insert(tris.end(), {{0, 0}, {std::cos(a0) * radius, std::sin(a0) * radius}, {std::cos(a1) * radius, std::sin(a1) * radius}});
    }
    return tris;
}

struct ShapeCase {
    const char* name;
    std::function<void(SdlRenderer&)> draw;
};

class AntialiasPixels : public SdlWindowTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(AntialiasPixels, OutlinesRampFromFullToNothing) {
    platform::sdl::SdlFonts fonts(QUINTILE_FONT_DIR);
    SdlRenderer r(r_, fonts);
    r.setKeepLayers(false);
    const std::vector<Uint32> px = frame([&] {
        r.beginFrame();
        GetParam().draw(r);
        r.endFrame();
    });
    size_t partial = 0, full = 0;
    for (Uint32 p : px) {
        const int v = red(p);
        partial += v > 12 && v < 243;
        full += v >= 243;
    }
    EXPECT_GT(full, 2000u) << GetParam().name << ": the shape is there";
    // A hard edge covers a pixel wholly or not at all; a ramp leaves a line of partial pixels
    // all along the outline (hundreds of pixels long at this size).
    EXPECT_GT(partial, 250u) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AntialiasPixels,
    ::testing::Values(
        ShapeCase{"TriangleList",
                  [](SdlRenderer& r) {
                      const Vec2 tri[] = {{100, 200}, {900, 320}, {300, 1500}, {300, 1500}, {900, 320}, {980, 1700}};
                      r.fillTriangles({}, tri, 6, Color::white());
                  }},
        ShapeCase{"Fan", [](SdlRenderer& r) {
                      const std::vector<Vec2> tris = fan(40, 400);
                      r.fillTriangles(turned(0, {540, 960}), tris.data(), tris.size(), Color::white());
                  }},
        ShapeCase{"SquareOutlineTurned",
                  [](SdlRenderer& r) { r.strokeRect(turned(20, {540, 960}), {-300, -300, 600, 600}, Color::white(), 48, 0); }},
        ShapeCase{"RoundedOutlineSquashed", [](SdlRenderer& r) {
                      r.strokeRect(turned(15, {540, 960}, {1, 0.5f}), {-400, -400, 800, 800}, Color::white(), 60, 120);
                  }}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

using AntialiasSeams = SdlWindowTest;

TEST_F(AntialiasSeams, TheTrianglesOfAShapeJoinWithoutSeams) {
    platform::sdl::SdlFonts fonts(QUINTILE_FONT_DIR);
    SdlRenderer r(r_, fonts);
    r.setKeepLayers(false);
    const float radius = 400;
    const std::vector<Vec2> tris = fan(24, radius);
    const std::vector<Uint32> px = frame([&] {
        r.beginFrame();
        r.fillTriangles(turned(7, {540, 960}), tris.data(), tris.size(), Color::white());
        r.endFrame();
    });
    // Every pixel well inside the polygon (its inscribed circle, less two pixels) is fully white.
    const float scale = r.pixelsPerUnit();
    const float cx = r.viewport().x + 540 * scale, cy = r.viewport().y + 960 * scale;
    const float inside = radius * std::cos(kPi / 24) * scale - 2;
    size_t checked = 0, short_ = 0;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy > inside * inside) continue;
            ++checked;
            short_ += red(px[static_cast<size_t>(y) * w_ + x]) != 255;
        }
    EXPECT_GT(checked, 10000u);
    EXPECT_EQ(short_, 0u);
}

}  // namespace
