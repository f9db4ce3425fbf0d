// The daily-reward popup and the calendar button, driven the way a script drives them.
#include "app/PrefKeys.h"
#include "meta/DailyRewardNotifier.h"
#include "meta/MetaFixture.h"
#include "meta/PopupDailyReward.h"

namespace {

// The tests click and write stored values as a script would, then read the outcome from the nodes
// that are active. Stored dates are plain numbers, year * 10000 + month * 100 + day.
class DailyRewardPopupTest : public MetaFixture {
protected:
    // The daily reward is a cash feature: its button shows only with the gate open.
    void SetUp() override {
        MetaFixture::SetUp();
        setGate(true);
    }
    // The 0.6 s wait is game time and counts in every test that reckons in seconds. A failing
    // ASSERT leaves only this helper; the calling test goes on.
    void open() {
        auto a = run({{"cmd", "click"}, {"name", "ButtonDailyReward"}});
        ASSERT_TRUE(a.value("ok", false)) << a.dump();
        seconds(0.6f);
        ASSERT_TRUE(Popup::findActive("PopupDailyReward"));
    }
    // Only waits when the popup has already gone, so it can be called in either state.
    void closeIt() {
        if (Popup::findActive("PopupDailyReward")) click("PopupDailyReward/ButtonClose");
        seconds(1.f);
    }
    // One letter for each day, 1 to 7: C cleared, T on offer today, - still to come, ? when no
    // mark is active. "CT-----" means day 1 is signed and day 2 can be signed now.
    std::string dayRows() {
        std::string s;
        for (int d = 1; d <= 7; ++d) {
            const std::string row = "PopupDailyReward/ILvDailyReward" + std::to_string(d);
            s += isActive(row + "/Cleared") ? 'C' : isActive(row + "/Today") ? 'T' : isActive(row + "/Tomorrow") ? '-' : '?';
        }
        return s;
    }
    // The online steps are numbered from 0, unlike the day rows, which start at 1.
    std::string steps() {
        std::string s;
        for (int g = 0; g < 4; ++g) s += isActive("PopupDailyReward/ILvOnlineReward" + std::to_string(g) + "/IconClaimed") ? 'x' : '.';
        return s;
    }
    std::string countdown() { return text("PopupDailyReward", "TextTimeLeftToNextOR"); }
    bool badge() { return isActive("ButtonDailyReward/DailyRewardNotifier/Badge"); }
};

// --- sign-in ---------------------------------------------------------------------------------

TEST_F(DailyRewardPopupTest, AFreshInstallSignsDayOneOncePaysSignPPAndSaysSoAfterwards) {
    EXPECT_TRUE(badge()) << "a sign-in is waiting";
    open();
    EXPECT_EQ(dayRows(), "T------");
    EXPECT_TRUE(isActive("ButtonSignDailyReward"));
    EXPECT_FALSE(isActive("ButtonSigned"));
    // Taken before the click, so that the check below sees whether the claim itself saved the
    // store.
    const int saves = services.encrypted.saves;

    ASSERT_TRUE(click("ButtonSignDailyReward"));
    // A second press while the popup closes, and the handler itself once more: nothing.
    EXPECT_FALSE(click("ButtonSignDailyReward"));
    // Calls the handler directly, past the button, to show that the handler too refuses a second
    // claim; skipped if the popup is no longer active.
    if (auto* p = dynamic_cast<PopupDailyReward*>(Popup::findActive("PopupDailyReward"))) p->onClickButtonSignDailyReward();
    EXPECT_EQ(collectsOf("SignPP"), 1);
    EXPECT_EQ(collects.front().currency, Vantor::Currency::PayPal);
    EXPECT_EQ(encrypted(PrefKeys::SIGNED_DAY), 1);
    EXPECT_EQ(encrypted("tr_last_claim_timestamp_DailyReward"), 20261224);
    EXPECT_GT(services.encrypted.saves, saves) << "the claim is saved before the payout";
    seconds(1.f);
    EXPECT_TRUE(Popup::activePopups().empty());
    EXPECT_FALSE(badge()) << "the claim event refreshed the calendar mark";

    open();
    EXPECT_EQ(dayRows(), "C------") << "day 1 cleared, no row for today";
    EXPECT_FALSE(isActive("ButtonSignDailyReward"));
    ASSERT_TRUE(click("ButtonSigned"));
    EXPECT_EQ(toastText(), "You've signed today, comeback tomorrow");
    EXPECT_EQ(meta()["signedDay"], 1);
    EXPECT_EQ(run({{"cmd", "state"}})["meta"]["collects"]["SignPP"], 1);
}

// Each round signs at 23:59 and looks again at 00:01, so two minutes are enough for the next row.
// The dates are built as text: day 7 gives the 30th and the 31st, the last that fit in the month,
// so the loop cannot simply be made longer.
TEST_F(DailyRewardPopupTest, MidnightOffersTheNextSignInAndSevenFinishTheTrackForGood) {
    for (int day = 1; day <= 7; ++day) {
        SCOPED_TRACE(day);
        const std::string date = "2026-12-" + std::to_string(23 + day);
        const std::string next = "2026-12-" + std::to_string(24 + day);
        world->wallClock().setLocal(date + "T23:59:00");
        open();
        ASSERT_TRUE(click("ButtonSignDailyReward"));
        seconds(1.f);
        world->wallClock().setLocal(next + "T00:01:00");
        open();
        const std::string rows = dayRows();
        // On round 3 the first three letters must be C, and rows[3], the fourth row, must be T.
        EXPECT_EQ(rows.substr(0, static_cast<size_t>(day)), std::string(static_cast<size_t>(day), 'C'));
        // After the seventh day there is no further row to be offered, and index 7 would lie past
        // the last letter.
        if (day < 7) {
            EXPECT_EQ(rows[static_cast<size_t>(day)], 'T');
            EXPECT_TRUE(isActive("ButtonSignDailyReward"));
        }
        closeIt();
    }
    EXPECT_EQ(collectsOf("SignPP"), 7);
    open();
    EXPECT_EQ(dayRows(), "CCCCCCC");
    EXPECT_FALSE(isActive("ButtonSignDailyReward")) << "a new day after the seventh: no sign button";
    ASSERT_TRUE(click("ButtonSigned"));
    EXPECT_EQ(toastText(), "You've claimed all rewards");
}

TEST_F(DailyRewardPopupTest, APopupLeftOpenOverMidnightOffersTheNewDay) {
    // Twenty seconds before midnight. The two openings and the wait between them use about 2 s, so
    // the 20 s wait below ends about 2 s into the new day.
    world->wallClock().setLocal("2026-12-24T23:59:40");
    open();
    ASSERT_TRUE(click("ButtonSignDailyReward"));
    seconds(1.f);
    setEncrypted(PrefKeys::OR_CLAIM_DATE, 20261224);
    // Written while the popup is closed, so the next opening reads them. The index counts from 0:
    // 3 is the fourth and last step.
    setEncrypted(PrefKeys::OR_CLAIMED_INDEX, 3);  // every step claimed today
    open();
    ASSERT_EQ(dayRows(), "C------");
    ASSERT_TRUE(isActive("ButtonClaimedOR"));
    seconds(20.f);  // past midnight, the popup still open
    // The popup was not opened again: it must have redrawn both the sign-in rows and the online
    // steps by itself.
    EXPECT_EQ(dayRows(), "CT-----");
    EXPECT_FALSE(isActive("ButtonSigned"));
    EXPECT_FALSE(isActive("ButtonClaimedOR"));
    EXPECT_EQ(steps(), "....");
    EXPECT_TRUE(isActive("PopupDailyReward/Countdown"));
    ASSERT_TRUE(click("ButtonSignDailyReward"));
    EXPECT_EQ(collectsOf("SignPP"), 2);
    EXPECT_EQ(encrypted(PrefKeys::SIGNED_DAY), 2);
}

// The last sign-in now lies in the future. Day 1 stays cleared, but no new day is offered, so
// turning the clock back and forth earns nothing.
TEST_F(DailyRewardPopupTest, AClockSetBackYieldsNoSignIn) {
    open();
    ASSERT_TRUE(click("ButtonSignDailyReward"));
    seconds(1.f);
    world->wallClock().setLocal("2026-12-20T12:00:00");
    open();
    EXPECT_FALSE(isActive("ButtonSignDailyReward"));
    EXPECT_EQ(dayRows(), "C------");
    EXPECT_EQ(collectsOf("SignPP"), 1);
}

// --- online steps ----------------------------------------------------------------------------

TEST_F(DailyRewardPopupTest, EarlierPlayOfTheDayCountsTowardTheFirstStep) {
    // 3 minutes stored today; the run has lasted a few seconds already: play until 90 s.
    setEncrypted(PrefKeys::OR_LAST_ONLINE_DATE, 20261224);
    setEncrypted(PrefKeys::OR_ONLINE_TIME, 180);
    // Subtracts the time the run has already lasted, so it is 90 s old at the click however long
    // the set-up took. 180 + 90 = 270 s, and the first step is due at 300, which leaves 30.
    seconds(static_cast<float>(90.0 - world->time().realtimeSinceStartup));
    open();
    EXPECT_EQ(countdown(), "00:30");
    EXPECT_FALSE(isActive("ButtonClaimOnlineReward"));
    EXPECT_EQ(steps(), "....");
    seconds(1.f);
    EXPECT_EQ(countdown(), "00:29");
    // With the 0.6 s of opening and the 1 s above, about 31 s have passed, just over the 30 that
    // were left.
    seconds(29.5f);
    EXPECT_TRUE(isActive("ButtonClaimOnlineReward")) << "the countdown ran out: the step is claimable";
}

TEST_F(DailyRewardPopupTest, StepsAreClaimedOneAtATimeUntilTheDayIsDone) {
    setEncrypted(PrefKeys::OR_LAST_ONLINE_DATE, 20261224);
    // 240 + 90 = 330 s, already past the 300 of the first step.
    setEncrypted(PrefKeys::OR_ONLINE_TIME, 240);
    seconds(static_cast<float>(90.0 - world->time().realtimeSinceStartup));
    open();
    ASSERT_TRUE(isActive("ButtonClaimOnlineReward")) << "4 minutes stored and 90 s played: at once";
    ASSERT_TRUE(click("ButtonClaimOnlineReward"));
    // The same step pressed twice must pay once.
    EXPECT_FALSE(click("ButtonClaimOnlineReward"));
    EXPECT_EQ(collectsOf("OnlineAM"), 1);
    EXPECT_EQ(collects.back().currency, Vantor::Currency::Amazon);
    EXPECT_EQ(encrypted(PrefKeys::OR_CLAIM_DATE), 20261224);
    EXPECT_EQ(encrypted(PrefKeys::OR_CLAIMED_INDEX), 0);
    seconds(1.f);
    open();
    EXPECT_EQ(steps(), "x...");
    const int64_t online = PopupDailyReward::onlineSecondsNow();
    // 330 s at the first opening, then 0.6 s, 1 s and 0.6 s more: about 332, with a margin for
    // frame rounding.
    EXPECT_NEAR(static_cast<double>(online), 332, 2);
    // Read when the popup opened, 0.6 s ago: a second may have turned since.
    const std::string shown = countdown();
    // With 332 s played, the text is 04:28, or 04:29 if it was drawn in the second before.
    EXPECT_TRUE(shown == dailyreward::formatMinutesSeconds(600 - online) || shown == dailyreward::formatMinutesSeconds(601 - online))
        << shown << ": the second step at 10 minutes";
    closeIt();

    // Enough play for every step: claim the other three.
    setEncrypted(PrefKeys::OR_ONLINE_TIME, 20 * 60);
    // 1200 s reaches the fourth step, yet a claim takes one step only, so the popup is opened
    // afresh for each of the three.
    for (int k = 1; k <= 3; ++k) {
        open();
        ASSERT_TRUE(click("ButtonClaimOnlineReward")) << k;
        seconds(1.f);
    }
    EXPECT_EQ(collectsOf("OnlineAM"), 4);
    EXPECT_EQ(meta()["onlineClaimedIndex"], 3);
    open();
    EXPECT_EQ(steps(), "xxxx");
    EXPECT_TRUE(isActive("ButtonClaimedOR"));
    EXPECT_FALSE(isActive("ButtonClaimOnlineReward"));
    EXPECT_FALSE(isActive("PopupDailyReward/Countdown"));
    auto* p = dynamic_cast<PopupDailyReward*>(Popup::findActive("PopupDailyReward"));
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->barFillOR->fillAmount, 1.f);
    closeIt();

