#pragma once
#include <functional>

#include "app/Currency.h"

// Where the cash features open the cash-out screens. The balance counters' buttons, the HUD's
// 24-hour button, the free PayPal card's chain and the automatic Amazon check call these; the
// 24-hour rules decide what opens.
namespace CashOutRouting {

// A balance counter's button: while the currency's 24-hour redeem is open, its confirmation
// (account stored and either the balance reaching the first item's price or the window over,
// on the server clock when known) or its redeem popup; otherwise the cash-out list (PayPal's
// runs the Amazon introduction check when it closes).
void onClickButtonCashOut(Vantor::Currency currency);
// After the free PayPal card's tutorial: the PayPal cash-out list, then (when it closes) the
// 24-hour menu tutorial. onDone runs once when that chain has ended (may be absent).
void showCashOutAfterFreeCard(std::function<void()> onDone);

// The HUD's 24-hour button: PayPal's 24-hour redeem as above but on the local clock only, or
// the PayPal cash-out list.
void onClick24hEvent();
// The HUD's 24-hour button shows while the reward gate is open and PayPal's 24-hour redeem has
// not disappeared; with the gate open a redeem that had not started becomes open (Redeem).
bool setup24hEvent(bool isEnabled);
// Sets the HUD's 24-hour button up again (after the 24-hour redeem disappeared).
void refreshButton24hEvent();

}  // namespace CashOutRouting

// The board-side triggers of the 24-hour redeem.
class CashOut24hTriggers {
public:
    // 0.5 s after a board starts, once per run: an introduced Amazon redeem that is open is
    // routed as by its counter.
    static void checkToOpen24hAM();
    // When the PayPal cash-out list closes: the one-time Amazon introduction, once it is allowed
    // (an order request, or a 24-hour cash-out that reached its login stage).
    static void checkToIntroduce24hAM();
    // When the list opened by the free PayPal card closes: with PayPal cash, the one-time
    // 24-hour menu tutorial, then the PayPal redeem popup. onDone runs once at the end.
    static void checkToshowTutorial24hMenu(std::function<void()> onDone = nullptr);
};
