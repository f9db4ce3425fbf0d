#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "reward_engine/RdmConfig.h"

// What the card reward popup shows, as plain functions of the award and the balance.
namespace cashout {

struct CardRewardLook {
    bool videoButton = false;   // collect with a video (ad, doubleRule) or plainly (direct, nopop)
    std::string_view caption;   // of the video button
    bool closeButton = false;   // a close button, shown CLOSE_DELAY s after opening
};
CardRewardLook cardRewardLook(PickCondition condition);

struct CardRewardTiming {
    static constexpr float OPEN_SOUND = 0.3f;
    static constexpr float COUNT_DELAY = 0.5f;
    static constexpr float COUNT_DURATION = 1.f;
    static constexpr float CLOSE_DELAY = 3.f;
    static constexpr float CLOSE_FADE = 0.5f;
    static constexpr float PROGRESS_DELAY = 0.5f;
    static constexpr float PROGRESS_FADE = 0.3f;
};

inline constexpr const char* CARD_AMOUNT_START = "+0<size=26> USD</size>";
std::string formatCardAmount(double amount);  // "+{0:#,##0.#0}<size=26>USD</size>"

// The way to the currency's first cash-out item, shown while that item exists, has not been
// ordered (its stored stage is Redeem, 0) and the balance is still below its value.
struct CardProgress {
    float slider = 0;              // balance / value
    std::string textProgress;      // "$1.20 / $10.00"
    std::string textAmountLeft;    // "Collect another ... to exchange for gift cards!"
};
inline constexpr int ITEM_STATUS_REDEEM = 0;
std::optional<CardProgress> cardProgress(std::optional<double> firstItemValue, int firstItemStatus, double balance);

}  // namespace cashout
