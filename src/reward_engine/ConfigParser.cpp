/*
 * Maps the rule names in the configuration to concrete cash, coin and throttle objects.
 * ParsePopRule settles the throttle kind first, then its parameter, then calls ParseCoinRule, and
 * hands the finished coin rule over to the throttle that will own it. A null result tells the
 * caller to do without that rule.
 */
#include "reward_engine/ConfigParser.h"

#include "reward_engine/RdmBase.h"

std::unique_ptr<BaseCostTotalCashRule> ConfigParser::ParseCashRule(const std::string& currency, const CashRule& cashRule,
                                                                   const RdmAchievementManager& achievements) {
    if (cashRule.name == "cost_total") return std::make_unique<CostTotalCashRule>(currency, cashRule, achievements);
    if (cashRule.name == "rand_cost_total")
        return std::make_unique<RandCostTotalCashRule>(currency, cashRule, achievements);
    return nullptr;
}

std::unique_ptr<CoinRule> ConfigParser::ParseCoinRule(const PopRule& popRule) {
    // Any other name, known or not, yields the random rule, and coinNum is then not read.
    if (popRule.coinRuleName != "fixed_coin") return std::make_unique<RandCoinRule>();
    auto v = RdmBase::ParseDouble(popRule.coinNum);
    if (!v) return nullptr;
    return std::make_unique<FixedCoinRule>(*v);
}

std::unique_ptr<EventPopManager> ConfigParser::ParsePopRule(const PopRule& popRule) {
    enum class Kind { Rate, Interval, CoolDown } kind;
    // The kind is decided before param is parsed, so a rule of unknown kind is dropped here
    // whatever its other fields hold.
    if (popRule.name == "event_with_interval") kind = Kind::Interval;
    else if (popRule.name == "event_with_cooldown") kind = Kind::CoolDown;
    else if (popRule.name == "event_with_rate") kind = Kind::Rate;
    else {
        RdmBase::Log("ignore pop rule of unknown kind " + popRule.name + " for " + popRule.eventName);
        return nullptr;
    }
    auto param = RdmBase::ParseInt32(popRule.param);
    // Zero is valid for each kind: a rate of 0 refuses every call, while an interval of 0 refuses
    // none.
    if (!param || *param < 0) {
        RdmBase::LogAlways("skip pop rule " + popRule.name + " for " + popRule.eventName +
                           ": param is not a whole number >= 0: " + popRule.param);
        return nullptr;
    }
    auto coin = ParseCoinRule(popRule);
    if (!coin) {
        RdmBase::LogAlways("skip pop rule " + popRule.name + " for " + popRule.eventName +
                           ": coin_num is not a number: " + popRule.coinNum);
        return nullptr;
    }
    switch (kind) {
        case Kind::Rate: return std::make_unique<EventWithRate>(popRule, std::move(coin), *param);
        case Kind::Interval: return std::make_unique<EventWithInterval>(popRule, std::move(coin), *param);
        case Kind::CoolDown: return std::make_unique<EventWithCoolDown>(popRule, std::move(coin), *param);
    }
    return nullptr;
}
