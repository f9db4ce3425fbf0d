// The once-a-day allowances (sign-in, free wheel spin) as rules over a record and a time, and
// their keys in the store.
#include <gtest/gtest.h>

#include "app/PrefKeys.h"
#include "meta/MetaTime.h"
#include "meta/TimedRewardHelper.h"
#include "platform/engine/World.h"
#include "support/TestServices.h"

using metatest::at;

namespace {

// Renewal at hour 0 with one claim a day is the baseline; a test that needs another hour or limit
// copies this and changes one field.
const TimedRewardInfo kDaily{TimedRewardId::DailyReward, TimerStyle::FixedHour, 0.f, 1};

// Whether an allowance is new depends on the reward day of `now` against the recorded day. A later
// day gives the full limit whatever was stored; the same or an earlier day gives only the stored
// remainder, held between 0 and the limit. Days are year-month-day numbers, so order survives a
// year end: 20260101 is above 20251231.
TEST(TimedRewardRules, ClaimsAvailableByRewardDay) {
    struct Case {
        const char* what;
        TimedRewardRecord record;
        const char* now;
        // Added to `now` because the day turns within a millisecond: 00:00:00.000 still counts for
        // the 23rd, 00:00:00.001 for the 24th.
        int ms;
        int expected;
    };
    const Case cases[] = {
        {"never claimed", {0, 0}, "2026-12-24T10:00:00", 0, 1},
        {"claimed today", {20261224, 0}, "2026-12-24T23:59:00", 0, 0},
        {"claimed yesterday", {20261223, 0}, "2026-12-24T00:01:00", 0, 1},
        {"claimed last year", {20251231, 0}, "2026-01-01T08:00:00", 0, 1},
        {"the clock went back before the last claim", {20261225, 0}, "2026-12-24T10:00:00", 0, 0},
        {"exactly midnight still belongs to yesterday", {20261223, 0}, "2026-12-24T00:00:00", 0, 0},
        {"just after midnight is the new day", {20261223, 0}, "2026-12-24T00:00:00", 1, 1},
        {"a stored remainder above the limit is clamped", {20261224, 5}, "2026-12-24T12:00:00", 0, 1},
        {"a negative stored remainder counts none", {20261224, -3}, "2026-12-24T12:00:00", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(timedreward::availableClaims(kDaily, c.record, at(c.now, c.ms)), c.expected);
    }
}

TEST(TimedRewardRules, ARenewalHourMovesTheRewardDay) {
    TimedRewardInfo six = kDaily;
    six.timedHour = 6;
    EXPECT_EQ(timedreward::currentRewardDay(six, at("2026-12-24T05:59:59")), 20261223);
    EXPECT_EQ(timedreward::currentRewardDay(six, at("2026-12-24T06:00:01")), 20261224);
    // Going back a day has to follow the calendar: three o'clock is before the renewal at six, so
    // 1 March counts as 28 February, where subtracting 1 from 20260301 would give no real date.
    EXPECT_EQ(timedreward::currentRewardDay(six, at("2026-03-01T03:00:00")), 20260228);
    // At the renewal hour itself the count runs to the next renewal, a full 86400 seconds rather
    // than 0.
    EXPECT_EQ(timedreward::secondsToRenewal(six, at("2026-12-24T06:00:00")), 24 * 3600);
}

TEST(TimedRewardRules, SecondsToTheNextMidnightAreTruncated) {
    EXPECT_EQ(timedreward::secondsToRenewal(kDaily, at("2026-12-24T00:00:01")), 86399);
    // Half a second is left here and the fraction is dropped, so 0 can be reported before the day
    // has turned.
    EXPECT_EQ(timedreward::secondsToRenewal(kDaily, at("2026-12-24T23:59:59", 500)), 0);
    EXPECT_EQ(timedreward::secondsToRenewal(kDaily, at("2026-12-24T12:00:00", 250)), 43199);
    // Only an exhausted allowance reports the time left.
    EXPECT_EQ(timedreward::snapshotOf(kDaily, {0, 0}, at("2026-12-24T12:00:00")).secondsLeft, 0);
    EXPECT_EQ(timedreward::snapshotOf(kDaily, {20261224, 0}, at("2026-12-24T12:00:00")).secondsLeft, 43200);
}

TEST(TimedRewardRules, AClaimRecordsTheRewardDayAndWhatIsLeft) {
    auto c = timedreward::claim(kDaily, {20261220, 0}, at("2026-12-24T23:59:00"));
    EXPECT_EQ(c.record.lastClaimDay, 20261224);
    EXPECT_EQ(c.record.remaining, 0);
    EXPECT_EQ(c.snapshot.rewardCount, 0);
    EXPECT_EQ(c.snapshot.secondsLeft, 60);
    // Two a day: the first claim leaves one and reports no time.
    TimedRewardInfo twice = kDaily;
    twice.limitCount = 2;
    // A record from an earlier day opens the full allowance of two before this claim takes one;
    // the next claim, on the same day, starts from the stored remainder instead. The returned
    // record has to be passed on for that to work.
    c = timedreward::claim(twice, {0, 0}, at("2026-12-24T08:00:00"));
    EXPECT_EQ(c.record.remaining, 1);
    EXPECT_EQ(c.snapshot.secondsLeft, 0);
    c = timedreward::claim(twice, c.record, at("2026-12-24T09:00:00"));
    EXPECT_EQ(c.record.remaining, 0);
    // A claim with none left never stores a negative remainder.
    c = timedreward::claim(twice, c.record, at("2026-12-24T10:00:00"));
    EXPECT_EQ(c.record.remaining, 0);
}

TEST(TimedRewardHelperStore, EachIdKeepsItsOwnKeysAndSavesOnClaim) {
    testsupport::TestServices services;
    engine::World world;
    world.wallClock().setLocal("2026-12-24T10:00:00");
    EXPECT_EQ(TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyWheel).rewardCount, 1);
    // Counted after the first snapshot, so that the difference below is the write made by the
    // claim alone.
    const int saves = services.encrypted.saves;
    // This call is the claim itself: it uses up the allowance, stores the record and returns the
    // state after it.
    auto after = TimedRewardHelper::countToNextReward(TimedRewardId::DailyWheel);
    EXPECT_EQ(after.rewardCount, 0);
    EXPECT_EQ(services.encrypted.saves, saves + 1);
    // The value stored under this key is the reward day, not a time in seconds. The default of -1
    // tells a missing key from a stored 0.
    EXPECT_EQ(services.encrypted.getInt("tr_last_claim_timestamp_DailyWheel", -1), 20261224);
    EXPECT_EQ(services.encrypted.getInt("tr_remaining_reward_count_DailyWheel", -1), 0);
    EXPECT_FALSE(services.encrypted.hasKey("tr_last_claim_timestamp_DailyReward"));
    EXPECT_EQ(TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyReward).rewardCount, 1);
    EXPECT_EQ(TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyWheel).rewardCount, 0);
    // No further claim or reset is needed: the stored day 20261224 is now below the reward day
    // 20261225, so the stored remainder of 0 no longer counts.
    world.wallClock().setLocal("2026-12-25T00:00:05");
    EXPECT_EQ(TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyWheel).rewardCount, 1);
}

}  // namespace
