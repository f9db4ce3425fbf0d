#pragma once
#include "reward_engine/CashRule.h"

namespace engine {
class Random;
}

enum class CoinRuleType { Rand = 0, Fixed = 1, Unknow = 2 };
const char* CoinRuleTypeName(CoinRuleType t);

// Turns a tier's range into one amount; a value <= 0 means no award.
class CoinRule {
public:
    virtual ~CoinRule() = default;
    virtual double GetValue(const ValueLimit& valueLimit, engine::Random& random) const = 0;
    virtual CoinRuleType GetCoinRuleType() const = 0;
};

// Uniform in [minLimit, maxLimit), unrounded.
class RandCoinRule : public CoinRule {
public:
    double GetValue(const ValueLimit& valueLimit, engine::Random& random) const override;
    CoinRuleType GetCoinRuleType() const override { return CoinRuleType::Rand; }
};

// A fixed amount: always under "rand_cost_total"; under "cost_total" only while it stays
// below the current tier's upper bound.
class FixedCoinRule : public CoinRule {
public:
    explicit FixedCoinRule(double value) : fixedValue(value) {}
    double fixedValue;
    double GetValue(const ValueLimit& valueLimit, engine::Random& random) const override;
    CoinRuleType GetCoinRuleType() const override { return CoinRuleType::Fixed; }
};
