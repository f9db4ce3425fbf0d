#pragma once
#include <string_view>

#include "app/RdmTypes.h"

// Boosters of the board; a booster's storage key embeds the member's name (booster_NumberUp).
enum class BoosterType { None = 0, NumberUp = 1, Rearrange = 2, Hammer = 3 };

constexpr std::string_view enumName(BoosterType t) {
    switch (t) {
        case BoosterType::None: return "None";
        case BoosterType::NumberUp: return "NumberUp";
        case BoosterType::Rearrange: return "Rearrange";
        case BoosterType::Hammer: return "Hammer";
    }
    return "";
}

// The game's event types. Small values, copied to each listener.

// A full-screen ad is about to show (Show) or has finished (Hide).
struct AdActionEvent {
    enum class AdAction { Show = 0, Hide = 1 };
    AdAction adAction = AdAction::Show;

    static AdActionEvent e;  // shared instance written by trigger
    static void trigger(AdAction adAction);
};

constexpr std::string_view enumName(AdActionEvent::AdAction a) {
    return a == AdActionEvent::AdAction::Show ? "Show" : a == AdActionEvent::AdAction::Hide ? "Hide" : "";
}

// A booster inventory changed.
struct BoosterChangedEvent {
    BoosterType boosterType = BoosterType::None;

    static BoosterChangedEvent e;
    static void trigger(BoosterType boosterType);
};

// The highest tile number of the game rose to `number`.
struct NumberReachedEvent {
    int number = 0;

    static NumberReachedEvent e;
    static void trigger(int number);
};

// A daily sign-in or online reward was claimed.
struct DailyRewardOnClaimEvent {};

// The reward gate (RdmHelper::isRdmEnabled) changed value.
struct RdmStatusChangedEvent {};

// A redeem account was accepted for this cash-out item (not owned by the event).
struct RedeemEmailSuccessEvent {
    RdmItem* rdmItem = nullptr;
    RedeemEmailSuccessEvent() = default;
    explicit RedeemEmailSuccessEvent(RdmItem* item) : rdmItem(item) {}
};

// The stored sound-effect volume should be re-applied.
struct UpdateAudioVolumeEvent {};
