#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reward_engine/CanShowResult.h"
#include "reward_engine/CashRule.h"
#include "reward_engine/EventPopManager.h"
#include "reward_engine/RdmConfig.h"

class RdmAchievementManager;

// The pop rules of one currency, by event name, with the currency's cash rule.
class CurrencyPopManager {
public:
    CurrencyPopManager(const CurrencyConfig& cc, const RdmAchievementManager& achievements);

    CurrencyConfig currencyConfig;
    std::map<std::string, std::unique_ptr<EventPopManager>, std::less<>> eventPopManagers;
    std::unique_ptr<CashRuleManager> cashRuleManager;  // nullptr for an unknown rule name

    // Refused before any throttle counts when the cash rule is unknown or has no valid tier.
    CanShowResult CanShow(const std::string& eventName, PopContext& ctx);
    CanShowResult EventCanShow(const std::string& eventName, const ValueLimit& valueLimit, PopContext& ctx);
};

// Built from the configuration when the engine opens; its counters live for the run.
class RdmPopManager {
public:
    RdmPopManager(const RdmConfig& config, const RdmAchievementManager& achievements);

    std::vector<std::pair<std::string, std::unique_ptr<CurrencyPopManager>>> popManagers;  // configuration order

    CurrencyPopManager* Find(const std::string& currency);
    CanShowResult CanShow(const std::string& currency, const std::string& eventName, PopContext& ctx);
};
