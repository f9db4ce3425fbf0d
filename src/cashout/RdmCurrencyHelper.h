#pragma once
#include <functional>
#include <string>

#include "app/Currency.h"
#include "platform/engine/Math.h"

// The game's side of the two cash balances. The balances live in the reward engine and are
// read from it on every access. Every cash award of the game goes through the collect flow
// (showCollectWithEvent): the engine decides whether, how and how much; the flow credits
// through RdmApi::CollectCash only, shows the card reward popup, and animates the counter on
// screen. The counters never change a balance, they only display it.
class RdmCurrencyHelper {
public:
    static constexpr int COLLECT_FX_ICONS = 15;

    static double cashPP();
    static double cashAM();
    static double cash(Vantor::Currency currency);  // 0 for a currency that is not cash

    // The collect flow for eventName (the engine's rules are keyed by it). onComplete may be
    // absent; when given it runs exactly once when the flow has ended, whatever the outcome:
    // refused, nothing to award, collected, closed without the video, or the popup taken away.
    // Nothing happens (but onComplete) while no board exists or its reward gate is closed.
    static void showCollectWithEvent(Vantor::Currency currency, const std::string& eventName,
                                     std::function<void()> onComplete = nullptr);

    // The fly-in on the currency's counter on screen for an amount already credited; the
    // other currency's counters are brought up to date. The burst starts at the origin of the
    // interface layer holding the counter, not at iconPos. No counter on screen: skipped.
    static void showCollectFx(Vantor::Currency currency, engine::Vec2 iconPos, double value);
    // The plain count-up, dispatched the same way.
    static void showCollectNonFx(Vantor::Currency currency, double value);
    // Every counter of the currency shows the current balance.
    static void refreshCounters(Vantor::Currency currency);
};
