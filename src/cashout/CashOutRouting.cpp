#include "cashout/CashOutRouting.h"

#include "platform/Log.h"

namespace CashOutRouting {

// The cash-out screens are not built yet: nothing opens.
void onClickButtonCashOut(Vantor::Currency currency) {
    platform::log::info(std::string("cash-out not available yet for ") + std::string(Vantor::enumName(currency)));
}

void showCashOutAfterFreeCard(std::function<void()> onDone) {
    if (onDone) onDone();
}

}  // namespace CashOutRouting
