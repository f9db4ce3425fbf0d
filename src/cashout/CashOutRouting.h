#pragma once
#include <functional>

#include "app/Currency.h"

// Where the cash features open the cash-out screens. The balance counters' buttons and the
// free PayPal card's chain call these; the cash-out screens decide what opens.
namespace CashOutRouting {

// A balance counter's button: the currency's cash-out list or its 24-hour redeem.
void onClickButtonCashOut(Vantor::Currency currency);
// After the free PayPal card's tutorial: the PayPal cash-out list, then (when it closes) the
// 24-hour menu tutorial. onDone runs once when that chain has ended (may be absent).
void showCashOutAfterFreeCard(std::function<void()> onDone);

}  // namespace CashOutRouting
