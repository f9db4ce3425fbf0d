// The lucky wheel popup: opening, free and ad spins, the snap, prizes and renewal.
#include <algorithm>
#include <cmath>

#include "meta/DiamondHelper.h"
#include "meta/MetaFixture.h"
#include "meta/PopupWheelBonus.h"

using Vantor::MissionType;

namespace {

// Plays the popup as a user would, with clicks by name and time moved on by hand in frames, and
// reads the outcome from the state that `meta()` reports. Tests reach into the popup object where
// they need a known slot value or stop angle, which a normal spin leaves to chance.
class WheelPopupTest : public MetaFixture {
protected:
    // A failed ASSERT leaves this helper only, and the calling test goes on; the macros also need
    // the helper to return void.
    void openWheel() {
        auto a = run({{"cmd", "click"}, {"name", "DailyWheelMeta"}});
        ASSERT_TRUE(a.value("ok", false)) << a.dump();
        ASSERT_NE(wheel(), nullptr);
    }
    // Looked up afresh on each call, because the popup goes away when closed; the result is null
    // while none is active.
    PopupWheelBonus* wheel() { return dynamic_cast<PopupWheelBonus*>(Popup::findActive("PopupWheelBonus")); }
    std::string status() { return meta()["wheelStatus"].is_null() ? "closed" : meta()["wheelStatus"].get<std::string>(); }
    // Looks before it steps, so a state already reached costs no frame and a short one such as
    // EndSpin is caught on its first frame. Sixty frames count as a second, which makes the
    // default limit 1200 frames.
    bool untilStatus(const std::string& s, float maxSeconds = 20) {
        for (int i = 0; i < static_cast<int>(maxSeconds * 60); ++i) {
            if (status() == s) return true;
            frames(1);
        }
        return false;
    }
};

TEST_F(WheelPopupTest, TheGateDecidesTheSlots) {
    setGate(true);
    openWheel();
    auto slots = meta()["wheelSlots"].get<std::vector<int>>();
    ASSERT_EQ(slots.size(), 8u);
    // Negative values mark the two kinds of cash slot, and other values are diamond amounts. With
    // the gate on the eight slots split into 2, 2 and 4; with it off all eight hold diamonds.
    EXPECT_EQ(std::count(slots.begin(), slots.end(), -1), 2);
    EXPECT_EQ(std::count(slots.begin(), slots.end(), -2), 2);
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(), [](int v) { return v >= 60 && v <= 399; }), 4);
    seconds(0.5f);
    auto a = run({{"cmd", "click"}, {"name", "PopupWheelBonus/ButtonClose"}});
    ASSERT_TRUE(a.value("ok", false)) << a.dump();
    seconds(1.f);
    // Changed while the popup is closed, so the new slots come from the next opening.
    setGate(false);
    openWheel();
    slots = meta()["wheelSlots"].get<std::vector<int>>();
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(), [](int v) { return v >= 60 && v <= 399; }), 8);
}

TEST_F(WheelPopupTest, TheOpeningTakesOneAndAHalfSecondsBeforeASpin) {
    openWheel();
    EXPECT_TRUE(gc->isMetaFeaturingAsync);
    EXPECT_EQ(status(), "AnimIn");
    // The click may or may not be accepted during the opening; what matters is that no spin starts
    // and that the free spin is still there afterwards.
    EXPECT_FALSE(click("ButtonSpinFree") && status() == "Spinning") << "no spin before Ready";
    EXPECT_EQ(meta()["wheelSpinLeft"], 1);
    // The two waits bracket the limit: 1.45 seconds is just short of it, and 1.55 in total is just
    // past.
    seconds(1.45f);
    EXPECT_EQ(status(), "AnimIn");
    seconds(0.1f);
    EXPECT_EQ(status(), "Ready");
}

