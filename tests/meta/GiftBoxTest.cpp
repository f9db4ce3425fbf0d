// The interval gift boxes and the number-reward strip on the game screen.
#include <algorithm>

#include "board/MetaController.h"
#include "meta/IntervalGiftMeta.h"
#include "meta/MetaFixture.h"
#include "meta/NumberRewardUIDirector.h"

using Vantor::MissionType;

namespace {

// Reaches the gift meta and the strip as live objects, for state that the driver's texts do not
// show, such as the last trigger or the number of label rewrites.
class GiftBoxTest : public MetaFixture {
protected:
    IntervalGiftMeta* gifts() { return IntervalGiftMeta::instance; }
    // Null when no active strip is found, which is how the gate tests see that it is away. Check
    // the result before using it when the gate may be closed.
    NumberRewardUIDirector* strip() {
        return dynamic_cast<NumberRewardUIDirector*>(ui::driver::findTopActive("NumberRewardUIDirector"));
    }
};

TEST_F(GiftBoxTest, TheScreensMetaControllerListsTheMetas) {
    auto* mc = dynamic_cast<MetaController*>(ui::driver::findTopActive("MetaController"));
    ASSERT_NE(mc, nullptr);
    std::vector<std::string> names;
    // A slot in the list can be empty, so each one is tested before its name is read.
    for (auto& m : mc->listGameMeta)
        if (m) names.push_back(m->name());
    for (const char* n : {"MetaIntervalGift", "MetaDailyWheel", "MetaThreeDaysMission"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    // The link has to hold in both directions: the controller lists the meta, and the meta points
    // back to the same controller.
    EXPECT_EQ(gifts()->metaController.get(), mc);
}

TEST_F(GiftBoxTest, WithTheGateOffThereIsNoBoxAndTheGateTurningOnStartsThePayPalBox) {
    ASSERT_NE(gifts(), nullptr);
    EXPECT_FALSE(isActive("ButtonGift"));
    EXPECT_TRUE(meta()["giftCurrent"].is_null());
    // Longer than the 31 s a box stays closed, so a countdown running unseen behind the gate would
    // show up here.
    seconds(40.f);
    EXPECT_TRUE(meta()["giftCurrent"].is_null());

    setGate(true);
    EXPECT_TRUE(isActive("ButtonGift"));
    EXPECT_EQ(meta()["giftCurrent"], "PayPal");
    EXPECT_EQ(meta()["giftCountdown"], 31);
    UIDirectorIntervalGift* pp = gifts()->giftPP.get();
    EXPECT_EQ(pp->lastTrigger, "Appear");
    EXPECT_EQ(text("UIDirectorIntervalGiftPP", "TextTime"), "00:31");

    // Once per whole second, never more often; 00:00 when the 31 s are up.
    const int start = pp->rewrites;
    std::string last = text("UIDirectorIntervalGiftPP", "TextTime");
    int changes = 0;
    // Steps one frame at a time, 31 s at 60 frames, so no label change can slip by between two
    // readings. From 00:31 to 00:00 there are 31 changes. The rewrites counter is compared too,
    // because writing the same text again would not show as a change.
    for (int f = 0; f < 31 * 60; ++f) {
        frames(1);
        const std::string now = text("UIDirectorIntervalGiftPP", "TextTime");
        if (now != last) ++changes;
        last = now;
    }
    EXPECT_EQ(changes, 31);
    EXPECT_EQ(pp->rewrites - start, 31);
    EXPECT_EQ(last, "00:00");
    // A little slack past the 31 s mark, so the trigger does not depend on how the frame times add
    // up.
    frames(2);
    EXPECT_EQ(pp->lastTrigger, "Open");
    // Open for 21 s, then the Amazon box half a second after the PayPal one leaves.
    seconds(21.f);
    EXPECT_EQ(pp->lastTrigger, "Disappear");
    seconds(0.5f);
    EXPECT_EQ(meta()["giftCurrent"], "Amazon");
    EXPECT_EQ(gifts()->giftAM->lastTrigger, "Appear");

    // The gate closes in the middle of the Amazon box's turn, and the box goes at once, without
    // waiting for the end of its phase.
    setGate(false);
    EXPECT_FALSE(isActive("ButtonGift"));
    EXPECT_TRUE(meta()["giftCurrent"].is_null());
}

TEST_F(GiftBoxTest, ATapPaysTheBoxOnceCountsAChestAndBringsTheOtherBox) {
    setGate(true);
    // The collect flow stays open until the test completes it, which keeps the box in its paying
    // state.
    holdCollects = true;
    seconds(3.f);
    ASSERT_TRUE(click("ButtonGift"));
    // The button still takes the second click, so the limit of one payout has to come from the
    // gift rules and not from the button.
    ASSERT_TRUE(click("ButtonGift"));
    EXPECT_EQ(collectsOf("CountPP"), 1) << "one payout per appearance";
    EXPECT_EQ(collects.back().currency, Vantor::Currency::PayPal);
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::OpenChest, 0), 1);
    const std::string frozen = text("UIDirectorIntervalGiftPP", "TextTime");
    // Longer than the whole 31 s countdown: if it still ran, the box would have moved on by now.
    seconds(40.f);
    EXPECT_EQ(text("UIDirectorIntervalGiftPP", "TextTime"), frozen) << "the countdown stopped with the tap";
    EXPECT_EQ(meta()["giftCurrent"], "PayPal");
    // Completing the flow sends the PayPal box away. The Amazon box follows half a second later,
    // which the 0.6 s cover.
    heldCollects.front()();
    seconds(0.6f);
    EXPECT_EQ(meta()["giftCurrent"], "Amazon");
    ASSERT_TRUE(click("ButtonGift"));
    EXPECT_EQ(collectsOf("CountAM"), 1);
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::OpenChest, 0), 2);
}

