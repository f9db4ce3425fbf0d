#pragma once
#include <memory>
#include <string>

#include "reward_engine/CashRule.h"
#include "reward_engine/CoinRule.h"
#include "reward_engine/EventPopManager.h"
#include "reward_engine/RdmConfig.h"

class RdmAchievementManager;

// Builds the rule objects from the configuration model, once per currency and pop rule when
// the engine opens.
class ConfigParser {
public:
    // nullptr for an unknown name. The rule reads the balances from `achievements`.
    static std::unique_ptr<BaseCostTotalCashRule> ParseCashRule(const std::string& currency, const CashRule& cashRule,
                                                                const RdmAchievementManager& achievements);
    // FixedCoinRule for "fixed_coin", RandCoinRule otherwise; nullptr when a fixed amount is
    // not a finite number.
    static std::unique_ptr<CoinRule> ParseCoinRule(const PopRule& popRule);
    // nullptr for an unknown kind, and (logged) for a parameter that is not a 32-bit integer
    // >= 0 or a fixed amount that is not a number: the rule is skipped, the engine opens.
    static std::unique_ptr<EventPopManager> ParsePopRule(const PopRule& popRule);
};
