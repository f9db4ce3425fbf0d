#include "cashout/CashCounterRules.h"

#include <algorithm>
#include <cmath>

#include "app/Format.h"
#include "app/VUtils.h"

namespace cashout {

std::string formatCashCounter(std::string_view prefix, double value, int64_t threshold) {
    if (!std::isfinite(value)) value = 0;
    if (value < static_cast<double>(threshold)) return app::formatString("{0}{1:#,##0.#0}", prefix, value);
    // Past any int64 the text would be nonsense; a balance never gets there.
    const double capped = std::min(value, 9.0e18);
    return app::formatString("{0}{1}", prefix,
                             Vantor::VUtils::shortenCurrencyAmount(static_cast<int64_t>(capped), "#,##0.##"));
}

}  // namespace cashout
