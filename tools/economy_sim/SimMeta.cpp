// The simulated player's meta rewards, on the rules of src/meta: the daily sign-in and online
// steps, the wheel, the three-day mission, the gift boxes and the number strip.
#include <algorithm>
#include <cmath>

#include "SimPlayer.h"
#include "meta/DailyRewardRules.h"
#include "meta/NumberRewardUIDirector.h"
#include "meta/WheelRules.h"
#include "platform/engine/Tweens.h"

namespace economy {

namespace {

// Seconds from the application's start to the game board's first frame (the loading scene).
constexpr double BOOT_SECONDS = 3.4;
// A popup's opening before its buttons take a press, and its closing.
constexpr double POPUP_OPEN = 0.6, POPUP_CLOSE = 0.5;
// The wheel: its opening until Ready, the pause before a prize pays, the most video spins in
// one visit.
constexpr double WHEEL_READY = 0.5 + 1.0, WHEEL_PAY_DELAY = 0.5;
constexpr int MAX_AD_SPINS = 10;
// The strip shows this long from the record that raised it (slide in, bar, pulse, 20 s).
constexpr double STRIP_SECONDS = 0.3 + 0.5 + 0.5 + 0.1 + NumberRewardUIDirector::SHOW_SECONDS;
// Waits that keep the player clear of the moments a screen changes.
constexpr double ONLINE_MARGIN = 5, BOX_MARGIN = 2, STRIP_MARGIN = 2;

const TimedRewardInfo& signInfo() { return TimedRewardHelper::infoOf(TimedRewardId::DailyReward); }
const TimedRewardInfo& wheelInfo() { return TimedRewardHelper::infoOf(TimedRewardId::DailyWheel); }

}  // namespace

engine::LocalDateTime SimPlayer::localAt(double t) const { return engine::localFromEpoch(secondsAt(t), 0); }

double SimPlayer::runSecondsAt(double t) const { return BOOT_SECONDS + t; }

int SimPlayer::missionDay(double t) const {
    if (!missionStart_) return -1;
    const int64_t appOpen = static_cast<int64_t>(std::floor(sessionEpoch_ - BOOT_SECONDS));
    return mission::dayIndex(runSecondsAt(t), appOpen - *missionStart_);
}

void SimPlayer::missionStep(Vantor::MissionType type, int amount, double t) {
    const int day = missionDay(t);
    if (!mission::recordsProgress(missionStart_.has_value(), day)) return;
    missionProgress_.value[static_cast<size_t>(day)][static_cast<size_t>(type)] += amount;
}

void SimPlayer::noteTurnForMetas(const TurnLog& log, double t) {
    using Vantor::MissionType;
    if (log.combine10) missionStep(MissionType::Combine10, log.combine10, t);
    if (log.combine12) missionStep(MissionType::Combine12, log.combine12, t);
    if (log.combine15) missionStep(MissionType::Combine15, log.combine15, t);
    if (log.rainbowBlasts) missionStep(MissionType::RainbowBlast, log.rainbowBlasts, t);
    if (!engine_.open()) return;
    for (int n : log.reached)
        if (numberreward::indexOf(n)) {
            // Shown from the merge that made the record; the turn's start is the earliest it can be.
            strip_ = {t, t + STRIP_SECONDS, watches(), false};
            ++tallies_[NumberRewardUIDirector::EVENT_NAME].videosOffered;
        }
}

void SimPlayer::quitMetas(double t) {
    const engine::LocalDateTime now = localAt(t);
    const int64_t played = dailyreward::playedToday(now.secondsSinceMidnight(), runSecondsAt(t));
    if (now.dateInt() > orOnlineDate_) {
        orOnlineDate_ = now.dateInt();
        orOnlineTime_ = static_cast<int>(played);
    } else if (now.dateInt() == orOnlineDate_) {
        orOnlineTime_ = static_cast<int>(std::min<int64_t>(orOnlineTime_ + played, INT32_MAX));
    }
}

// --- the daily reward --------------------------------------------------------------------

std::optional<double> SimPlayer::dailyDue(double t) {
    if (!model_.dailyReward) return std::nullopt;
    const engine::LocalDateTime now = localAt(t);
    if (timedreward::availableClaims(signInfo(), signRecord_, now) > 0 && signedDay_ < dailyreward::SIGN_DAYS) return t;
    const int64_t online = dailyreward::onlineSeconds(orOnlineTime_, orOnlineDate_, now.dateInt(),
                                                      dailyreward::playedToday(now.secondsSinceMidnight(), runSecondsAt(t)));
    const dailyreward::OnlineView v = dailyreward::onlineView(now.dateInt(), orClaimDate_, orClaimedIndex_, online);
    if (v.allClaimed) return std::nullopt;
    return t + std::max(0.0, static_cast<double>(v.timeLeft) + ONLINE_MARGIN);
}

void SimPlayer::playDaily(double t) {
    act(SimAction::Kind::OpenDaily, t);
    const double at = t + POPUP_OPEN;
    const engine::LocalDateTime now = localAt(at);
    freeAt_ = at + POPUP_CLOSE;
    if (timedreward::availableClaims(signInfo(), signRecord_, now) > 0 && signedDay_ < dailyreward::SIGN_DAYS) {
        act(SimAction::Kind::Sign, at);
        signRecord_ = timedreward::claim(signInfo(), signRecord_, now).record;
        ++signedDay_;
        collect({Vantor::Currency::PayPal, "SignPP"}, at);
        return;
    }
    act(SimAction::Kind::ClaimOnline, at);
    const dailyreward::OnlineClaim c = dailyreward::claimOnline(now.dateInt(), orClaimDate_, orClaimedIndex_);
    if (!c.pays) return;
    orClaimDate_ = c.claimDate;
    orClaimedIndex_ = c.claimedIndex;
    collect({Vantor::Currency::Amazon, "OnlineAM"}, at);
}

// --- the wheel ---------------------------------------------------------------------------

std::optional<double> SimPlayer::wheelDue(double t) {
    if (!model_.wheel || timedreward::availableClaims(wheelInfo(), wheelRecord_, localAt(t)) <= 0) return std::nullopt;
    return t;
}

void SimPlayer::playWheel(double t) {
    act(SimAction::Kind::OpenWheel, t);
    wheelSlots_ = wheel::fillSlots(engine_.open(), boardRng_);
    wheelAdSpins_ = 0;
    const double first = t + stepSeconds(WHEEL_READY) + 0.1;
    act(SimAction::Kind::SpinFree, first);
    wheelRecord_ = timedreward::claim(wheelInfo(), wheelRecord_, localAt(first)).record;
    wheelSpin(first);
}

// One spin of a Ready wheel: the prize, the wheel filled again, and the next decision.
void SimPlayer::wheelSpin(double at) {
    const wheel::Spin s = wheel::planSpin(0, boardRng_);
    missionStep(Vantor::MissionType::SpinWheel, 1, at);
    // The wheel is stopped 0.2 s before the end of its eased turn, on a frame, and snapped.
    const double stop = stepSeconds(std::max(0.0, static_cast<double>(s.duration) - wheel::STOP_BEFORE_END));
    const float eased = engine::evaluateEase(engine::Ease::InOutSine, static_cast<float>(stop / s.duration));
    const wheel::Snap snap = wheel::snapAt(s.from + (s.to - s.from) * eased);
    const double prizeAt = at + stop + stepSeconds(snap.duration);
    const wheel::Prize prize = wheel::prizeOf(wheelSlots_[static_cast<size_t>(snap.winningIndex)], 1);
    const double payAt = prizeAt + stepSeconds(WHEEL_PAY_DELAY);
    if (prize.kind == wheel::PrizeKind::Diamonds) {
        diamonds_ += prize.diamonds;
        wheelRenew(payAt);
        return;
    }
    freeAt_ = payAt;
    if (collect({prize.currency, prize.eventName}, payAt)) afterCard_ = [this](double gone) { wheelRenew(gone); };
    else wheelRenew(payAt);
}

// Filled again after a prize; once Ready, a spin for a video or close.
void SimPlayer::wheelRenew(double at) {
    wheelSlots_ = wheel::fillSlots(engine_.open(), boardRng_);
    const double ready = at + stepSeconds(WHEEL_READY) + 0.1;
    if (wheelAdSpins_ < MAX_AD_SPINS && watches()) {
        ++wheelAdSpins_;
        act(SimAction::Kind::SpinAd, ready);
        engine_.countVideo();
        ++days_.videos[static_cast<size_t>(day_)];
        wheelSpin(ready + model_.videoSeconds);
        return;
    }
    act(SimAction::Kind::CloseWheel, ready);
    freeAt_ = ready + POPUP_CLOSE;
}

// --- the three-day mission ------------------------------------------------------------------

std::optional<double> SimPlayer::missionDue(double t) {
    if (!model_.mission || missionLooked_ || missionDone_ || !missionStart_) return std::nullopt;
    return t;
}

void SimPlayer::playMission(double t) {
    missionLooked_ = true;
    const int day = missionDay(t);
    if (mission::allComplete(missionProgress_)) {
        act(SimAction::Kind::OpenMission, t);
        act(SimAction::Kind::Withdraw, t + POPUP_OPEN);
        missionDone_ = true;
        freeAt_ = t + POPUP_OPEN + POPUP_CLOSE;
        collect({Vantor::Currency::PayPal, "FixTaskPP"}, t + POPUP_OPEN);
        return;
    }
    const auto restore = mission::dayToRestore(missionProgress_, day);
    if (!restore || !watches()) return;
    // The not-finished button, the dialog's Yes, its video: the mission clock goes back so that
    // the unfinished day is today again.
    act(SimAction::Kind::OpenMission, t);
    act(SimAction::Kind::Restore, t + POPUP_OPEN);
    // The restore's video is the ad manager's own: the engine does not count it.
    const double watched = t + 2 * POPUP_OPEN + model_.videoSeconds;
    ++days_.otherVideos;
    missionStart_ = secondsAt(watched) - static_cast<int64_t>(*restore) * mission::DAY_SECONDS;
    act(SimAction::Kind::CloseMission, watched + POPUP_OPEN);
    freeAt_ = watched + POPUP_OPEN + POPUP_CLOSE;
}

// --- the gift boxes ------------------------------------------------------------------------

std::optional<double> SimPlayer::giftBoxDue(double t) {
    if (!model_.giftBoxes || !engine_.open()) return std::nullopt;
    gift::Cycle c = giftCycle_;
    const double now = runSecondsAt(t);
    gift::advance(c, now, nullptr);
    double opens = 0;
    switch (c.phase) {
        case gift::Phase::Closed: opens = c.since + gift::CLOSED_SECONDS; break;
        case gift::Phase::Open: opens = c.since; break;
        case gift::Phase::Switching: opens = c.since + gift::SWITCH_SECONDS + gift::CLOSED_SECONDS; break;
        case gift::Phase::Off:
        case gift::Phase::Paying: return std::nullopt;
    }
    // Taken as soon as it opens and the player is free, while it still has a while to stay.
    for (;;) {
        const double at = std::max(now, opens + model_.reactSeconds);
        if (at < opens + gift::OPEN_SECONDS - BOX_MARGIN) return t + (at - now);
        opens += gift::OPEN_SECONDS + gift::SWITCH_SECONDS + gift::CLOSED_SECONDS;
    }
}

void SimPlayer::playGiftBox(double t) {
    const double now = runSecondsAt(t);
    gift::advance(giftCycle_, now, nullptr);
    act(SimAction::Kind::TapGiftBox, t);
    const gift::Tap tap = gift::tap(giftCycle_, engine_.open(), now);
    missionStep(Vantor::MissionType::OpenChest, 1, t);
    freeAt_ = t;
    if (!tap.pays) return;
    const int serial = tap.serial;
    auto paid = [this, serial](double when) { gift::paid(giftCycle_, serial, runSecondsAt(when), nullptr); };
    if (collect({tap.currency, tap.eventName}, t)) afterCard_ = paid;
    else paid(t);
}

// --- the number strip ----------------------------------------------------------------------

std::optional<double> SimPlayer::stripDue(double t) {
    if (strip_.used || !strip_.take) return std::nullopt;
    const double at = std::max(t, strip_.shown + model_.reactSeconds);
    if (at >= strip_.until - STRIP_MARGIN) return std::nullopt;
    return at;
}

void SimPlayer::playStrip(double t) {
    strip_.used = true;
    act(SimAction::Kind::TapStrip, t);
    const double watched = t + model_.videoSeconds;
    engine_.countVideo();
    ++days_.videos[static_cast<size_t>(day_)];
    ++tallies_[NumberRewardUIDirector::EVENT_NAME].videosWatched;
    freeAt_ = watched;
    collect({Vantor::Currency::PayPal, NumberRewardUIDirector::EVENT_NAME}, watched);
}

}  // namespace economy