TEST_F(GiftBoxTest, ANumberStripForTheRewardNumbersOnly) {
    setGate(true);
    NumberRewardUIDirector* s = strip();
    ASSERT_NE(s, nullptr);
    // 9 is not one of the reward numbers, so the container stays hidden even though the gate is
    // open.
    NumberReachedEvent::trigger(9);
    seconds(1.5f);
    EXPECT_FALSE(s->container->activeSelf());

    NumberReachedEvent::trigger(10);
    seconds(1.5f);
    EXPECT_TRUE(s->container->activeSelf());
    EXPECT_FLOAT_EQ(s->container->position().y, 0.f);
    // 10 has index 2 among five items, and 2 / 4 fills half the bar. Only the item at that index
    // shows its positive mark.
    EXPECT_FLOAT_EQ(s->barFill->fillAmount, 0.5f);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(s->listItem[static_cast<size_t>(k)]->nodeCircleMarkup->positive->activeSelf(), k == 2) << k;
    EXPECT_EQ(text("ItemNumberReward10", "TextNumber"), "10");
    // 21.0 s after the event the strip still shows, and at 21.8 s it is gone, so its 20 s do not
    // run from the event itself.
    seconds(19.5f);
    EXPECT_TRUE(s->container->activeSelf()) << "20 s after the mark";
    seconds(0.8f);
    EXPECT_FALSE(s->container->activeSelf());
    EXPECT_TRUE(videos.empty());
}

TEST_F(GiftBoxTest, ATapOnTheStripPaysForAVideoOnce) {
    setGate(true);
    holdCollects = true;
    NumberReachedEvent::trigger(6);
    seconds(1.5f);
    ASSERT_TRUE(click("NumberRewardUIDirector/Item"));
    EXPECT_EQ(videos, std::vector<std::string>{"number_progress"});
    EXPECT_EQ(collectsOf("ProgressPP"), 1);
    // The result is left unchecked, since it does not matter whether the click still finds the
    // item. What counts is that no second video is asked for.
    click("NumberRewardUIDirector/Item");
    EXPECT_EQ(videos.size(), 1u);
    heldCollects.front()();
    seconds(0.5f);
    EXPECT_FALSE(strip()->container->activeSelf());

    // A failed video hides it without paying.
    videoPays = false;
    NumberReachedEvent::trigger(8);
    seconds(1.5f);
    ASSERT_TRUE(click("NumberRewardUIDirector/Item"));
    seconds(0.5f);
    EXPECT_FALSE(strip()->container->activeSelf());
    // The count is still the 1 from the first strip: the failed video added no collect.
    EXPECT_EQ(collectsOf("ProgressPP"), 1);
}

TEST_F(GiftBoxTest, WithTheGateOffTheStripStaysAway) {
    NumberReachedEvent::trigger(10);
    seconds(1.5f);
    EXPECT_EQ(strip(), nullptr);
    EXPECT_TRUE(meta()["numberStrip"].is_null());
    // Closing the gate while it shows takes it away.
    setGate(true);
    NumberReachedEvent::trigger(12);
    seconds(1.5f);
    ASSERT_NE(strip(), nullptr);
    EXPECT_EQ(meta()["numberStrip"]["shown"], true);
    // The strip is looked up straight after the gate event, with no frame in between, so it has to
    // go while the event is handled.
    setGate(false);
    EXPECT_EQ(strip(), nullptr);
}

}  // namespace
