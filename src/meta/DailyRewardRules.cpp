/*
 * Works out the sign-in and online-reward states from plain numbers, with no clock or storage
 * access. For the online track, playedToday() feeds onlineSeconds(), whose result goes to
 * onlineView() and from there to isAvailable().
 */
#include "meta/DailyRewardRules.h"

#include <algorithm>
#include <cmath>

#include "app/Format.h"

namespace dailyreward {

SignInView signInView(int signRewardCount, int signedDay) {
    SignInView v;
    const int n = std::clamp(signedDay, 0, SIGN_DAYS);
    // With an allowance of 1 and 3 days signed, rows 1 to 3 are Cleared, row 4 is Today and the
    // rest Tomorrow. When signing is not possible v.today is 0, which matches no row.
    const int today = signRewardCount > 0 ? n + 1 : n;
    v.canSign = signRewardCount > 0 && n < SIGN_DAYS;
    v.today = v.canSign ? today : 0;
    for (int d = 1; d <= SIGN_DAYS; ++d)
        v.rows[d - 1] = d <= n ? DayStatus::Cleared : d == v.today ? DayStatus::Today : DayStatus::Tomorrow;
    return v;
}

const char* signedToast(int signedDay) { return signedDay < SIGN_DAYS ? TOAST_SIGNED_TODAY : TOAST_ALL_CLAIMED; }

int64_t playedToday(int64_t secondsSinceMidnight, double runSeconds) {
    // Frame times add up in binary fractions: 90 s of frames may sum to 89.999999...
    const auto run = static_cast<int64_t>(std::trunc(runSeconds + 1e-6));
    // A run begun at 23:50 has lasted 900 s at 00:05, but only 300 s count for the new day.
    return std::max<int64_t>(0, std::min(secondsSinceMidnight, run));
}

int64_t onlineSeconds(int storedOnlineTime, int storedDate, int today, int64_t played) {
    if (storedDate == today) return std::max(0, storedOnlineTime) + played;
    if (today > storedDate) return played;
    return 0;
}

namespace {
int64_t stepSeconds(int step) { return static_cast<int64_t>(ONLINE_MINUTES[static_cast<size_t>(step)] * 60.f); }
}  // namespace

OnlineView onlineView(int today, int claimDate, int claimedIndex, int64_t online) {
    OnlineView v;
    // A stored index outside the steps is read as the nearest one (no step before the first).
    const int k = std::clamp(claimedIndex, -1, ONLINE_STEPS - 1);
    for (int g = 0; g < ONLINE_STEPS; ++g) v.claimed[static_cast<size_t>(g)] = (today == claimDate && k >= g) || today < claimDate;
    if (today < claimDate || (today == claimDate && k >= ONLINE_STEPS - 1)) {
        v.allClaimed = true;
        v.bar = 1;
        return v;
    }
    // A claim from an earlier day starts the steps over at 0.
    const int next = today == claimDate ? k + 1 : 0;
    // Goes negative once the step is passed. With step 1 claimed today and 1000 s played, step 2
    // needs 900 s, so timeLeft is -100, canClaim is true and the bar is 1/3.
    v.timeLeft = stepSeconds(next) - online;
    v.canClaim = v.timeLeft <= 0;
    v.bar = today == claimDate ? std::max(0.f, static_cast<float>(k) / (ONLINE_STEPS - 1)) : 0.f;
    return v;
}

// Does not look at play time, so the caller must check canClaim first. When nothing is paid, the
// stored date and index come back unchanged.
OnlineClaim claimOnline(int today, int claimDate, int claimedIndex) {
    OnlineClaim c{false, claimDate, claimedIndex};
    if (claimDate < today) {
        c = {true, today, 0};
    } else if (claimDate == today && claimedIndex < ONLINE_STEPS - 1) {
        c = {true, today, std::max(claimedIndex, -1) + 1};
    }
    return c;
}

bool isAvailable(int signRewardCount, int signedDay, const OnlineView& online) {
    if (signRewardCount > 0 && signedDay < SIGN_DAYS) return true;
    return !online.allClaimed && online.timeLeft <= 0;
}

std::string formatMinutesSeconds(int64_t t) {
    if (t < 0) t = 0;
    // The hour is dropped: 3700 s gives "01:40".
    return app::formatString("{0:00}:{1:00}", (t / 60) % 60, t % 60);
}

}  // namespace dailyreward
