// Which draw calls of a frame are kept as pixels, frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/KeptLayers.h"

namespace {

using platform::sdl::KeptLayers;
using Use = KeptLayers::Use;
using Box = KeptLayers::Box;

// A 100 x 100 output; a viewport is its area.
constexpr int kSide = 100;
constexpr double kViewport = kSide * kSide;

struct Call {
    uint64_t hash;
    Box box;
};
double area(const Box& b) { return double(b.x1 - b.x0) * (b.y1 - b.y0); }

struct Frame {
    Use use;
    std::vector<bool> kept;
};

Frame frame(KeptLayers& k, const std::vector<Call>& calls, uint64_t seed = 1) {
    k.beginFrame(seed, kSide, kSide, kViewport);
    for (const Call& c : calls) k.call(c.hash, c.box, area(c.box));
    Frame f{k.endFrame(), {}};
    for (size_t i = 0; i < calls.size(); ++i) f.kept.push_back(k.kept(i));
    return f;
}

const Box kWhole{0, 0, kSide, kSide};
const Box kTop{0, 0, kSide, 30}, kBottom{0, 70, kSide, kSide};
Box tileAt(int x) { return {x, 40, x + 10, 50}; }

// A backdrop and a panel, a tile that moves each frame, then a HUD band and a banner that stay.
std::vector<Call> scene(int f, uint64_t backdrop = 10) {
    return {{backdrop, kWhole}, {11, kWhole}, {uint64_t(100 + f), tileAt(f % 80)}, {12, kTop}, {13, kBottom}};
}

TEST(KeptLayers, KeepsWhatRepeatsAfterWhatMovesWhereNothingMovingIsUnderIt) {
    KeptLayers k;
    // Nothing repeats for a whole history at first.
    for (int f = 0; f < int(KeptLayers::kHistory) - 1; ++f) EXPECT_EQ(frame(k, scene(f)).use, Use::Draw) << f;
    const Frame built = frame(k, scene(10));
    ASSERT_EQ(built.use, Use::Build);
    EXPECT_EQ(built.kept, (std::vector<bool>{true, true, false, true, true}));
    for (int f = 11; f < 16; ++f) {
        const Frame copied = frame(k, scene(f));
        EXPECT_EQ(copied.use, Use::Copy) << f;
        EXPECT_EQ(copied.kept, built.kept) << f;
    }
    EXPECT_EQ(k.counts().builds, 1u);
    EXPECT_EQ(k.counts().hits, 5u);
    EXPECT_EQ(k.counts().misses, 0u);
}

TEST(KeptLayers, ACallAfterAMovingOneThatTouchesItsPixelsIsDrawn) {
    struct Case {
        const char* name;
        Box moving;
        bool bannerKept;
    } cases[] = {
        {"apart", {0, 40, 10, 50}, true},
        {"over the banner, drawn before it", {0, 65, 10, 75}, false},
        {"a pixel short of it, in the same cell", {0, 60, 10, 69}, false},
        {"well short of it", {0, 50, 10, 60}, true},
    };
    for (const Case& c : cases) {
        KeptLayers k;
        Frame f{};
        for (int i = 0; i < 8; ++i) {
            Box m = c.moving;
            m.x0 += i, m.x1 += i;
            f = frame(k, {{10, kWhole}, {11, kWhole}, {uint64_t(100 + i), m}, {13, kBottom}});
        }
        EXPECT_EQ(f.kept[3], c.bannerKept) << c.name;
        EXPECT_TRUE(f.kept[0] && f.kept[1]) << c.name;
    }
}

TEST(KeptLayers, AKeptCallThatSomethingDrawnBeforeItNowReachesIsNotCopied) {
    KeptLayers k;
    for (int f = 0; f < 8; ++f) frame(k, scene(f));
    ASSERT_EQ(frame(k, scene(8)).use, Use::Copy);
    // The tile falls onto the banner (drawn before it): the banner must be drawn over it.
    std::vector<Call> calls = scene(9);
    calls[2].box = {0, 65, 10, 75};
    const Frame f = frame(k, calls);
    EXPECT_NE(f.use, Use::Copy);
    EXPECT_FALSE(f.kept[4]);
    EXPECT_EQ(k.counts().misses, 1u);
}

TEST(KeptLayers, AChangeAmongTheKeptIsDrawnWholeAndTheTextureServesAgainWhenItReturns) {
    KeptLayers k;
    for (int f = 0; f < 8; ++f) frame(k, scene(f));
    ASSERT_TRUE(k.valid());
    // A new backdrop: everything after it lies on it.
    const Frame changed = frame(k, scene(8, 20));
    EXPECT_EQ(changed.use, Use::Draw);
    EXPECT_EQ(changed.kept, std::vector<bool>(5, false));
    EXPECT_EQ(k.counts().misses, 1u);
    // Back as it was: the texture still holds it.
    EXPECT_EQ(frame(k, scene(9)).use, Use::Copy);
    // A frame that ends early, or has another output size, cannot use it.
    EXPECT_EQ(frame(k, {{10, kWhole}}).use, Use::Draw);
    EXPECT_EQ(frame(k, scene(10), 2).use, Use::Draw);
    EXPECT_EQ(k.counts().misses, 3u);
    // A new backdrop that stays is kept once it has repeated.
    Use use = Use::Draw;
    int frames = 0;
    while (use != Use::Build && frames < 10) use = frame(k, scene(20 + frames++, 30)).use;
    EXPECT_EQ(use, Use::Build);
    EXPECT_EQ(frames, int(KeptLayers::kHistory));
    EXPECT_EQ(frame(k, scene(40, 30)).use, Use::Copy);
}

TEST(KeptLayers, KeptOnlyWhenWorthItAndBuiltAgainOnlyWhenThatAddsEnough) {
    KeptLayers k;
    for (int f = 0; f < 10; ++f) frame(k, {{10, kTop}, {11, kBottom}, {uint64_t(100 + f), tileAt(f)}});
    EXPECT_EQ(k.counts().builds, 0u) << "little cover is not worth a texture";

    auto run = [&](Box extra) {
        KeptLayers t;
        for (int f = 0; f < 8; ++f) frame(t, {{10, kWhole}, {11, kWhole}, {uint64_t(100 + f), tileAt(f)}});
        for (int f = 0; f < 8; ++f) frame(t, {{10, kWhole}, {11, kWhole}, {uint64_t(200 + f), tileAt(f)}, {12, extra}});
        return t.counts().builds;
    };
    EXPECT_EQ(run({0, 0, kSide, 10}), 1u) << "a tenth of a viewport more";
    EXPECT_EQ(run(kTop), 2u) << "three tenths more";
}

TEST(KeptLayers, ForgottenPixelsAreNeverCopied) {
    KeptLayers k;
    for (int f = 0; f < 8; ++f) frame(k, scene(f));
    ASSERT_TRUE(k.valid());
    k.cancel();  // between frames: the driver lost its render targets
    EXPECT_EQ(frame(k, scene(8)).use, Use::Build) << "the same calls are kept again at once";
    EXPECT_EQ(frame(k, scene(9)).use, Use::Copy);
}

TEST(KeptLayers, RepeatedIdenticalCallsAreCountedApart) {
    KeptLayers k;
    // A translucent layer drawn twice for depth; the second copy appears only from frame 5 on.
    for (int f = 0; f < 5; ++f) frame(k, {{10, kWhole}, {11, kWhole}, {uint64_t(100 + f), tileAt(f)}});
    const Frame f = frame(k, {{10, kWhole}, {11, kWhole}, {11, kWhole}, {uint64_t(200), tileAt(5)}});
    EXPECT_EQ(f.kept, (std::vector<bool>{true, true, false, false})) << "the second copy has not repeated yet";
}

}  // namespace
