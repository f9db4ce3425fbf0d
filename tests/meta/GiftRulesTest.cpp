// The gift boxes' alternation and the number strip's progress as rules over a clock.
#include <gtest/gtest.h>

#include "meta/GiftRules.h"

using namespace gift;

namespace {

// Turns the fired events into one string, so that a single comparison covers their number, order,
// trigger and box. No events give an empty string.
std::string events(const std::vector<Event>& e) {
    std::string s;
    for (const Event& x : e) {
        s += x.trigger == Trigger::Appear ? "appear " : x.trigger == Trigger::Open ? "open " : "disappear ";
        s += std::string(enumName(x.box)) + "; ";
    }
    return s;
}

TEST(GiftRules, TheBoxesTakeTurns) {
    Cycle c;
    std::vector<Event> fired;
    // The setup itself fires the first event, before any call to advance(). The box closed at 100
    // opens at 100 + 31.
    setup(c, true, 100, &fired);
    EXPECT_EQ(events(fired), "appear PayPal; ");
    // What is expected after advancing to one moment. fired holds the events of that step alone,
    // as the loop clears the list before each one.
    struct Step {
        double at;
        Phase phase;
        Box box;
        int64_t shown;
        const char* fired;
    };
    // The steps share one cycle, so each builds on the one before. The boundaries are 100 + 31 =
    // 131, + 21 = 152 and + 0.5 = 152.5. The countdown drops fractions: at 100.5 there are 30.5 s
    // left and 30 is shown, and at 130.99 it already shows 0 while the box is still closed.
    const Step steps[] = {
        {100.0, Phase::Closed, Box::PayPal, 31, ""},
        {100.5, Phase::Closed, Box::PayPal, 30, ""},
        {130.99, Phase::Closed, Box::PayPal, 0, ""},
        {131.0, Phase::Open, Box::PayPal, 21, "open PayPal; "},
        {152.0, Phase::Switching, Box::PayPal, 0, "disappear PayPal; "},
        {152.5, Phase::Closed, Box::Amazon, 31, "appear Amazon; "},
        // A long gap runs every boundary in order.
        {152.5 + 31 + 21 + 0.5 + 1, Phase::Closed, Box::PayPal, 30, "open Amazon; disappear Amazon; appear PayPal; "},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        fired.clear();
        advance(c, s.at, &fired);
        EXPECT_EQ(c.phase, s.phase);
        EXPECT_EQ(c.current, s.box);
        EXPECT_EQ(countdownShown(c, s.at), s.shown);
        EXPECT_EQ(events(fired), s.fired);
    }
}

TEST(GiftRules, WithTheGateOffThereIsNoBox) {
    Cycle c;
    std::vector<Event> fired;
    setup(c, false, 0, &fired);
    EXPECT_EQ(c.phase, Phase::Off);
    // However much time passes, a cycle that is off fires nothing.
    advance(c, 1000, &fired);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(tap(c, true, 1000).pays);
    // The gate turning on starts the PayPal box at once, whatever came before.
    setup(c, true, 1000, &fired);
    EXPECT_EQ(c.phase, Phase::Closed);
    EXPECT_EQ(c.current, Box::PayPal);
    EXPECT_EQ(countdownShown(c, 1000), 31);
}

TEST(GiftRules, ATapPaysOncePerAppearanceAndBringsTheOtherBox) {
    Cycle c;
    std::vector<Event> fired;
    setup(c, true, 0, &fired);
    // The returned Tap carries a serial, which paid() needs later to tell which appearance the
    // payment belongs to.
    const Tap t = tap(c, true, 5);
    EXPECT_TRUE(t.pays);
    EXPECT_EQ(t.currency, Vantor::Currency::PayPal);
    EXPECT_EQ(t.eventName, "CountPP");
    EXPECT_EQ(c.phase, Phase::Paying);
    EXPECT_FALSE(tap(c, true, 6).pays) << "a second tap while the flow runs";
    // The countdown stopped: no time passes the box on while the flow runs.
    fired.clear();
    advance(c, 500, &fired);
    EXPECT_TRUE(fired.empty());
    // The rules give 0 while the flow runs. The label on screen keeps its last text all the same,
    // as the gift box test checks.
    EXPECT_EQ(countdownShown(c, 500), 0);
    // The switch starts at the time of the payment, 500, so the other box appears at 500.5. The
    // tap at 500.2 falls into that gap.
    paid(c, t.serial, 500, &fired);
    EXPECT_EQ(events(fired), "disappear PayPal; ");
    EXPECT_FALSE(tap(c, true, 500.2).pays) << "a box going away pays nothing";
    fired.clear();
    advance(c, 500.5, &fired);
    EXPECT_EQ(events(fired), "appear Amazon; ");
    const Tap am = tap(c, true, 510);
    EXPECT_EQ(am.eventName, "CountAM");
    EXPECT_EQ(am.currency, Vantor::Currency::Amazon);
}

TEST(GiftRules, APaymentOfAnEarlierCycleDoesNotMoveANewOne) {
    Cycle c;
    // A null event list is allowed when the caller does not want the events.
    setup(c, true, 0, nullptr);
    const Tap t = tap(c, true, 1);
    setup(c, true, 2, nullptr);  // the gate changed while the flow ran
    std::vector<Event> fired;
    // The second setup began a new cycle, so the serial of the old tap no longer fits and the late
    // payment is ignored. Without that check it would send away a box that nobody had tapped.
    paid(c, t.serial, 3, &fired);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(c.phase, Phase::Closed);
    paid(c, t.serial, 3, &fired);
    EXPECT_TRUE(fired.empty());
}

TEST(GiftRules, ATapWithTheGateOffStopsTheBoxAndPaysNothing) {
    Cycle c;
    setup(c, true, 0, nullptr);
    // The gate is passed in with the tap, so a box still set up from before pays nothing and the
    // cycle goes to Off.
    EXPECT_FALSE(tap(c, false, 3).pays);
    EXPECT_EQ(c.phase, Phase::Off);
}

TEST(NumberRewardRules, OnlyTheRewardNumbersShowTheStrip) {
    // indexOf() gives no value for other numbers. For a reward number the index also sets the bar:
    // index 2 gives 2 / 4 = 0.5, and index 4, the last, gives a full bar.
    EXPECT_EQ(numberreward::indexOf(9), std::nullopt);
    EXPECT_EQ(numberreward::indexOf(6), 0);
    EXPECT_EQ(numberreward::indexOf(10), 2);
    EXPECT_EQ(numberreward::indexOf(15), 4);
    EXPECT_FLOAT_EQ(numberreward::barFor(2), 0.5f);
    EXPECT_FLOAT_EQ(numberreward::barFor(4), 1.f);
}

}  // namespace
