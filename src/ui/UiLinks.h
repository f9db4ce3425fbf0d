#pragma once
#include <functional>

#include "platform/engine/Math.h"

// What the interface needs from parts that live elsewhere (the board, the diamond balance, the
// ad manager). Each part fills its entries at start-up; an empty entry falls back to the
// behaviour written beside it, so the interface works before those parts exist.
namespace ui {

struct UiLinks {
    // This game's score. Empty: the board's, or the score the HUD last showed.
    std::function<int()> boardScore;
    // The animation speed factor. Empty: the board's, or 1.
    std::function<float()> durationMultiply;
    // Adds (or with a negative amount takes) diamonds and stores them. Empty:
    // DiamondHelper::update.
    std::function<void(int amount)> addDiamonds;
    // The validated rewarded video: onSuccess after it paid out, onFailed otherwise. Empty:
    // the "no ads" toast and onFailed.
    std::function<void(std::function<void()> onSuccess, std::function<void()> onFailed)> showRewardedVideoValidated;
    // The diamond fly-in from a world position into the diamond counter. Empty: the fly-in of
    // the counter on screen (UIDirectorDiamond), or onComplete at once when none is.
    std::function<void(engine::Vec2 from, int amount, std::function<void()> onComplete)> showDiamondCollectingFx;
    // Run when the PayPal cash-out popup opened from the HUD closes.
    std::function<void()> checkToIntroduce24hAM;
    // Whether the 24-hour event button may show when the reward gate is open, and its press.
    std::function<bool()> is24hEventVisible;
    std::function<void()> onClick24hEvent;
};

UiLinks& links();

// The entries with their fallbacks applied.
int currentScore();
float currentDurationMultiply();
void addDiamonds(int amount);
void showRewardedVideoValidated(std::function<void()> onSuccess, std::function<void()> onFailed);
void showDiamondCollectingFx(engine::Vec2 from, int amount, std::function<void()> onComplete);

}  // namespace ui
