#pragma once
#include <string>

namespace economy {

// How a simulated player plays: a few knobs an operator may turn, and the fixed habits behind
// them (see the README's economy simulator section).
//
// A day has `sessionsPerDay` sessions, each a launch of the game (the engine opens anew, so its
// throttle counters start afresh; an unfinished game is played on). Session i starts at a
// random time in the i-th equal slot of 08:00-23:00 and lasts `sessionMinutes` x a factor
// uniform in [0.5, 1.5]; the player quits at the first quiet moment after that.
//
// Taps: the player taps a cash tile as soon as one is on the board; otherwise a tap that merges
// when there is one (uniformly among them), except that a share `missShare` of those taps goes
// to any tile instead (a slip, which may cost a life); otherwise, with `boosters`, Rearrange,
// Hammer or NumberUp while any is owned (one of each to start with; spent ones are bought again
// with diamonds when the player has enough); otherwise any tile, which costs a life. With
// `boosters`, a share `boosterShare` of the turns without a cash tile spends a booster even
// though a merging tap exists. Taps come
// `tapsPerMinute` a minute on average (each gap 0.5 to 1.5 times the mean), never before the
// board is ready plus a moment to look at it.
//
// Videos: every offered rewarded video (the card reward's COLLECT, the X2 of a double award,
// the flying gift, the number strip, the game-over double) is watched with chance
// `watchShare`, each decision on its own. A declined offer is closed as soon as its close
// button shows; a card without a video is collected.
struct PlayerModel {
    int sessionsPerDay = 3;
    double sessionMinutes = 8;
    double tapsPerMinute = 15;
    double watchShare = 0.5;
    double missShare = 0.05;
    bool boosters = true;
    double boosterShare = 0.02;
    // The meta rewards, each played when the build has its rules: the daily sign-in and the
    // online-time steps, the wheel's free spin, the gift boxes, the three-day mission.
    bool dailyReward = true;
    bool wheel = true;
    bool giftBoxes = true;
    bool mission = true;

    // Habits.
    double lookSeconds = 0.6;     // from a ready board to the next tap, at least
    double reactSeconds = 1.5;    // to answer a popup, take a gift or open a meta reward
    double videoSeconds = 30;     // one rewarded video
    double interstitialSeconds = 5;

    // "" when every knob is in range, else what is wrong.
    std::string check() const;
};

}  // namespace economy
