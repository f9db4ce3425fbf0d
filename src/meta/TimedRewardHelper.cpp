/*
 * Works out how many claims of a timed reward are left and when the next ones come. The
 * timedreward functions compute this from a rule, a stored record and a given time, without
 * touching clock or storage. TimedRewardHelper supplies those inputs, and its countToNextReward()
 * writes the new record back.
 */
#include "meta/TimedRewardHelper.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/PrefKeys.h"
#include "platform/Services.h"
#include "platform/engine/World.h"

using engine::LocalDateTime;

namespace timedreward {

namespace {
constexpr int64_t DAY = 86400;

// Local midnight of now's calendar day, in epoch seconds (the wall clock has one fixed offset).
int64_t localMidnightEpoch(const LocalDateTime& now) { return now.epochSeconds - now.secondsSinceMidnight(); }

double renewalOffsetSeconds(const TimedRewardInfo& info) { return static_cast<double>(info.timedHour) * 3600.0; }
}  // namespace

// A reward day starts after the renewal hour, not at it, as the comparison is strict. With
// timedHour 6, 05:00 still belongs to the previous date and 07:00 to the current one.
int currentRewardDay(const TimedRewardInfo& info, const LocalDateTime& now) {
    const double sinceMidnight = static_cast<double>(now.secondsSinceMidnight()) + now.millisecond / 1000.0;
    if (sinceMidnight > renewalOffsetSeconds(info)) return now.dateInt();
    // Stepping back through epoch seconds gets month and year ends right, which subtracting 1 from
    // the date number would not.
    return engine::localFromEpoch(localMidnightEpoch(now) - DAY, now.utcOffsetSeconds).dateInt();
}

// No earlier claim, or a newer reward day, gives the full limit. If the clock now shows a day
// before the last claim, nothing is available until that day is reached again.
int availableClaims(const TimedRewardInfo& info, const TimedRewardRecord& record, const LocalDateTime& now) {
    const int day = currentRewardDay(info, now);
    if (record.lastClaimDay == 0 || day > record.lastClaimDay) return info.limitCount;
    if (day < record.lastClaimDay) return 0;
    return std::clamp(record.remaining, 0, info.limitCount);
}

// Fractions are cut off: with timedHour 0, 23:59:30.5 leaves 29.5 s and returns 29.
int64_t secondsToRenewal(const TimedRewardInfo& info, const LocalDateTime& now) {
    const double renewal = static_cast<double>(localMidnightEpoch(now) + DAY) + renewalOffsetSeconds(info);
    const double nowPrecise = static_cast<double>(now.epochSeconds) + now.millisecond / 1000.0;
    return static_cast<int64_t>(std::trunc(renewal - nowPrecise));
}

RewardSnapshot snapshotOf(const TimedRewardInfo& info, const TimedRewardRecord& record, const LocalDateTime& now) {
    RewardSnapshot s;
    s.rewardCount = availableClaims(info, record, now);
    if (s.rewardCount <= 0) s.secondsLeft = secondsToRenewal(info, now);
    return s;
}

// Does not report a refusal: with nothing available the count simply stays 0. Callers must check
// the snapshot first, as the wheel's free spin does.
Claim claim(const TimedRewardInfo& info, const TimedRewardRecord& record, const LocalDateTime& now) {
    Claim c;
    c.record.lastClaimDay = currentRewardDay(info, now);
    c.record.remaining = std::max(availableClaims(info, record, now) - 1, 0);
    c.snapshot.rewardCount = c.record.remaining;
    if (c.snapshot.rewardCount <= 0) c.snapshot.secondsLeft = secondsToRenewal(info, now);
    return c;
}

}  // namespace timedreward

namespace {
std::string keyOf(const char* pattern, TimedRewardId id) { return PrefKeys::timedRewardKey(pattern, enumName(id)); }
LocalDateTime localNow() { return engine::world().wallClock().now(); }
}  // namespace

const std::array<TimedRewardInfo, 2>& TimedRewardHelper::listRewards() {
    static const std::array<TimedRewardInfo, 2> list{{
        {TimedRewardId::DailyReward, TimerStyle::FixedHour, 0.f, 1},
        {TimedRewardId::DailyWheel, TimerStyle::FixedHour, 0.f, 1},
    }};
    return list;
}

const TimedRewardInfo& TimedRewardHelper::infoOf(TimedRewardId id) {
    for (const auto& i : listRewards())
        if (i.rewardId == id) return i;
    // An id that is not in the list gets the first entry's rule.
    return listRewards().front();
}

// Without a store the record stays at zero, which availableClaims() treats as never claimed.
TimedRewardRecord TimedRewardHelper::readRecord(TimedRewardId id) {
    TimedRewardRecord r;
    if (auto* store = platform::services().encrypted) {
        r.lastClaimDay = store->getInt(keyOf(PrefKeys::TR_LAST_CLAIM_TIMESTAMP, id), 0);
        r.remaining = store->getInt(keyOf(PrefKeys::TR_REMAINING_REWARD_COUNT, id), 0);
    }
    return r;
}

RewardSnapshot TimedRewardHelper::getRewardSnapshot(TimedRewardId id) {
    return timedreward::snapshotOf(infoOf(id), readRecord(id), localNow());
}

RewardSnapshot TimedRewardHelper::countToNextReward(TimedRewardId id) {
    const auto c = timedreward::claim(infoOf(id), readRecord(id), localNow());
    if (auto* store = platform::services().encrypted) {
        // Despite the key's name, the value is a date number, not a time in seconds.
        store->setInt(keyOf(PrefKeys::TR_LAST_CLAIM_TIMESTAMP, id), c.record.lastClaimDay);
        store->setInt(keyOf(PrefKeys::TR_REMAINING_REWARD_COUNT, id), c.record.remaining);
        store->save();
    }
    return c.snapshot;
}
