#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/engine/WallClock.h"

// Allowances that renew once a day: the daily sign-in and the lucky wheel's free spin.
enum class TimedRewardId { DailyReward = 0, DailyWheel = 1 };
// FixedHour: the allowance renews once a day at a fixed hour after local midnight.
enum class TimerStyle { FixedHour = 0 };

constexpr std::string_view enumName(TimedRewardId id) {
    switch (id) {
        case TimedRewardId::DailyReward: return "DailyReward";
        case TimedRewardId::DailyWheel: return "DailyWheel";
    }
    return "";
}

struct TimedRewardInfo {
    TimedRewardId rewardId = TimedRewardId::DailyReward;
    TimerStyle timedStyle = TimerStyle::FixedHour;
    float timedHour = 0;  // hours after local midnight at which the day's allowance renews
    int limitCount = 1;   // claims allowed per reward day
};

struct RewardSnapshot {
    int rewardCount = 0;     // claims available now
    int64_t secondsLeft = 0; // until renewal; only when rewardCount <= 0
};

// What the store keeps per reward id.
struct TimedRewardRecord {
    int lastClaimDay = 0;  // date number (yyyymmdd) of the reward day of the last claim; 0 = never
    int remaining = 0;     // claims left in that reward day after the last claim
};

// The rules, over a record and the local time; no store, no clock of their own.
namespace timedreward {

// The reward day now: today once the renewal hour has passed, otherwise yesterday.
int currentRewardDay(const TimedRewardInfo& info, const engine::LocalDateTime& now);
// Claims available now. A reward day before the last claim's (the clock went back) has none.
int availableClaims(const TimedRewardInfo& info, const TimedRewardRecord& record, const engine::LocalDateTime& now);
// Whole seconds until tomorrow's renewal hour.
int64_t secondsToRenewal(const TimedRewardInfo& info, const engine::LocalDateTime& now);
RewardSnapshot snapshotOf(const TimedRewardInfo& info, const TimedRewardRecord& record, const engine::LocalDateTime& now);

struct Claim {
    TimedRewardRecord record;  // to store
    RewardSnapshot snapshot;   // the state after the claim
};
// Records one claim; it does not check that one was available (callers offer it only then).
Claim claim(const TimedRewardInfo& info, const TimedRewardRecord& record, const engine::LocalDateTime& now);

}  // namespace timedreward

// The allowances over the encrypted store ("tr_last_claim_timestamp_{id}",
// "tr_remaining_reward_count_{id}") and the world's wall clock.
class TimedRewardHelper {
public:
    static const std::array<TimedRewardInfo, 2>& listRewards();
    static const TimedRewardInfo& infoOf(TimedRewardId id);

    static TimedRewardRecord readRecord(TimedRewardId id);
    static RewardSnapshot getRewardSnapshot(TimedRewardId id);
    // Records one claim, saved before it returns, and answers the state after it.
    static RewardSnapshot countToNextReward(TimedRewardId id);
};
