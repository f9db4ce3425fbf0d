/*
 * Works out the buttons, texts and progress bar of the card reward popup from plain values,
 * without touching any screen or store.
 */
#include "cashout/CardRewardRules.h"

#include <algorithm>
#include <cmath>

#include "app/Format.h"

namespace cashout {

CardRewardLook cardRewardLook(PickCondition condition) {
    switch (condition) {
        case PickCondition::ad: return {true, "COLLECT", true};
        case PickCondition::doubleRule: return {true, "COLLECT X2", true};
        case PickCondition::direct:
        case PickCondition::nopop: break;
    }
    return {false, "", false};
}

std::string formatCardAmount(double amount) { return app::formatString("+{0:#,##0.#0}<size=26>USD</size>", amount); }

std::optional<CardProgress> cardProgress(std::optional<double> value, int status, double balance) {
    // The balance test is negated so that a NaN balance gives no progress either. The value must
    // be above 0 because it divides below.
    if (!value || !std::isfinite(*value) || *value <= 0 || status != ITEM_STATUS_REDEEM || !(balance < *value))
        return std::nullopt;
    const double c = balance, v = *value;
    CardProgress p;
    // A balance of 1.2 towards 10 gives 0.12; a negative balance is held at 0.
    p.slider = static_cast<float>(std::clamp(c / v, 0.0, 1.0));
    p.textProgress = app::formatString("${0:#,##0.#0} / ${1:#,##0.#0}", c, v);
    p.textAmountLeft =
        app::formatString("Collect another <color=#FFD026>${0:#,##0.#0}</color> to exchange for gift cards!", v - c);
    return p;
}

}  // namespace cashout
