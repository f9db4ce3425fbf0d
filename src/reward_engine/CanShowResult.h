#pragma once
#include <cmath>
#include <string>
#include <utility>

#include "reward_engine/CoinRule.h"
#include "reward_engine/RdmConfig.h"

// The engine's answer to a collect question. Callers look at canShow first: a refusal
// carries pickCondition direct and value 0.
struct CanShowResult {
    std::string currency;  // "" on a refusal
    bool isFloat = false;
    bool canShow = false;
    std::string reason;  // "" when accepted
    PickCondition pickCondition = PickCondition::direct;
    CoinRuleType coinRuleType = CoinRuleType::Unknow;
    double value = 0;  // rounded down to whole units when !isFloat

    static CanShowResult Success(std::string currency, bool isFloat, PickCondition pc, CoinRuleType type, double value) {
        CanShowResult r;
        r.currency = std::move(currency);
        r.isFloat = isFloat;
        r.canShow = true;
        r.pickCondition = pc;
        r.coinRuleType = type;
        r.value = isFloat ? value : std::floor(value);
        return r;
    }
    static CanShowResult Fail(std::string reason) {
        CanShowResult r;
        r.reason = std::move(reason);
        return r;
    }
};