TEST_F(WheelPopupTest, AFreeSpinADayThenSpinsForVideos) {
    openWheel();
    ASSERT_TRUE(untilStatus("Ready"));
    ASSERT_TRUE(isActive("ButtonSpinFree"));
    ASSERT_TRUE(click("ButtonSpinFree"));
    EXPECT_EQ(status(), "Spinning");
    // The free spin is used up and the mission step counted as the wheel starts, not when the
    // prize is paid.
    EXPECT_EQ(meta()["wheelSpinLeft"], 0);
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::SpinWheel, 0), 1);
    EXPECT_TRUE(isActive("ButtonSpinAd")) << "the free spin is used";
    // Taps while it turns do nothing; nor does closing.
    EXPECT_TRUE(click("ButtonSpinAd"));
    // The taps report success even though they are ignored, so the proof lies in the effects: no
    // video asked for, the popup still up and the mission count still 1.
    EXPECT_TRUE(videos.empty());
    EXPECT_TRUE(click("PopupWheelBonus/ButtonClose"));
    back();
    EXPECT_TRUE(wheel());
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::SpinWheel, 0), 1);

    // Read while the wheel still turns, because the prize has been paid by the time EndSpin shows.
    const int before = DiamondHelper::getDiamonds();
    ASSERT_TRUE(untilStatus("EndSpin"));
    const int won = wheel()->listItem[static_cast<size_t>(wheel()->lastWinningIndex)]->coinsReward;
    EXPECT_EQ(DiamondHelper::getDiamonds(), before + won);
    EXPECT_EQ(wheel()->totalWonCoins, won);
    ASSERT_TRUE(untilStatus("Ready")) << "renewed";
    EXPECT_TRUE(isActive("ButtonSpinAd"));

    // The ad spin: a failed video leaves it Ready, a paid one spins.
    videoPays = false;
    ASSERT_TRUE(click("ButtonSpinAd"));
    EXPECT_EQ(status(), "Ready");
    videoPays = true;
    ASSERT_TRUE(click("ButtonSpinAd"));
    EXPECT_EQ(status(), "Spinning");
    // Both requests are listed, the failed one too, while the mission count rises only for the one
    // that led to a spin.
    EXPECT_EQ(videos, (std::vector<std::string>{"xtra_wheel_spin", "xtra_wheel_spin"}));
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::SpinWheel, 0), 2);
    ASSERT_TRUE(untilStatus("Ready"));

    // Local midnight brings the free spin back.
    world->wallClock().setLocal("2026-12-25T00:00:05");
    ASSERT_TRUE(click("PopupWheelBonus/ButtonClose"));
    seconds(1.f);
    EXPECT_FALSE(gc->isMetaFeaturingAsync);
    openWheel();
    EXPECT_TRUE(isActive("ButtonSpinFree"));
}

TEST_F(WheelPopupTest, WhileAVideoForASpinIsOutTheWheelStaysUpAndSpinsOnScreen) {
    // A claim stored for this day, with no remainder, uses up the free spin, so the popup opens
    // with the video button.
    setEncrypted(PrefKeys::timedRewardKey(PrefKeys::TR_LAST_CLAIM_TIMESTAMP, "DailyWheel"), 20261224);
    // Held answers wait in `heldVideos` until the test calls them, which leaves time to try
    // closing the popup in between.
    holdVideos = true;
    for (bool pays : {false, true}) {
        SCOPED_TRACE(pays);
        videoPays = pays;
        // Emptied for each pass, so that the size check and `front()` refer to this pass's video
        // and not to the one already answered.
        heldVideos.clear();
        openWheel();
        ASSERT_TRUE(untilStatus("Ready"));
        ASSERT_TRUE(click("ButtonSpinAd"));
        ASSERT_EQ(heldVideos.size(), 1u);
        // The player backs out before the video has answered: the wheel stays.
        EXPECT_TRUE(click("PopupWheelBonus/ButtonClose"));
        back();
        seconds(1.f);
        ASSERT_NE(wheel(), nullptr);
        EXPECT_TRUE(gc->isMetaFeaturingAsync);
        EXPECT_EQ(status(), "Ready");
        const int diamonds = DiamondHelper::getDiamonds();
        // Calling the held answer delivers it; the status must change within the call, as no frame
        // runs before the check.
        heldVideos.front()();
        EXPECT_EQ(status(), pays ? "Spinning" : "Ready");
        if (pays) {
            ASSERT_TRUE(untilStatus("Ready")) << "the prize is paid on screen and the wheel renewed";
            EXPECT_GT(DiamondHelper::getDiamonds(), diamonds);
        }
        // Once the video has answered the popup closes again.
        ASSERT_TRUE(click("PopupWheelBonus/ButtonClose"));
        seconds(1.f);
        EXPECT_EQ(wheel(), nullptr);
        EXPECT_FALSE(gc->isMetaFeaturingAsync);
    }
    // One step after two passes: only the paid video led to a spin.
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::SpinWheel, 0), 1);
}