    // The next day starts over.
    world->wallClock().setLocal("2026-12-25T08:00:00");
    open();
    EXPECT_EQ(steps(), "....");
    EXPECT_FALSE(isActive("ButtonClaimedOR"));
    // -1 stands for no step claimed today; the stored index 3 belongs to the day before.
    EXPECT_EQ(meta()["onlineClaimedIndex"], -1);
}

// The stored 15 minutes carry the old date and must drop out, and the run counts only from
// midnight. At 00:00:40 that is 40 s played, so the countdown shows 300 - 40 = 260 s, or 04:20.
TEST_F(DailyRewardPopupTest, ARunStartedBeforeMidnightCountsOnlyTheSecondsAfterIt) {
    world->wallClock().setLocal("2026-12-24T23:58:00");
    setEncrypted(PrefKeys::OR_LAST_ONLINE_DATE, 20261224);
    setEncrypted(PrefKeys::OR_ONLINE_TIME, 15 * 60);  // yesterday's play, by then
    seconds(160.f);                                   // 00:00:40 or so
    const int64_t sinceMidnight = world->wallClock().now().secondsSinceMidnight();
    // Makes sure midnight has really passed: just before it, this value would be above 86000.
    ASSERT_LT(sinceMidnight, 120);
    open();
    EXPECT_EQ(countdown(), dailyreward::formatMinutesSeconds(300 - sinceMidnight));
}

// Signing day 1 takes away the only reason for the mark, as no online step is due yet. The 400 s
// stored afterwards exceed the 300 of the first step, and the mark must return without the popup
// being opened.
TEST_F(DailyRewardPopupTest, TheCalendarMarkComesBackWhenTheNextStepIsReached) {
    open();
    ASSERT_TRUE(click("ButtonSignDailyReward"));
    seconds(1.f);
    EXPECT_FALSE(badge());
    // Today's play reaches the first step; the mark checks again within 60 s.
    setEncrypted(PrefKeys::OR_LAST_ONLINE_DATE, 20261224);
    setEncrypted(PrefKeys::OR_ONLINE_TIME, 400);
    seconds(61.f);
    EXPECT_TRUE(badge());
    EXPECT_EQ(meta()["dailyRewardAvailable"], true);
}

}  // namespace
