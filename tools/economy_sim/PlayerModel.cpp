/*
 * Tests a player model's knobs one after another and returns the text for the first one out of
 * range, or an empty string when they pass.
 */
#include "PlayerModel.h"

#include <cmath>

namespace economy {

std::string PlayerModel::check() const {
    // NaN compares false with both bounds, so the range tests alone would let it through;
    // sessionsPerDay is an int and needs no such test.
    auto bad = [](double v) { return !std::isfinite(v); };
    if (sessionsPerDay < 0 || sessionsPerDay > 24) return "sessions per day must lie in 0..24";
    if (bad(sessionMinutes) || sessionMinutes <= 0 || sessionMinutes > 90) return "session minutes must lie in (0, 90]";
    if (bad(tapsPerMinute) || tapsPerMinute <= 0 || tapsPerMinute > 120) return "taps per minute must lie in (0, 120]";
    if (bad(watchShare) || watchShare < 0 || watchShare > 1) return "the watch share must lie in 0..1";
    if (bad(boosterShare) || boosterShare < 0 || boosterShare > 1) return "the booster share must lie in 0..1";
    if (bad(missShare) || missShare < 0 || missShare > 1) return "the miss share must lie in 0..1";
    if (bad(videoSeconds) || videoSeconds < 0 || videoSeconds > 600) return "video seconds must lie in 0..600";
    return "";
}

}  // namespace economy
