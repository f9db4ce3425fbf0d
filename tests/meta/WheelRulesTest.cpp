// The lucky wheel's slots, spin and snap as rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "meta/WheelRules.h"

using namespace wheel;

namespace {

TEST(WheelRules, TheStopAngleSnapsToASlot) {
    struct Case {
        float angle;
        float target;
        int slot;
    };
    const Case cases[] = {
        {100, 90, 2},      // 10 degrees past slot 2: back to it
        {104, 135, 3},     // 14 degrees past: on to slot 3
        {350, 360, 0},     // on past the last slot to slot 0
        {0, 0, 0},         {13.4f, 0, 0},     {13.5f, 45, 1},  // the threshold itself moves on
        {44.9f, 45, 1},    {315, 315, 7},     {720 + 100, 90, 2},  // whole turns are dropped
        {-10, 360, 0},     // a negative angle is the same place as 350
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const Snap s = snapAt(c.angle);
        EXPECT_FLOAT_EQ(s.target, c.target);
        EXPECT_EQ(s.winningIndex, c.slot);
        EXPECT_GE(s.from, 0.f);
        EXPECT_LT(s.from, 360.f);
        EXPECT_NEAR(s.duration, std::fabs(s.target - s.from) / 8.f, 1e-4);
    }
}

TEST(WheelRules, SlotsFollowTheRewardGate) {
    engine::Random rng(42);
    for (int round = 0; round < 200; ++round) {
        for (bool gate : {true, false}) {
            const Slots s = fillSlots(gate, rng);
            const auto pp = std::count(s.begin(), s.end(), ID_REWARD_PP);
            const auto am = std::count(s.begin(), s.end(), ID_REWARD_AM);
            EXPECT_EQ(pp, gate ? 2 : 0);
            EXPECT_EQ(am, gate ? 2 : 0);
            for (int v : s)
                if (v >= 0) {
                    EXPECT_GE(v, DIAMOND_MIN);
                    EXPECT_LE(v, DIAMOND_MAX);
                }
        }
    }
    // The cash slots are shuffled over the wheel, not always the first four.
    engine::Random r2(7);
    bool moved = false;
    for (int i = 0; i < 20 && !moved; ++i) moved = fillSlots(true, r2)[0] >= 0;
    EXPECT_TRUE(moved);
}

TEST(WheelRules, ASpinTurnsSixToEightTimesAt300DegreesASecond) {
    engine::Random rng(3);
    float lo = 1e9f, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        const Spin s = planSpin(135, rng);
        EXPECT_FLOAT_EQ(s.from, 135);
        lo = std::min(lo, s.to - s.from);
        hi = std::max(hi, s.to - s.from);
        EXPECT_FLOAT_EQ(s.duration, (s.to - s.from) / 300.f);
    }
    EXPECT_GE(lo, 2160.f);
    EXPECT_LE(hi, 2160.f + 719.f);
    EXPECT_GT(hi - lo, 600.f);
}

TEST(WheelRules, Prizes) {
    const Prize d = prizeOf(250, 1);
    EXPECT_EQ(d.kind, PrizeKind::Diamonds);
    EXPECT_EQ(d.diamonds, 250);
    EXPECT_EQ(prizeOf(250, 2).diamonds, 500);
    const Prize pp = prizeOf(ID_REWARD_PP, 1);
    EXPECT_EQ(pp.kind, PrizeKind::PayPal);
    EXPECT_EQ(pp.currency, Vantor::Currency::PayPal);
    EXPECT_EQ(pp.eventName, "WheelPP");
    const Prize am = prizeOf(ID_REWARD_AM, 1);
    EXPECT_EQ(am.currency, Vantor::Currency::Amazon);
    EXPECT_EQ(am.eventName, "WheelAM");
    EXPECT_EQ(slotLabel(1250), "1,250");
    EXPECT_EQ(slotLabel(ID_REWARD_AM), "");
}

}  // namespace