TEST_F(WheelPopupTest, AfterMidnightWithTheWheelOpenTheVideoButtonGivesWayToTheFreeSpin) {
    world->wallClock().setLocal("2026-12-24T23:59:50");
    setEncrypted(PrefKeys::timedRewardKey(PrefKeys::TR_LAST_CLAIM_TIMESTAMP, "DailyWheel"), 20261224);
    openWheel();
    ASSERT_TRUE(untilStatus("Ready"));
    ASSERT_TRUE(isActive("ButtonSpinAd"));
    // Carries the clock from 23:59:50 to 00:00:05 the next day with the popup open, so the button
    // on show belongs to the day before.
    seconds(15.f);
    // The tap only swaps the buttons. It starts neither a video nor a spin, so the free spin needs
    // a tap of its own.
    ASSERT_TRUE(click("ButtonSpinAd"));
    EXPECT_TRUE(videos.empty()) << "no video for a spin that is free";
    EXPECT_EQ(status(), "Ready");
    ASSERT_TRUE(isActive("ButtonSpinFree"));
    ASSERT_TRUE(click("ButtonSpinFree"));
    EXPECT_EQ(status(), "Spinning");
    EXPECT_EQ(meta()["wheelSpinLeft"], 0);
}

TEST_F(WheelPopupTest, TheStopAngleDecidesTheWinningSlot) {
    struct Case {
        float angle;
        int slot;
    };
    for (Case c : {Case{100, 2}, Case{104, 3}, Case{350, 0}}) {
        SCOPED_TRACE(c.angle);
        openWheel();
        ASSERT_TRUE(untilStatus("Ready"));
        PopupWheelBonus* w = wheel();
        // Setting the status by hand and calling `snapAt` skips the random spin, so the stop angle
        // is known. Slots lie 45 degrees apart: 100 falls back to slot 2 at 90, 104 goes on to
        // slot 3 at 135, and 350 goes on to 360, which is slot 0.
        w->status = RouletteStatus::Spinning;
        w->snapAt(c.angle);
        ASSERT_TRUE(untilStatus("EndSpin"));
        EXPECT_EQ(w->lastWinningIndex, c.slot);
        // The remainder folds whole turns away, so that slot 0 reached at 360 compares with 0.
        EXPECT_NEAR(std::fmod(w->rouletteContent->rotation(), 360.f), c.slot * 45.f, 0.5f);
        ASSERT_TRUE(untilStatus("Ready"));
        ASSERT_TRUE(click("PopupWheelBonus/ButtonClose"));
        seconds(1.f);
    }
}

TEST_F(WheelPopupTest, ADiamondPrizeRaisesTheBalanceAndTheCounter) {
    openWheel();
    ASSERT_TRUE(untilStatus("Ready"));
    PopupWheelBonus* w = wheel();
    // Slot 2 is where a stop at 100 ends, so the prize is known to be 250.
    w->listItem[2]->setValue(250);
    const int before = DiamondHelper::getDiamonds();
    w->status = RouletteStatus::Spinning;
    w->snapAt(100);
    ASSERT_TRUE(untilStatus("EndSpin"));
    EXPECT_EQ(DiamondHelper::getDiamonds(), before + 250);
    // The balance is already raised at EndSpin; the number on screen gets this extra time to catch
    // up.
    seconds(1.1f);
    EXPECT_EQ(text("PopupWheelBonus/UIDirectorDiamond", "TextValue"), std::to_string(before + 250));
}

TEST_F(WheelPopupTest, ACashPrizeGoesThroughTheCollectFlowAndRenewsWhenItEnds) {
    setGate(true);
    // Keeps the end of the collect flow in `heldCollects`, so the test chooses when it finishes.
    holdCollects = true;
    openWheel();
    ASSERT_TRUE(untilStatus("Ready"));
    PopupWheelBonus* w = wheel();
    w->listItem[3]->setValue(PopupWheelBonus::ID_REWARD_AM);
    w->status = RouletteStatus::Spinning;
    w->snapAt(104);
    ASSERT_TRUE(untilStatus("EndSpin"));
    seconds(1.f);
    ASSERT_EQ(collectsOf("WheelAM"), 1);
    EXPECT_EQ(collects.back().currency, Vantor::Currency::Amazon);
    seconds(3.f);
    EXPECT_EQ(status(), "EndSpin") << "the wheel waits for the collect flow";
    // Ends the collect flow, which is what lets the wheel renew. The count is checked again
    // afterwards because renewing must not start a second collect.
    heldCollects.front()();
    ASSERT_TRUE(untilStatus("Ready"));
    EXPECT_EQ(collectsOf("WheelAM"), 1);
}

}  // namespace
