// The sign-in track and the online-time steps as rules over plain values.
#include <gtest/gtest.h>

#include "meta/DailyRewardRules.h"

using namespace dailyreward;

namespace {

// Writes the rows as letters, so a failed comparison shows the whole track at a glance.
std::string rows(const SignInView& v) {
    std::string s;
    for (DayStatus d : v.rows) s += d == DayStatus::Cleared ? 'C' : d == DayStatus::Today ? 'T' : '-';
    return s;
}

// Signing needs both a reward waiting and fewer than seven days signed. The toast depends on
// signedDay alone, which is why a fresh install, where nothing is signed yet, still lists the
// "signed today" text.
TEST(DailyRewardRules, SignInRows) {
    struct Case {
        int rewardCount, signedDay;
        const char* rows;
        bool canSign;
        const char* toast;
    };
    const Case cases[] = {
        {1, 0, "T------", true, TOAST_SIGNED_TODAY},   // fresh install
        {0, 1, "C------", false, TOAST_SIGNED_TODAY},  // signed today: no "today" row
        {1, 1, "CT-----", true, TOAST_SIGNED_TODAY},   // the next day
        {1, 6, "CCCCCCT", true, TOAST_SIGNED_TODAY},
        {0, 7, "CCCCCCC", false, TOAST_ALL_CLAIMED},   // the track is over for good
        {1, 7, "CCCCCCC", false, TOAST_ALL_CLAIMED},   // ... even on a new day
        {0, 3, "CCC----", false, TOAST_SIGNED_TODAY},  // the clock went back: nothing to sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rewardCount << "/" << c.signedDay);
        const SignInView v = signInView(c.rewardCount, c.signedDay);
        EXPECT_EQ(rows(v), c.rows);
        EXPECT_EQ(v.canSign, c.canSign);
        EXPECT_STREQ(signedToast(c.signedDay), c.toast);
    }
}

// playedToday takes the seconds since midnight and the length of the run, and the smaller one
// counts: 30 minutes of play at 00:20 give 20 minutes. onlineSeconds adds the stored seconds only
// if their date is today: 180 + 90 = 270, but 90 alone with yesterday's date.
TEST(DailyRewardRules, TodaysPlayCountsEarlierRunsOfTheSameDay) {
    // This run's share: never more than today has lasted (a run started at 23:50).
    EXPECT_EQ(playedToday(20 * 60, 30 * 60.0), 20 * 60);
    EXPECT_EQ(playedToday(5 * 3600, 90.0), 90);
    EXPECT_EQ(playedToday(5 * 3600, 89.9999999), 90) << "frame sums land just below whole seconds";
    EXPECT_EQ(onlineSeconds(180, 20261224, 20261224, 90), 270);
    EXPECT_EQ(onlineSeconds(180, 20261223, 20261224, 90), 90) << "yesterday's play does not count";
    EXPECT_EQ(onlineSeconds(180, 20261225, 20261224, 90), 0) << "a clock set back counts nothing";
}

TEST(DailyRewardRules, OnlineSteps) {
    struct Case {
        const char* what;
        // claimedIndex is the last step claimed, from 0, and means something only when claimDate
        // is today. With claimDate 0 an index of 0 therefore reads as nothing claimed.
        int today, claimDate, claimedIndex;
        int64_t online;
        const char* claimed;  // x = claimed
        bool allClaimed, canClaim;
        int64_t timeLeft;
        float bar;
    };
    const int D = 20261224;
    // timeLeft is the next step's threshold less the time played: 300 - 270 = 30 for the first
    // step, 600 - 330 = 270 for the second. It goes negative once the step is overdue, as in 300 -
    // 330 = -30. The bar is the claimed index over 3, so it is still 0 after the first claim and
    // 2/3 after the third.
    const Case cases[] = {
        {"3 min stored and 90 s played: 30 s to the first step", D, 0, 0, 270, "....", false, false, 30, 0},
        {"4 min stored and 90 s played: the first step at once", D, 0, 0, 330, "....", false, true, -30, 0},
        {"first step claimed: 10 minutes for the second", D, D, 0, 330, "x...", false, false, 270, 0},
        {"third claimed, fourth reached", D, D, 2, 1200, "xxx.", false, true, 0, 2.f / 3},
        {"all four claimed", D, D, 3, 5000, "xxxx", true, false, 0, 1},
        {"yesterday's claims start over", D, D - 1, 3, 10, "....", false, false, 290, 0},
        {"a claim date after today: finished for the day", D, D + 1, 0, 5000, "xxxx", true, false, 0, 1},
        {"a stored index past the last step reads as all claimed", D, D, 9, 0, "xxxx", true, false, 0, 1},
        {"a negative stored index reads as none claimed", D, D, -4, 0, "....", false, false, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OnlineView v = onlineView(c.today, c.claimDate, c.claimedIndex, c.online);
        std::string claimed;
        for (bool b : v.claimed) claimed += b ? 'x' : '.';
        EXPECT_EQ(claimed, c.claimed);
        EXPECT_EQ(v.allClaimed, c.allClaimed);
        EXPECT_EQ(v.canClaim, c.canClaim);
        // With every step claimed there is no next one to wait for, so the timeLeft in those rows
        // is only a filler.
        if (!v.allClaimed) {
            EXPECT_EQ(v.timeLeft, c.timeLeft);
        }
        EXPECT_FLOAT_EQ(v.bar, c.bar);
    }
}

TEST(DailyRewardRules, ClaimingAStep) {
    const int D = 20261224;
    // An earlier claim date starts the day over: the stored index 3 is ignored and the first step,
    // index 0, is paid.
    auto c = claimOnline(D, D - 3, 3);
    EXPECT_TRUE(c.pays);
    EXPECT_EQ(c.claimDate, D);
    EXPECT_EQ(c.claimedIndex, 0);
    c = claimOnline(D, D, 1);
    EXPECT_TRUE(c.pays);
    EXPECT_EQ(c.claimedIndex, 2);
    // Nothing past the fourth step, and nothing on a claim date after today.
    EXPECT_FALSE(claimOnline(D, D, 3).pays);
    // A refused claim hands back the index and date it was given, so storing the result changes
    // nothing.
    EXPECT_EQ(claimOnline(D, D, 3).claimedIndex, 3);
    EXPECT_FALSE(claimOnline(D, D + 1, 0).pays);
    EXPECT_EQ(claimOnline(D, D + 1, 0).claimDate, D + 1);
}

// The button is available when either part has something to give: a day to sign or a step to
// claim. 300 s is exactly the first threshold and already counts as reached.
TEST(DailyRewardRules, AvailabilityOfTheCalendarButton) {
    const OnlineView waiting = onlineView(20261224, 0, 0, 100);
    const OnlineView reached = onlineView(20261224, 0, 0, 300);
    const OnlineView done = onlineView(20261224, 20261224, 3, 9999);
    EXPECT_TRUE(isAvailable(1, 0, waiting));
    EXPECT_FALSE(isAvailable(0, 2, waiting));
    EXPECT_FALSE(isAvailable(1, 7, waiting)) << "a finished track is never available";
    EXPECT_TRUE(isAvailable(0, 7, reached));
    EXPECT_FALSE(isAvailable(0, 7, done));
}

// There is no hour field, so 3600 s shows as 00:00. Negative values, which onlineView gives for an
// overdue step, show as 00:00 too.
TEST(DailyRewardRules, CountdownTextWrapsMinutesAtAnHour) {
    EXPECT_EQ(formatMinutesSeconds(30), "00:30");
    EXPECT_EQ(formatMinutesSeconds(3599), "59:59");
    EXPECT_EQ(formatMinutesSeconds(3600), "00:00");
    EXPECT_EQ(formatMinutesSeconds(-5), "00:00");
    EXPECT_EQ(formatMinutesSeconds(31), "00:31");
}

}  // namespace
