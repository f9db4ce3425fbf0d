/*
 * Answers whether a reward pop may be shown for a currency and an event. The outer manager finds
 * the currency, the inner one asks its cash rule for the next value limit, and the event's pop
 * manager decides with that limit. A refusal at one step returns at once with its reason, so the
 * later steps do not run.
 */
#include "reward_engine/RdmPopManager.h"

#include "reward_engine/ConfigParser.h"
#include "reward_engine/RdmBase.h"

CurrencyPopManager::CurrencyPopManager(const CurrencyConfig& cc, const RdmAchievementManager& achievements)
    : currencyConfig(cc) {
    cashRuleManager = ConfigParser::ParseCashRule(cc.currency, cc.cashRule, achievements);
    // A bad rule is only logged here; the object is still built, and CanShow does the refusing.
    if (!cashRuleManager)
        RdmBase::LogAlways("currency " + cc.currency + " has no known cash rule: " + cc.cashRule.name);
    else if (!cashRuleManager->HasTiers())
        RdmBase::LogAlways("currency " + cc.currency + " has no valid cash rule tier");
    for (const auto& rule : cc.popRules) {
        auto manager = ConfigParser::ParsePopRule(rule);
        // A rule that yields no manager is skipped, so its event is later answered as not found
        // unless another rule covers it.
        if (!manager) continue;
        std::string name = manager->GetEventName();
        eventPopManagers[name] = std::move(manager);  // a later rule for the same event wins
    }
}

CanShowResult CurrencyPopManager::CanShow(const std::string& eventName, PopContext& ctx) {
    if (!cashRuleManager || !cashRuleManager->HasTiers())
        return CanShowResult::Fail("no usable cash rule for " + currencyConfig.currency);
    ValueLimit limit = cashRuleManager->GetNextValueLimit();
    return EventCanShow(eventName, limit, ctx);
}

CanShowResult CurrencyPopManager::EventCanShow(const std::string& eventName, const ValueLimit& valueLimit,
                                               PopContext& ctx) {
    auto it = eventPopManagers.find(eventName);
    if (it == eventPopManagers.end()) return CanShowResult::Fail("not found this event pop manager");
    // This call also counts, so asking twice is not the same as asking once.
    return it->second->CanShowAndCount(currencyConfig.currency, currencyConfig.isFloat, valueLimit, ctx);
}

RdmPopManager::RdmPopManager(const RdmConfig& config, const RdmAchievementManager& achievements) {
    for (const auto& cc : config.currencyMap) {
        RdmBase::Log("add CurrencyPopManager " + cc.currency);
        popManagers.emplace_back(cc.currency, std::make_unique<CurrencyPopManager>(cc, achievements));
    }
}

CurrencyPopManager* RdmPopManager::Find(const std::string& currency) {
    for (auto& [name, m] : popManagers)
        if (name == currency) return m.get();
    return nullptr;
}

CanShowResult RdmPopManager::CanShow(const std::string& currency, const std::string& eventName, PopContext& ctx) {
    auto* m = Find(currency);
    if (!m) return CanShowResult::Fail("not find this currency " + currency);
    return m->CanShow(eventName, ctx);
}
