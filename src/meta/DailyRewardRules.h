#pragma once
#include <array>
#include <cstdint>
#include <string>

// The daily-reward rules over plain values: the seven-day sign-in track and the four
// online-time steps of the day. Dates are yyyymmdd numbers of the local calendar.
namespace dailyreward {

inline constexpr int SIGN_DAYS = 7;
inline constexpr int ONLINE_STEPS = 4;
// Minutes of today's play that open each online step, in order.
inline constexpr std::array<float, ONLINE_STEPS> ONLINE_MINUTES{5, 10, 15, 20};

inline constexpr const char* TOAST_SIGNED_TODAY = "You've signed today, comeback tomorrow";
inline constexpr const char* TOAST_ALL_CLAIMED = "You've claimed all rewards";

// A day row's look: state 1, 2 or 3 of its three-state node.
enum class DayStatus { Tomorrow = 1, Today = 2, Cleared = 3 };

struct SignInView {
    std::array<DayStatus, SIGN_DAYS> rows{};  // days 1 to 7
    int today = 0;         // the row that can be signed now (1..7), 0 when none
    bool canSign = false;  // the sign button (else the "signed" button)
};
// signRewardCount: the DailyReward allowance now; signedDay: sign-ins done (0..7).
SignInView signInView(int signRewardCount, int signedDay);
// The "signed" button's toast.
const char* signedToast(int signedDay);

// Seconds of this run that belong to today: the run's length, but no more than today has lasted.
int64_t playedToday(int64_t secondsSinceMidnight, double runSeconds);
// Today's play: the stored seconds of earlier runs when they are today's, plus this run's.
// A stored date after today (the clock went back) counts nothing.
int64_t onlineSeconds(int storedOnlineTime, int storedDate, int today, int64_t played);

struct OnlineView {
    std::array<bool, ONLINE_STEPS> claimed{};
    bool allClaimed = false;   // the claimed state (buttonClaimedOR), no claim button, no countdown
    bool canClaim = false;     // the claim button (else the countdown, when not allClaimed)
    int64_t timeLeft = 0;      // seconds to the next step (meaningful when not allClaimed)
    float bar = 0;             // progress through the steps, 0..1
};
// claimDate / claimedIndex: the day of the latest claim and the index of the last step claimed then.
OnlineView onlineView(int today, int claimDate, int claimedIndex, int64_t online);

struct OnlineClaim {
    bool pays = false;  // false: nothing to claim (a claim date after today)
    int claimDate = 0;
    int claimedIndex = 0;
};
OnlineClaim claimOnline(int today, int claimDate, int claimedIndex);

// A daily reward is waiting: the sign-in can be signed, or the next online step is reached.
bool isAvailable(int signRewardCount, int signedDay, const OnlineView& online);

// "{0:00}:{1:00}": minutes modulo 60 and seconds of t (whole seconds); "00:00" below zero.
std::string formatMinutesSeconds(int64_t t);

}  // namespace dailyreward
