// Which leading draw calls are kept as pixels, frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/PrefixTracker.h"

namespace {

using platform::sdl::PrefixTracker;
using Mode = PrefixTracker::Mode;
using Step = PrefixTracker::Step;

constexpr double kViewport = 100;

struct Call {
    uint64_t hash;
    double area;
};

// Runs one frame; returns the steps other than Continue, the end's last.
std::vector<Step> frame(PrefixTracker& t, const std::vector<Call>& calls, uint64_t seed = 1) {
    std::vector<Step> steps;
    t.beginFrame(seed, kViewport);
    for (const Call& c : calls) {
        if (Step s = t.call(c.hash); s != Step::Continue) steps.push_back(s);
        t.cover(c.area);
    }
    if (Step s = t.endFrame(); s != Step::Continue) steps.push_back(s);
    return steps;
}

// A backdrop and a panel (two viewports of pixels), then a tile that moves each frame.
std::vector<Call> scene(uint64_t moving, uint64_t backdrop = 10) {
    return {{backdrop, 100}, {11, 100}, {moving, 5}};
}

TEST(PrefixTracker, KeepsWhatRepeatsThenCopiesIt) {
    PrefixTracker t;
    // The first frame has nothing to repeat; then a whole history must agree.
    for (uint64_t f = 0; f <= PrefixTracker::kHistory; ++f) {
        EXPECT_EQ(t.mode(), Mode::Draw) << f;
        EXPECT_TRUE(frame(t, scene(100 + f)).empty());
    }
    ASSERT_EQ(t.mode(), Mode::Build);
    EXPECT_EQ(t.length(), 2u);  // the moving tile is not kept
    EXPECT_EQ(frame(t, scene(200)), std::vector<Step>{Step::Built});
    for (uint64_t f = 0; f < 5; ++f) {
        ASSERT_EQ(t.mode(), Mode::Match);
        EXPECT_EQ(frame(t, scene(300 + f)), std::vector<Step>{Step::Hit});
    }
    EXPECT_EQ(t.counts().builds, 1u);
    EXPECT_EQ(t.counts().hits, 5u);
}

TEST(PrefixTracker, AChangeInTheKeptCallsIsDrawnAndKeptAgainOnceSteady) {
    PrefixTracker t;
    for (uint64_t f = 0; f < PrefixTracker::kHistory + 2; ++f) frame(t, scene(100 + f));
    ASSERT_EQ(t.mode(), Mode::Match);
    EXPECT_EQ(frame(t, scene(400, 12)), std::vector<Step>{Step::Miss});
    EXPECT_FALSE(t.valid());
    // Drawn plainly until the new backdrop has repeated for a whole history.
    int plain = 0;
    while (t.mode() == Mode::Draw) {
        frame(t, scene(500 + plain, 12));
        ++plain;
    }
    EXPECT_EQ(plain, int(PrefixTracker::kHistory));
    EXPECT_EQ(frame(t, scene(600, 12)), std::vector<Step>{Step::Built});
    EXPECT_EQ(frame(t, scene(601, 12)), std::vector<Step>{Step::Hit});
}

TEST(PrefixTracker, FramesEndingEarlyAndOtherOutputs) {
    struct Case {
        const char* name;
        std::vector<Call> calls;
        uint64_t seed;
        Step expected;
    };
    const std::vector<Case> cases = {
        {"fewer calls than kept", {{10, 100}}, 1, Step::Miss},
        {"exactly the kept calls", {{10, 100}, {11, 100}}, 1, Step::Hit},
        {"another output size", scene(7), 2, Step::Miss},
    };
    for (const Case& c : cases) {
        PrefixTracker t;
        for (uint64_t f = 0; f < PrefixTracker::kHistory + 2; ++f) frame(t, scene(100 + f));
        ASSERT_EQ(t.mode(), Mode::Match) << c.name;
        EXPECT_EQ(frame(t, c.calls, c.seed), std::vector<Step>{c.expected}) << c.name;
    }
    // A build whose frame ends early keeps what it drew.
    PrefixTracker t;
    for (uint64_t f = 0; f <= PrefixTracker::kHistory; ++f) frame(t, scene(100 + f));
    ASSERT_EQ(t.mode(), Mode::Build);
    EXPECT_EQ(frame(t, {{10, 100}}), std::vector<Step>{Step::Built});
    EXPECT_EQ(t.length(), 1u);
}

TEST(PrefixTracker, LittleCoverIsNotWorthATexture) {
    PrefixTracker t;
    const std::vector<Call> small = {{10, 30}, {11, 30}, {12, 30}};
    for (int f = 0; f < 10; ++f) frame(t, small);
    EXPECT_EQ(t.mode(), Mode::Draw);
    EXPECT_EQ(t.counts().builds, 0u);
}

TEST(PrefixTracker, KeptCallsGrowOnlyWhenThatAddsEnough) {
    PrefixTracker t;
    auto run = [&](double thirdArea) {
        for (int f = 0; f < 8; ++f) frame(t, {{10, 100}, {11, 100}, {12, thirdArea}, {uint64_t(900 + f), 5}});
    };
    for (int f = 0; f < 8; ++f) frame(t, {{10, 100}, {11, 100}, {uint64_t(800 + f), 5}});
    ASSERT_EQ(t.length(), 2u);
    run(10);  // a tenth of a viewport more: not rebuilt
    EXPECT_EQ(t.length(), 2u);
    EXPECT_EQ(t.counts().builds, 1u);
    t = PrefixTracker();
    for (int f = 0; f < 8; ++f) frame(t, {{10, 100}, {11, 100}, {uint64_t(800 + f), 5}});
    run(50);
    EXPECT_EQ(t.length(), 3u);
    EXPECT_EQ(t.counts().builds, 2u);
}

TEST(PrefixTracker, AbandonDrawsWhatIsHeld) {
    PrefixTracker t;
    for (uint64_t f = 0; f < PrefixTracker::kHistory + 2; ++f) frame(t, scene(100 + f));
    ASSERT_EQ(t.mode(), Mode::Match);
    t.beginFrame(1, kViewport);
    t.call(10);
    EXPECT_EQ(t.abandon(), Step::Miss);
    EXPECT_EQ(t.call(11), Step::Continue);
    EXPECT_EQ(t.call(12), Step::Continue);
    EXPECT_EQ(t.endFrame(), Step::Continue);
    EXPECT_FALSE(t.valid());
}

TEST(PrefixTracker, ForgottenPixelsAreNeverCopied) {
    PrefixTracker t;
    for (uint64_t f = 0; f < PrefixTracker::kHistory + 2; ++f) frame(t, scene(100 + f));
    ASSERT_EQ(t.mode(), Mode::Match);
    t.cancel();  // between frames: the driver lost its render targets
    EXPECT_EQ(t.mode(), Mode::Draw);
    EXPECT_TRUE(frame(t, scene(200)).empty());
    EXPECT_EQ(t.mode(), Mode::Build) << "the same draws are kept again at once";
    EXPECT_EQ(frame(t, scene(201)), std::vector<Step>{Step::Built});
}

}  // namespace
