/*
 * Feeds a tween scheduler hand-made frame times and checks on which update its callbacks fire, in
 * which order, and what values are written. The plain tests call Tweens::update() themselves with
 * a scaled and an unscaled step; the world tests go through World::frame(), so node destruction
 * and tree pauses take part. Many durations are multiples of 1/60 s: 0.1 s is six updates, and a
 * check after three sees the halfway value. Callbacks report through captured locals or a shared
 * log, which must stay alive while tweens can still call them. Global operator new and delete are
 * replaced for the whole binary so that one test can count heap allocations.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/engine/Tweens.h"
#include "platform/engine/World.h"

// Counts heap allocations so the steady-state test can prove update() allocates nothing.
namespace {
// Grows on each call of the replaced operator new and is not reset, so a reader takes the
// difference of two loads. Relaxed order is enough because no other data is published through it.
std::atomic<long> g_allocations{0};
}
// malloc(0) may return null, which would look like a failure here, so a request for zero bytes
// asks for one. A real failure must throw, since operator new may not return null.
[[gnu::noinline]] void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the scalar form, so an array allocation is counted once and its memory also comes
// from malloc.
[[gnu::noinline]] void* operator new[](std::size_t n) { return ::operator new(n); }
// Kept out of line: inlined, the compiler would see free() meet a pointer from operator new.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms are replaced as well, so whichever delete the compiler picks hands the malloc'ed
// block to free().
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace engine;

namespace {

// Frame counts in the tests follow from this step: seconds times 60, so 0.05 s is 3 updates and 1
// s is 60.
constexpr float kFrame = 1.f / 60.f;

// gtest builds a fresh fixture for each test, so every test starts with no tweens and an empty
// log.
struct TweensFixture : ::testing::Test {
    Tweens tw;
    std::string log;
    // Passes the same step for both clocks, so scaled and unscaled tweens advance alike; tests
    // that need them apart call update() directly.
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) tw.update(dt, dt);
    }
    // Updates until flag is set; the 1-based frame number, or -1.
    int framesUntil(const bool& flag, int max, float dt = kFrame) {
        for (int i = 1; i <= max; ++i) {
            tw.update(dt, dt);
            // The flag is a reference, so a callback that sets the caller's variable inside
            // update() is seen in that same frame.
            if (flag) return i;
        }
        // The caller compares with a positive frame number, so -1 turns a callback that did not
        // fire into a plain mismatch.
        return -1;
    }
    // The returned callback holds this fixture and the bare pointer s, not a copy of the text.
    // Callers pass string literals, which live long enough.
    std::function<void()> note(const char* s) {
        return [this, s] { log += s; };
    }
};

// ---- eases ----

struct EaseCase {
    Ease ease;
    float mid;  // value at t = 0.5
};

class TweensEase : public ::testing::TestWithParam<EaseCase> {};

TEST_P(TweensEase, ExactEndpointsAndStandardMidpoint) {
    const EaseCase& c = GetParam();
    // Endpoints are compared exactly because later tests expect a finished tween to sit on its end
    // value with no rounding left. Inputs outside 0 to 1 must clamp, or a frame that overshoots
    // the end would extrapolate.
    EXPECT_EQ(evaluateEase(c.ease, 0.f), 0.f);
    EXPECT_EQ(evaluateEase(c.ease, 1.f), 1.f);
    EXPECT_EQ(evaluateEase(c.ease, -0.5f), 0.f);
    EXPECT_EQ(evaluateEase(c.ease, 1.5f), 1.f);
    EXPECT_NEAR(evaluateEase(c.ease, 0.5f), c.mid, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(All, TweensEase, ::testing::Values(
    EaseCase{Ease::Linear, 0.5f}, EaseCase{Ease::InSine, 0.2928932f}, EaseCase{Ease::OutSine, 0.7071068f},
    EaseCase{Ease::InOutSine, 0.5f}, EaseCase{Ease::InQuad, 0.25f}, EaseCase{Ease::OutQuad, 0.75f},
    EaseCase{Ease::InOutQuad, 0.5f}, EaseCase{Ease::InCubic, 0.125f}, EaseCase{Ease::OutCubic, 0.875f},
    EaseCase{Ease::InOutCubic, 0.5f}, EaseCase{Ease::InQuart, 0.0625f}, EaseCase{Ease::OutQuart, 0.9375f},
    EaseCase{Ease::InOutQuart, 0.5f}, EaseCase{Ease::InExpo, 0.03125f}, EaseCase{Ease::OutExpo, 0.96875f},
    EaseCase{Ease::InOutExpo, 0.5f}, EaseCase{Ease::InBack, -0.0876975f}, EaseCase{Ease::OutBack, 1.0876975f},
    EaseCase{Ease::InOutBack, 0.5f}, EaseCase{Ease::InElastic, -0.015625f}, EaseCase{Ease::OutElastic, 1.015625f},
    EaseCase{Ease::InOutElastic, 0.5f}, EaseCase{Ease::InBounce, 0.234375f}, EaseCase{Ease::OutBounce, 0.765625f},
    EaseCase{Ease::InOutBounce, 0.5f}),
    [](const auto& info) { return "ease" + std::to_string(static_cast<int>(info.param.ease)); });

TEST(TweensEaseShape, QuarterPointsSeparateInOutFromPlain) {
    EXPECT_NEAR(evaluateEase(Ease::InOutQuad, 0.25f), 0.125f, 1e-5);
    EXPECT_NEAR(evaluateEase(Ease::InOutQuad, 0.75f), 0.875f, 1e-5);
    EXPECT_NEAR(evaluateEase(Ease::InOutCubic, 0.25f), 0.0625f, 1e-5);
    // This input lies on the first arc of the bounce: 7.5625 * 0.0625 = 0.47265625.
    EXPECT_NEAR(evaluateEase(Ease::OutBounce, 0.25f), 0.47265625f, 1e-5);
}

// ---- timing ----

struct DelayCase {
    float delay;
    float dt;
    int frame;  // the update on which the call fires
};

class TweensDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(TweensDelay, FiresOnTheExpectedFrameAndOnlyOnce) {
    const DelayCase& c = GetParam();
    Tweens tw;
    int calls = 0;
    int firedAt = -1;
    tw.delayedCall(c.delay, [&] { ++calls; });
    // Runs 20 updates past the expected frame, so a call that fires again or a tween that lingers
    // is caught by the checks below.
    for (int i = 1; i <= c.frame + 20; ++i) {
        tw.update(c.dt, c.dt);
        if (calls && firedAt < 0) firedAt = i;
    }
    EXPECT_EQ(firedAt, c.frame);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tw.activeCount(), 0u);
}

// A zero delay fires on the first update, not inside delayedCall(). Six steps of 0.016666 s make
// 0.099996 s, slightly short of 0.1 s, so the end test needs a small tolerance; a strict
// comparison would fire on frame 7.
INSTANTIATE_TEST_SUITE_P(Frames, TweensDelay, ::testing::Values(
    DelayCase{0.f, kFrame, 1}, DelayCase{kFrame, kFrame, 1}, DelayCase{0.1f, kFrame, 6},
    DelayCase{0.5f, kFrame, 30}, DelayCase{1.f, kFrame, 60},
    DelayCase{0.1f, 0.016666f, 6},     // frame times a hair under 1/60 s still make 0.1 s in 6 frames
    DelayCase{1.f, 1.f / 600.f, 600}),  // summing many small float steps must not drift past the end
    [](const auto& info) { return "delay" + std::to_string(info.index); });

// Delay and duration take 6 updates each, 12 in all. Five have run before framesUntil() starts its
// own count at 1, hence 7.
TEST_F(TweensFixture, DelayAndDurationAddUp) {
    bool done = false;
    float v = -1;
    tw.value(0, 1, 0.1f, [&](float x) { v = x; }).setDelay(0.1f).onComplete([&] { done = true; });
    frames(5);
    EXPECT_EQ(v, -1.f);  // nothing is written during the delay
    EXPECT_EQ(framesUntil(done, 100), 7);
    EXPECT_EQ(v, 1.f);
}

// b is due at 0.05 s, on frame 3, although it was created second. The other three share frame 6,
// where creation order decides.
TEST_F(TweensFixture, SameFrameCallsRunInCreationOrder) {
    tw.delayedCall(0.1f, note("a"));
    tw.delayedCall(0.05f, note("b"));
    tw.delayedCall(0.1f, note("c"));
    tw.delayedCall(0.1f, note("d"));
    frames(3);
    EXPECT_EQ(log, "b");
    frames(3);
    EXPECT_EQ(log, "bacd");
}

// The update pass must not reach tweens that its own callbacks add. On the second update the inner
// call fires and the two-frame value tween has run one frame, which gives 0.5.
TEST_F(TweensFixture, TweenCreatedDuringUpdateStartsOnTheNextUpdate) {
    float v = -1;
    tw.delayedCall(0, [&] {
        log += "outer";
        tw.delayedCall(0, note("+inner"));
        tw.value(0, 1, 2 * kFrame, [&](float x) { v = x; }).setEase(Ease::Linear);
    });
    frames(1);
    EXPECT_EQ(log, "outer");
    EXPECT_EQ(v, -1.f);
    frames(1);
    EXPECT_EQ(log, "outer+inner");
    EXPECT_NEAR(v, 0.5f, 1e-4);
}

TEST_F(TweensFixture, ScaledAndUnscaledClocksAreSeparate) {
    tw.delayedCall(0.1f, note("s"));
    tw.delayedCall(0.1f, note("u")).setUnscaled();
    // The first argument of update() is the scaled step and the second the unscaled one, so only
    // the unscaled call gets time here. The next loop swaps them.
    for (int i = 0; i < 6; ++i) tw.update(0, kFrame);  // paused game time
    EXPECT_EQ(log, "u");
    for (int i = 0; i < 6; ++i) tw.update(kFrame, 0);
    EXPECT_EQ(log, "us");
}

// Three frames run before the pause and three after it. The 30 frames between would finish the
// call several times over if they counted.
TEST_F(TweensFixture, PausedTweenHoldsItsTime) {
    bool done = false;
    Tween t = tw.delayedCall(0.1f, [&] { done = true; });
    frames(3);
    t.pause();
    EXPECT_FALSE(t.playing());
    frames(30);
    EXPECT_FALSE(done);
    t.play();
    EXPECT_EQ(framesUntil(done, 10), 3);
}

TEST_F(TweensFixture, RoutineGetsEachFrameTimeUntilItStops) {
    std::vector<float> dts;
    bool done = false;
    // Returning true asks for another frame. The third call sees a size of 3 and returns false,
    // which completes the routine, so the fourth update must add nothing.
    Tween r = tw.routine([&](float dt) {
                  dts.push_back(dt);
                  return dts.size() < 3;
              })
                  .setUnscaled()
                  .onComplete([&] { done = true; });
    tw.update(0.5f, 0.25f);
    tw.update(0.5f, 0.125f);
    EXPECT_TRUE(r.active());
    tw.update(0.5f, 0.0625f);
    tw.update(0.5f, 1.f);
    // Being unscaled, the routine receives the second argument of update(). The steps are powers
    // of two, so the floats compare exactly.
    EXPECT_EQ(dts, (std::vector<float>{0.25f, 0.125f, 0.0625f}));
    EXPECT_TRUE(done);
    EXPECT_FALSE(r.active());
}

// ---- value and property tweens ----

struct LoopCase {
    LoopType type;
    int loops;
    float atFrame8;  // 0.133 s into a 0.1 s linear 0 -> 1 tween
    float final;
};

// Yoyo appears with two and with three loops, so the count is part of the name; gtest needs unique
// parameter names.
std::string loopName(const LoopCase& c) {
    const char* type = c.type == LoopType::Restart ? "restart" : c.type == LoopType::Yoyo ? "yoyo" : "incremental";
    return type + std::to_string(c.loops);
}

class TweensLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(TweensLoops, CountsAndDirection) {
    const LoopCase& c = GetParam();
    Tweens tw;
    float v = -1;
    int steps = 0, completes = 0;
    Tween t = tw.value(0, 1, 0.1f, [&](float x) { v = x; })
                  .setEase(Ease::Linear)
                  .setLoops(c.loops, c.type)
                  .onStepComplete([&] { ++steps; })
                  .onComplete([&] { ++completes; });
    // Eight frames are one full loop of six plus two more, a third of the way into the second.
    // Restart gives 1/3, Yoyo comes back to 1 - 1/3 = 2/3, and Incremental builds on the first
    // loop to 1 + 1/3 = 4/3.
    for (int i = 0; i < 8; ++i) tw.update(kFrame, kFrame);
    EXPECT_NEAR(v, c.atFrame8, 1e-4);
    EXPECT_EQ(t.completedLoops(), 1);
    // Stops one frame before the end: with 3 loops the total is 18 frames and this leaves 17 done,
    // so the single update after it must be the one that completes.
    for (int i = 8; i < 6 * c.loops - 1; ++i) tw.update(kFrame, kFrame);
    EXPECT_EQ(completes, 0);
    tw.update(kFrame, kFrame);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(steps, c.loops);
    // The resting value depends on the loop type: an even Yoyo count ends back at 0, an odd one at
    // 1, and three Incremental loops end at 3.
    EXPECT_EQ(v, c.final);
    EXPECT_FALSE(t.active());
}

INSTANTIATE_TEST_SUITE_P(Types, TweensLoops, ::testing::Values(
    LoopCase{LoopType::Restart, 3, 1.f / 3, 1.f}, LoopCase{LoopType::Yoyo, 2, 2.f / 3, 0.f},
    LoopCase{LoopType::Yoyo, 3, 2.f / 3, 1.f}, LoopCase{LoopType::Incremental, 3, 4.f / 3, 3.f}),
    [](const auto& info) { return loopName(info.param); });

// One update of 10 s covers all 0.5 s of the tween. Each loop end inside the step has to be
// reported, and the fifth Yoyo pass runs forward, so the value ends at 1.
TEST_F(TweensFixture, BigStepThroughManyLoopsStillCountsEveryLoop) {
    int steps = 0;
    float v = -1;
    tw.value(0, 1, 0.1f, [&](float x) { v = x; }).setLoops(5, LoopType::Yoyo).onStepComplete([&] { ++steps; });
    tw.update(10, 10);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(v, 1.f);
}

TEST_F(TweensFixture, InfiniteLoopRunsOnAndCompletesAtTheEndOfTheCurrentLoop) {
    float v = -1;
    int steps = 0, completes = 0, kills = 0;
    Tween t = tw.value(0, 1, 0.1f, [&](float x) { v = x; })
                  .setEase(Ease::Linear)
                  .setLoops(-1)
                  .onStepComplete([&] { ++steps; })
                  .onComplete([&] { ++completes; })
                  .onKill([&] { ++kills; });
    // With a loop count of -1 there is no finite total, so duration() reports infinity.
    EXPECT_EQ(t.duration(), std::numeric_limits<float>::infinity());
    // 100 frames are 16 loops of 6 frames plus 4 frames, which gives 16 steps and a value of 4/6.
    frames(100);
    EXPECT_TRUE(t.active());
    EXPECT_EQ(steps, 16);
    EXPECT_NEAR(v, 4.f / 6, 1e-4);
    // An endless tween has no last loop to jump to, so completing it finishes the running one: a
    // 17th step, then one onComplete and one onKill.
    t.kill(true);
    EXPECT_EQ(v, 1.f);
    EXPECT_EQ(steps, 17);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(t.active());
}

TEST_F(TweensFixture, KeptAliveAfterCompletionUntilRestartedOrKilled) {
    float v = -1;
    int completes = 0, kills = 0, updates = 0;
    Tween t = tw.value(0, 1, 0.1f, [&](float x) { v = x; })
                  .setEase(Ease::Linear)
                  .setAutoKill(false)
                  .onUpdate([&] { ++updates; })
                  .onComplete([&] { ++completes; })
                  .onKill([&] { ++kills; });
    frames(6);
    // With auto-kill off, a finished tween keeps its slot and its handle but stops playing. The
    // five further frames therefore add no onUpdate calls to the first six.
    EXPECT_TRUE(t.active());
    EXPECT_FALSE(t.playing());
    EXPECT_EQ(v, 1.f);
    EXPECT_EQ(t.elapsed(), t.duration());
    frames(5);
    EXPECT_EQ(updates, 6);
    EXPECT_EQ(completes, 1);
    t.restart();
    // restart() writes the start value at once; no update has run since the call.
    EXPECT_EQ(v, 0.f);
    frames(3);
    EXPECT_NEAR(v, 0.5f, 1e-4);
    frames(3);
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(kills, 0);
    t.kill();
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(t.active());
}

// After 3 of 6 frames each component is halfway on its own: y goes from 10 to 30 and reads 20,
// green goes from 0 to 0.5 and reads 0.25.
TEST_F(TweensFixture, ValueTweensInterpolateEveryComponent) {
    Vec2 p;
    Color c;
    tw.value(Vec2{0, 10}, Vec2{10, 30}, 0.1f, [&](Vec2 x) { p = x; }).setEase(Ease::Linear);
    tw.value(Color{0, 0, 0, 0}, Color{1, 0.5f, 0.25f, 1}, 0.1f, [&](Color x) { c = x; }).setEase(Ease::Linear);
    frames(3);
    EXPECT_NEAR(p.x, 5, 1e-4);
    EXPECT_NEAR(p.y, 20, 1e-4);
    EXPECT_NEAR(c.g, 0.25f, 1e-4);
    EXPECT_NEAR(c.a, 0.5f, 1e-4);
    frames(3);
    EXPECT_EQ(p, (Vec2{10, 30}));
    EXPECT_EQ(c, (Color{1, 0.5f, 0.25f, 1}));
}

struct PropCase {
    const char* name;
    std::function<Tween(Tweens&, Node&)> make;
    // Properties with a single number are returned in x with y set to 0, so one comparison serves
    // all kinds.
    std::function<Vec2(const Node&)> read;
    Vec2 mid, end;
};

class TweensProperty : public ::testing::TestWithParam<PropCase> {};

// The node starts at (2, 4), so halfway to (10, 20) is (6, 12), and a one-axis move must leave the
// other axis as it was. The tween takes 6 frames, checked after 3 and after 6.
TEST_P(TweensProperty, WritesTheNodeFromItsCurrentValue) {
    const PropCase& c = GetParam();
    Tweens tw;
    Node n("n");
    n.setPosition({2, 4});
    Tween t = c.make(tw, n).setEase(Ease::Linear);
    for (int i = 0; i < 3; ++i) tw.update(kFrame, kFrame);
    Vec2 mid = c.read(n);
    EXPECT_NEAR(mid.x, c.mid.x, 1e-3);
    EXPECT_NEAR(mid.y, c.mid.y, 1e-3);
    for (int i = 0; i < 3; ++i) tw.update(kFrame, kFrame);
    EXPECT_EQ(c.read(n), c.end);
    EXPECT_FALSE(t.active());
}

Vec2 readPos(const Node& n) { return n.position(); }

// In the relative case the 10 is an offset from the current x of 2: the end is 12 and the middle
// 7, where an absolute move would read 10 and 6.
INSTANTIATE_TEST_SUITE_P(Kinds, TweensProperty, ::testing::Values(
    PropCase{"move", [](Tweens& t, Node& n) { return t.moveTo(n, {10, 20}, 0.1f); }, readPos, {6, 12}, {10, 20}},
    PropCase{"moveX", [](Tweens& t, Node& n) { return t.moveXTo(n, 10, 0.1f); }, readPos, {6, 4}, {10, 4}},
    PropCase{"moveY", [](Tweens& t, Node& n) { return t.moveYTo(n, 20, 0.1f); }, readPos, {2, 12}, {2, 20}},
    PropCase{"scale", [](Tweens& t, Node& n) { return t.scaleTo(n, 3.f, 0.1f); },
             [](const Node& n) { return n.scale(); }, {2, 2}, {3, 3}},
    PropCase{"rotate", [](Tweens& t, Node& n) { return t.rotateTo(n, 90, 0.1f); },
             [](const Node& n) { return Vec2{n.rotation(), 0}; }, {45, 0}, {90, 0}},
    PropCase{"fade", [](Tweens& t, Node& n) { return t.fadeTo(n, 0, 0.1f); },
             [](const Node& n) { return Vec2{n.alpha(), 0}; }, {0.5f, 0}, {0, 0}},
    PropCase{"relative", [](Tweens& t, Node& n) { return t.moveXTo(n, 10, 0.1f).setRelative(); }, readPos,
             {7, 4}, {12, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// The node is at 0 when the tween is made and is moved to 5 during the delay. Halfway from 5 to 10
// is 7.5; a start read at creation would give 5.
TEST_F(TweensFixture, StartValueIsReadWhenTheDelayEnds) {
    Node n("n");
    tw.moveXTo(n, 10, 0.1f).setDelay(0.1f).setEase(Ease::Linear);
    frames(3);
    n.setPosition({5, 0});
    frames(3);
    EXPECT_EQ(n.position().x, 5.f);
    frames(3);
    EXPECT_NEAR(n.position().x, 7.5f, 1e-3);
}

// The world target has to be turned into the parent's space: (300 - 100) / 2 = 100 and 40 / 2 =
// 20.
TEST_F(TweensFixture, WorldMoveLandsOnTheWorldPoint) {
    Node parent("p");
    parent.setPosition({100, 0});
    parent.setScale(2.f);
    Node* child = parent.add<Node>("c");
    tw.worldMoveTo(*child, {300, 40}, 0.1f);
    frames(6);
    EXPECT_NEAR(child->worldPosition().x, 300, 1e-3);
    EXPECT_NEAR(child->worldPosition().y, 40, 1e-3);
    EXPECT_NEAR(child->position().x, 100, 1e-3);
    EXPECT_NEAR(child->position().y, 20, 1e-3);
}

TEST_F(TweensFixture, PunchAndShakeMoveThenReturnExactly) {
    Node a("a"), b("b");
    a.setScale(Vec2{1.5f, 0.5f});
    b.setPosition({5, 7});
    tw.punchScale(a, {0.5f, 0.5f}, 0.3f);
    tw.shakePosition(b, 0.3f, 10);
    float punchMax = 0, shakeMax = 0;
    // The effects last 18 frames. The peak is collected over the first 17 because a single frame
    // may lie close to rest, and the 18th must restore the starting values exactly.
    for (int i = 0; i < 17; ++i) {
        frames(1);
        punchMax = std::max(punchMax, std::fabs(a.scale().x - 1.5f));
        shakeMax = std::max(shakeMax, (b.position() - Vec2{5, 7}).length());
    }
    EXPECT_GT(punchMax, 0.1f);
    EXPECT_GT(shakeMax, 1.f);
    frames(1);
    EXPECT_EQ(a.scale(), (Vec2{1.5f, 0.5f}));
    EXPECT_EQ(b.position(), (Vec2{5, 7}));
    EXPECT_EQ(tw.activeCount(), 0u);
}

TEST_F(TweensFixture, FreedNodeKillsItsTweenInsteadOfWriting) {
    auto n = std::make_unique<Node>("n");
    int kills = 0;
    Tween t = tw.moveXTo(*n, 10, 1).onKill([&] { ++kills; });
    Tween delayed = tw.fadeTo(*n, 0, 1).setDelay(0.5f);  // would read its start from the freed node
    frames(2);
    n.reset();  // freed outside any world: only the handle check protects it
    // 42 frames in total go past the 0.5 s delay but stay below the 1 s duration, so an inactive
    // handle here means the tween was killed and did not simply finish.
    frames(40);
    EXPECT_FALSE(t.active());
    EXPECT_FALSE(delayed.active());
    EXPECT_EQ(kills, 0);  // its callbacks would most likely touch the node
    EXPECT_EQ(tw.activeCount(), 0u);
}

// ---- sequences ----

TEST_F(TweensFixture, SequenceCallbacksFireOnTheirFrames) {
    std::vector<std::pair<std::string, int>> fired;
    int frame = 0;
    // s is copied because the parameter is gone once at() returns. frame is captured by reference,
    // so each entry records the frame at the time of firing.
    auto at = [&](const char* s) { return [&, s] { fired.emplace_back(s, frame); }; };
    Tween s = tw.sequence()
                  .appendCallback(at("a"))
                  .appendInterval(0.1f)
                  .appendCallback(at("b"))
                  .insertCallback(0.05f, at("c"))
                  .appendInterval(0.1f)
                  .appendCallback(at("d"));
    // The callback inserted at 0.05 s lies inside the timeline and adds no length; only the two
    // intervals count.
    EXPECT_FLOAT_EQ(s.duration(), 0.2f);
    // Uses the outer variable as the loop counter because the callbacks read it. Going on to 20
    // would show a callback that fires again after the end on frame 12.
    for (frame = 1; frame <= 20; ++frame) tw.update(kFrame, kFrame);
    EXPECT_EQ(fired, (std::vector<std::pair<std::string, int>>{{"a", 1}, {"c", 3}, {"b", 6}, {"d", 12}}));
    EXPECT_FALSE(s.active());
}

TEST_F(TweensFixture, BigStepFiresEverySequenceCallbackOncePerPassInOrder) {
    int steps = 0, completes = 0;
    tw.sequence()
        .appendCallback(note("a"))
        .appendInterval(0.1f)
        .appendCallback(note("b"))
        .insertCallback(0.05f, note("c"))
        .appendInterval(0.1f)
        .appendCallback(note("d|"))
        .setLoops(3)
        .onStepComplete([&] { ++steps; })
        .onComplete([&] { ++completes; });
    // The whole sequence lasts 0.6 s, so this one step crosses all three passes. Callbacks fire by
    // their time on the line, which puts c before b, and d at the very end of a pass must not be
    // lost to the loop wrap.
    tw.update(10, 10);
    EXPECT_EQ(log, "acbd|acbd|acbd|");
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completes, 1);
    frames(5);
    EXPECT_EQ(log, "acbd|acbd|acbd|");
}

TEST_F(TweensFixture, YoyoSequencePlaysCallbacksBackwardsOnTheReturnPass) {
    tw.sequence()
        .appendCallback(note("a"))
        .appendInterval(0.1f)
        .appendCallback(note("b"))
        .appendInterval(0.1f)
        .setLoops(2, LoopType::Yoyo);
    // b sits at 0.1 s of a 0.2 s pass. The return pass starts on frame 12 and meets b again on
    // frame 18 and a on frame 24, so 17 frames must still show only the forward calls.
    frames(6);
    EXPECT_EQ(log, "ab");
    frames(11);
    EXPECT_EQ(log, "ab");
    frames(1);  // turning back over b
    EXPECT_EQ(log, "abb");
    frames(6);
    EXPECT_EQ(log, "abba");
}

TEST_F(TweensFixture, ChildrenRunBackToBackAndReadStartsWhenReached) {
    Node n("n");
    Tween first = tw.moveXTo(n, 10, 0.1f).setEase(Ease::Linear);
    Tween s = tw.sequence().append(first).append(tw.moveXTo(n, 20, 0.1f).setEase(Ease::Linear));
    EXPECT_EQ(tw.activeCount(), 1u);  // the children no longer run on their own
    EXPECT_FLOAT_EQ(s.duration(), 0.2f);
    first.kill();  // ignored inside a sequence
    EXPECT_TRUE(first.active());
    frames(3);
    EXPECT_NEAR(n.position().x, 5, 1e-3);
    frames(6);
    // Frame 9 is halfway through the second move. It took its start of 10 when the sequence
    // reached it, hence 15; a start read at creation would be 0 and give 10.
    EXPECT_NEAR(n.position().x, 15, 1e-3);
    frames(3);
    EXPECT_EQ(n.position().x, 20.f);
    EXPECT_FALSE(s.active());
    // The children's handles die together with the finished sequence, even though killing a child
    // directly had no effect.
    EXPECT_FALSE(first.active());
}

TEST_F(TweensFixture, JoinInsertAndPrependPlaceChildren) {
    Node n("n");
    float v = -1;
    Tween s = tw.sequence()
                  .append(tw.moveXTo(n, 10, 0.1f).setEase(Ease::Linear))
                  .join(tw.moveYTo(n, 20, 0.1f).setEase(Ease::Linear))
                  .insert(0.05f, tw.value(0, 1, 0.1f, [&](float x) { v = x; }).setEase(Ease::Linear))
                  .prependInterval(0.1f);
    // The first two children share 0 to 0.1 s and the inserted one runs from 0.05 to 0.15 s. The
    // prepended interval shifts all of them by 0.1 s, so the last one ends at 0.25 s.
    EXPECT_FLOAT_EQ(s.duration(), 0.25f);
    frames(5);
    EXPECT_EQ(n.position(), (Vec2{0, 0}));
    frames(4);
    EXPECT_NEAR(n.position().x, 5, 1e-3);
    EXPECT_NEAR(n.position().y, 10, 1e-3);
    EXPECT_NEAR(v, 0, 1e-3);  // just reached at 0.15
    frames(3);
    EXPECT_NEAR(v, 0.5f, 1e-3);
}

// Six frames pass in the delay, then 30 frames are half of the 1 s timeline. The sequence's ease
// maps 0.5 to 0.25 and the linear child is placed at that time, so it reads 0.25.
TEST_F(TweensFixture, SequenceDelayAndEaseApplyToTheWholeTimeline) {
    float v = -1;
    tw.sequence()
        .append(tw.value(0, 1, 1, [&](float x) { v = x; }).setEase(Ease::Linear))
        .setDelay(0.1f)
        .setEase(Ease::InQuad);
    frames(6);
    EXPECT_NEAR(v, 0, 1e-4);
    frames(30);
    EXPECT_NEAR(v, 0.25f, 1e-3);
}

// A pass takes 18 frames, so frame 15 is halfway through the last two moves. Two children write x,
// one from 0 and one from 10, so the rewind must end with the earlier child's start; in the wrong
// order x would stay at 10 through the leading interval.
TEST_F(TweensFixture, RestartLoopRewindsChildrenToTheEarliestStart) {
    Node n("n");
    tw.sequence()
        .append(tw.moveXTo(n, 10, 0.1f).setEase(Ease::Linear))
        .append(tw.moveXTo(n, 20, 0.1f).setEase(Ease::Linear))
        .join(tw.moveYTo(n, 5, 0.1f).setEase(Ease::Linear))
        .prependInterval(0.1f)
        .setLoops(2);
    frames(15);
    EXPECT_NEAR(n.position().x, 15, 1e-3);
    EXPECT_NEAR(n.position().y, 2.5f, 1e-3);
    frames(4);  // second pass, still in the leading interval: every child is back at its start
    EXPECT_EQ(n.position(), (Vec2{0, 0}));
    frames(17);
    EXPECT_EQ(n.position(), (Vec2{20, 5}));
}

TEST_F(TweensFixture, YoyoSequenceReturnsThroughItsChildren) {
    Node n("n");
    tw.sequence()
        .append(tw.moveXTo(n, 10, 0.1f).setEase(Ease::Linear))
        .append(tw.moveXTo(n, 20, 0.1f).setEase(Ease::Linear))
        .setLoops(2, LoopType::Yoyo);
    // Frame 15 is 0.05 s into the return pass, which is time 0.15 s on the line, so x reads 15. At
    // frame 18 it is back at the seam between the children.
    frames(15);
    EXPECT_NEAR(n.position().x, 15, 1e-3);
    frames(3);
    EXPECT_NEAR(n.position().x, 10, 1e-3);
    frames(6);
    EXPECT_EQ(n.position().x, 0.f);
}

TEST_F(TweensFixture, BigStepInterleavesChildAndSequenceCallbacks) {
    tw.sequence()
        .append(tw.delayedCall(0.1f, note("1")).onComplete(note("c1 ")))
        .appendCallback(note("cb "))
        .append(tw.value(0, 1, 0.1f, [](float) {}).onStart(note("s2 ")).onComplete(note("c2 ")))
        .onComplete(note("done"));
    // Both children and the sequence end inside this one step. A child must finish, with its
    // onComplete, before the callback behind it fires and before the next child starts.
    tw.update(5, 5);
    EXPECT_EQ(log, "1c1 cb s2 c2 done");
}

// Each outer pass has to set the inner sequence's loop count back, or the second pass would not
// play its three loops again.
TEST_F(TweensFixture, NestedSequenceFiresItsCallbacksEveryLoop) {
    Tween inner = tw.sequence().appendCallback(note("i")).appendInterval(0.1f).setLoops(3);
    tw.sequence().append(inner).appendCallback(note("|")).setLoops(2);
    tw.update(5, 5);
    EXPECT_EQ(log, "iii|iii|");
}

TEST_F(TweensFixture, OnlyFreshTweensJoinAndOnlyBeforeTheSequenceRuns) {
    bool ran = false;
    Tween running = tw.delayedCall(1, [] {});
    frames(1);
    Tween s = tw.sequence().appendInterval(0.5f);
    s.append(running);  // already running on its own: refused
    EXPECT_FLOAT_EQ(s.duration(), 0.5f);
    frames(1);
    s.appendCallback([&] { ran = true; }).appendInterval(1);  // the sequence has run: refused
    EXPECT_FLOAT_EQ(s.duration(), 0.5f);
    // The refused tween keeps running on its own, so it still counts beside the sequence.
    EXPECT_EQ(tw.activeCount(), 2u);
    frames(60);
    EXPECT_FALSE(s.active());
    EXPECT_FALSE(ran);
    EXPECT_FALSE(running.active());
}

TEST_F(TweensFixture, CompletingASequenceFiresTheRemainingCallbacksInOrder) {
    Tween s = tw.sequence()
                  .appendCallback(note("a"))
                  .appendInterval(0.5f)
                  .appendCallback(note("b"))
                  .appendInterval(0.5f)
                  .appendCallback(note("c"))
                  .onComplete(note("!"))
                  .onKill(note("k"));
    frames(1);
    // Only a has fired so far. Completing walks the rest of the timeline, b then c, and then
    // reports onComplete before onKill.
    s.kill(true);
    EXPECT_EQ(log, "abc!k");
    frames(100);
    EXPECT_EQ(log, "abc!k");
}

// ---- kill ----

TEST_F(TweensFixture, KillByIdAndTarget) {
    int kills = 0, completes = 0;
    // Only the addresses are used, as tags for setTarget(); the values play no part.
    int targetA = 0, targetB = 0;
    for (int i = 0; i < 2; ++i)
        tw.delayedCall(1, [] {}).setId(7).onKill([&] { ++kills; }).onComplete([&] { ++completes; });
    tw.delayedCall(1, [] {}).setId(8);
    tw.delayedCall(1, [] {}).setTarget(&targetA);
    tw.delayedCall(1, [] {}).setTarget(&targetB);
    frames(1);
    EXPECT_TRUE(tw.isTweening(7));
    // kill() returns how many tweens it ended, and without the complete argument they end with
    // onKill alone.
    EXPECT_EQ(tw.kill(7), 2);
    EXPECT_FALSE(tw.isTweening(7));
    EXPECT_TRUE(tw.isTweening(8));
    EXPECT_EQ(kills, 2);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(tw.killTarget(&targetA), 1);
    EXPECT_FALSE(tw.isTweeningTarget(&targetA));
    EXPECT_TRUE(tw.isTweeningTarget(&targetB));
    EXPECT_EQ(tw.kill(0), 0);  // 0 is "no id"
    EXPECT_EQ(tw.activeCount(), 2u);
}

TEST_F(TweensFixture, KillWithCompleteJumpsToTheEnd) {
    Node n("n");
    int completes = 0, kills = 0;
    tw.moveTo(n, {10, 20}, 1).onComplete([&] { ++completes; }).onKill([&] { ++kills; });
    tw.delayedCall(5, note("late")).setTarget(&n);
    frames(3);
    // The move counts as a tween of n without a setTarget() call, while the delayed call has to
    // name its target. Completing also runs the delayed callback, long before its 5 s are up.
    EXPECT_EQ(tw.killTarget(&n, true), 2);
    EXPECT_EQ(n.position(), (Vec2{10, 20}));
    EXPECT_EQ(log, "late");
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(tw.activeCount(), 0u);
}

TEST_F(TweensFixture, CompletingBeforeTheFirstUpdateReadsTheStartValueFirst) {
    Node n("n");
    int starts = 0;
    n.setPosition({3, 0});
    Tween t = tw.moveXTo(n, 10, 1).setDelay(1).onStart([&] { ++starts; }).setRelative();
    // The tween has not begun and is still in its delay, so completing must first start it: read x
    // as 3, add the relative 10, call onStart once and write 13.
    t.complete();
    EXPECT_EQ(n.position().x, 13.f);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(t.active());
}

TEST_F(TweensFixture, HandleStaysDeadWhenItsSlotIsReused) {
    Tween a = tw.delayedCall(1, [] {});
    a.kill();
    Tween b = tw.delayedCall(1, [] {});
    EXPECT_FALSE(a.active());
    EXPECT_TRUE(b.active());
    // Calls through a dead handle do nothing and can still be chained. If they reached a slot
    // taken over by b, its id would become 5 and the kill would end it.
    a.setId(5).setDelay(3);
    a.kill();
    EXPECT_TRUE(b.active());
    EXPECT_EQ(b.id(), 0);
    EXPECT_FALSE(tw.isTweening(5));

    // The same check for a tween that ended by completing instead of by kill().
    Tween c = tw.delayedCall(0, [] {});
    frames(1);
    EXPECT_FALSE(c.active());
    Tween d = tw.delayedCall(1, [] {});
    EXPECT_FALSE(c.active());
    EXPECT_TRUE(d.active());
    EXPECT_FALSE(Tween().active());
}

// ---- callbacks that kill, restart or create ----

TEST_F(TweensFixture, CallbackKillsALaterTweenBeforeItRuns) {
    int bUpdates = 0, bKills = 0;
    // Declared empty before a so that a's callback can capture it; the real handle is assigned
    // below, before any update runs.
    Tween b;
    Tween a = tw.value(0, 1, 1, [](float) {}).onUpdate([&] { b.kill(); });
    b = tw.value(0, 1, 1, [](float) {}).onUpdate([&] { ++bUpdates; }).onKill([&] { ++bKills; });
    // a was created first and so runs first, killing b within the same pass. On the later frames
    // the kill meets a dead handle, so onKill stays at one.
    frames(3);
    EXPECT_EQ(bUpdates, 0);
    EXPECT_EQ(bKills, 1);
    EXPECT_FALSE(b.active());
    EXPECT_TRUE(a.active());
}

TEST_F(TweensFixture, TweenKillsItselfMidBigStep) {
    int steps = 0, completes = 0, kills = 0;
    Tween t;
    t = tw.value(0, 1, 0.1f, [](float) {})
            .setLoops(5)
            .onStepComplete([&] {
                ++steps;
                t.kill();
            })
            .onComplete([&] { ++completes; })
            .onKill([&] { ++kills; });
    // The step is long enough for all five loops. The loop walk has to notice the kill after the
    // first step callback and stop, without an onComplete.
    tw.update(10, 10);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(kills, 1);
}

TEST_F(TweensFixture, SequenceCallbackKillsItsOwnSequence) {
    Tween s;
    s = tw.sequence()
            .appendCallback(note("a"))
            .appendCallback([&] {
                log += "b";
                s.kill();
            })
            .appendInterval(0.1f)
            .appendCallback(note("c"))
            .onComplete(note("!"));
    // Both callbacks sit at time 0. Killing the sequence from the second one must end the walk
    // along the timeline, so neither c nor onComplete is reached.
    tw.update(10, 10);
    EXPECT_EQ(log, "ab");
    EXPECT_FALSE(s.active());
}

TEST_F(TweensFixture, SlotOfATweenKilledInItsCallbackIsNotReusedUnderIt) {
    int aUpdates = 0;
    bool bFired = false;
    Tween a, b;
    // The kill happens while a's own callback is still running. Its slot must stay reserved until
    // the callback returns, or b could take it over while it is in use.
    a = tw.value(0, 1, 1, [](float) {}).onUpdate([&] {
        ++aUpdates;
        a.kill();
        b = tw.delayedCall(0.05f, [&] { bFired = true; });  // must not inherit a's onUpdate
    });
    frames(5);
    EXPECT_EQ(aUpdates, 1);
    EXPECT_TRUE(bFired);
}

TEST_F(TweensFixture, RestartFromOnCompleteKeepsItRunning) {
    int completes = 0;
    Tween t;
    // Auto-kill follows onComplete, so it has to see that the callback has restarted the tween.
    // The second completion does not restart it, and then it goes.
    t = tw.delayedCall(0.1f, [] {}).onComplete([&] {
        if (++completes == 1) t.restart();
    });
    frames(6);
    EXPECT_TRUE(t.active());
    frames(6);
    EXPECT_EQ(completes, 2);
    EXPECT_FALSE(t.active());
}

TEST_F(TweensFixture, CallbackCreatingManyTweensDuringUpdate) {
    int made = 0, fired = 0, outerCompletes = 0;
    tw.delayedCall(0, [&] {
          for (int i = 0; i < 300; ++i, ++made) tw.delayedCall(0, [&] { ++fired; });
      }).onComplete([&] { ++outerCompletes; });  // runs after the pool has grown under it
    // The 300 additions can move the pool's storage while the outer tween is being processed. Its
    // onComplete must still be found afterwards, in this same update.
    frames(1);
    EXPECT_EQ(made, 300);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(outerCompletes, 1);
    frames(1);
    EXPECT_EQ(fired, 300);
    EXPECT_EQ(tw.activeCount(), 0u);
}

TEST_F(TweensFixture, KillAllFromACallback) {
    int later = 0;
    // The tween that calls killAll() is one of those being killed, and the value tween due later
    // in the same pass must be skipped.
    tw.delayedCall(0, [&] { tw.killAll(); });
    tw.value(0, 1, 1, [](float) {}).onUpdate([&] { ++later; });
    frames(2);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(tw.activeCount(), 0u);
}

// ---- allocation ----

TEST(TweensAllocation, SteadyStateUpdateDoesNotAllocate) {
    Tweens tw;
    // Room is set aside before any tween exists, so growth of the pool can't show up as an
    // allocation in the measured updates.
    tw.reserve(400, 150);
    Node n("n");
    float sink = 0;
    for (int i = 0; i < 50; ++i) {
        tw.value(0, 1, 0.5f, [&](float x) { sink += x; }).setLoops(-1, LoopType::Yoyo).onUpdate([&] { sink += 1; });
        tw.moveTo(n, {10, 10}, 0.3f).setLoops(-1, LoopType::Incremental);
    }
    tw.delayedCall(0.1f, [&] { sink += 1; }).setLoops(-1);
    tw.routine([&](float dt) { sink += dt; return true; });
    tw.shakePosition(n, 0.2f, 5).setLoops(-1);
    for (int i = 0; i < 20; ++i)
        tw.sequence()
            .append(tw.scaleTo(n, 2.f, 0.1f))
            .appendCallback([&] { sink += 1; })
            .append(tw.value(0, 1, 0.1f, [&](float x) { sink += x; }))
            .setLoops(-1, LoopType::Yoyo);
    // Warm-up: creation and the first updates may allocate, so the counter is read only after
    // them.
    for (int i = 0; i < 10; ++i) tw.update(kFrame, kFrame);
    long before = g_allocations.load();
    // 300 frames are 5 s, enough for the endless tweens to wrap many times, so loop ends and
    // rewinds are covered as well as plain steps.
    for (int i = 0; i < 300; ++i) tw.update(kFrame, kFrame);
    EXPECT_EQ(g_allocations.load() - before, 0);
    // Guards against an empty success: without running callbacks there would be nothing to
    // allocate either.
    EXPECT_GT(sink, 0);
}

// ---- owners, in a world ----

struct TweensWorld : ::testing::Test {
    World w;
    // Passes real time; the world derives the scaled step from time().timeScale and hands both to
    // its tweens.
    void frame() { w.frame(kFrame); }
};

TEST_F(TweensWorld, DestroyingANodeKillsTweensOfItAndItsSubtreeSilently) {
    Node* n = w.root().add<Node>("n");
    Node* child = n->add<Node>("child");
    int updates = 0, kills = 0;
    Tween move = w.tweens().moveXTo(*n, 10, 1);
    Tween owned = w.tweens().value(0, 1, 1, [](float) {}).setOwner(n).onUpdate([&] { ++updates; }).onKill([&] { ++kills; });
    Tween childs = w.tweens().fadeTo(*child, 0, 1);
    Tween free = w.tweens().delayedCall(1, [] {});
    frame();
    EXPECT_EQ(updates, 1);
    n->destroy();
    // The kills take effect inside destroy(), before another frame runs. Property tweens belong to
    // their node by themselves, while the value tween needed setOwner(); the ownerless call lives
    // on.
    EXPECT_FALSE(move.active());
    EXPECT_FALSE(owned.active());
    EXPECT_FALSE(childs.active());
    EXPECT_TRUE(free.active());
    frame();
    frame();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(kills, 0);
    EXPECT_EQ(w.tweens().activeCount(), 1u);
}

// A paused tree holds the tweens its nodes own where they are and gives their per-frame hooks
// no time; pauses count, and a destroyed root is forgotten.
struct Ticker : Node {
    // Sums the steps the hook receives, so it stands still if the hook is skipped or is given a
    // step of zero.
    float time = 0;
    Ticker() : Node("Ticker") {}
    void onUpdate(float dt) override { time += dt; }
};

TEST_F(TweensWorld, APausedTreeHoldsItsTweensAndItsHooksWhereTheyAre) {
    Node* held = w.root().add<Node>("held");
    Node* child = held->add<Node>("child");
    auto* ticker = child->add<Ticker>();
    Node* free = w.root().add<Node>("free");
    Tween mine = w.tweens().moveXTo(*child, 60, 1).setEase(Ease::Linear);
    Tween other = w.tweens().moveXTo(*free, 60, 1).setEase(Ease::Linear);
    frame();
    frame();
    w.tweens().pauseTree(*held);
    w.tweens().pauseTree(*held);
    // The ticker is two levels below the paused node, so the hold has to reach the whole subtree.
    EXPECT_TRUE(w.tweens().isHeld(ticker));
    EXPECT_FALSE(w.tweens().isHeld(free));
    const float x = child->position().x, ticked = ticker->time;
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FLOAT_EQ(child->position().x, x);
    EXPECT_FLOAT_EQ(ticker->time, ticked);
    // The free node moves 60 units in 60 frames, one per frame, so after 32 frames it is near 32.
    // The same rate gives the single unit the held child gains after the second resume.
    EXPECT_GT(free->position().x, 30.f) << "the rest of the world goes on";
    w.tweens().resumeTree(*held);
    frame();
    EXPECT_FLOAT_EQ(child->position().x, x) << "paused twice: held until the second resume";
    w.tweens().resumeTree(*held);
    frame();
    EXPECT_NEAR(child->position().x, x + 1, 1e-3f);
    EXPECT_GT(ticker->time, ticked);
    EXPECT_TRUE(mine.active() && other.active());

    Node* gone = w.root().add<Node>("gone");
    w.tweens().pauseTree(*gone);
    gone->destroy();
    frame();
    // A pause left behind by the destroyed node could not be resumed any more and would keep this
    // true.
    EXPECT_FALSE(w.tweens().anyTreePaused());
}

TEST_F(TweensWorld, OwnedChildFallsSilentWhileItsSequenceGoesOn) {
    Node* n = w.persistentRoot().add<Node>("n");
    int updates = 0;
    bool done = false;
    // The sequence itself has no owner; only its children are tied to the node. Destroying the
    // node silences them, but their time on the line still passes, so the last callback is reached
    // at 0.3 s, within the 30 frames.
    Tween s = w.tweens()
                  .sequence()
                  .append(w.tweens().value(0, 1, 0.2f, [](float) {}).setOwner(n).onUpdate([&] { ++updates; }))
                  .append(w.tweens().moveXTo(*n, 10, 0.1f))
                  .appendCallback([&] { done = true; });
    frame();
    frame();
    EXPECT_EQ(updates, 2);
    n->destroy();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(updates, 2);
    EXPECT_TRUE(done);
    EXPECT_FALSE(s.active());
}

TEST_F(TweensWorld, FrameDrivesScaledAndUnscaledTweens) {
    std::string log;
    w.tweens().delayedCall(0.1f, [&] { log += "s"; });
    w.tweens().delayedCall(0.1f, [&] { log += "u"; }).setUnscaled();
    // A time scale of 0 stops only the scaled clock. The unscaled call fires after six frames, and
    // the scaled one needs its own six once the scale is back at 1.
    w.time().timeScale = 0;
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(log, "u");
    w.time().timeScale = 1;
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(log, "us");
}

}  // namespace
