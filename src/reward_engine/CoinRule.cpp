/*
 * Turns the range chosen by a cash rule into one amount, drawn from the range or fixed in advance.
 */
#include "reward_engine/CoinRule.h"

#include "platform/engine/Random.h"

const char* CoinRuleTypeName(CoinRuleType t) {
    switch (t) {
        case CoinRuleType::Rand: return "Rand";
        case CoinRuleType::Fixed: return "Fixed";
        case CoinRuleType::Unknow: return "Unknow";
    }
    return "Unknow";
}

double RandCoinRule::GetValue(const ValueLimit& valueLimit, engine::Random& random) const {
    double u = random.value01();
    // With limits 2 and 6, a draw of 0.25 gives 2 + 0.25 * 4 = 3.
    return valueLimit.minLimit + u * (valueLimit.maxLimit - valueLimit.minLimit);
}

double FixedCoinRule::GetValue(const ValueLimit& valueLimit, engine::Random&) const {
    switch (valueLimit.cashRuleManagerType) {
        case CashRuleManagerType::RandCostTotalCashRule: return fixedValue;
        // With an upper bound of 5, a fixed 4 is returned and a fixed 5 gives -1; minLimit plays
        // no part.
        case CashRuleManagerType::CostTotalCashRule: return fixedValue < valueLimit.maxLimit ? fixedValue : -1;
        case CashRuleManagerType::Unknow: return -1;
    }
    return -1;
}
