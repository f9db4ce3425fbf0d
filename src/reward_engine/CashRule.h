#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "reward_engine/RdmConfig.h"

class RdmAchievementManager;

enum class CashRuleManagerType { Unknow = 0, CostTotalCashRule = 1, RandCostTotalCashRule = 2 };
const char* CashRuleManagerTypeName(CashRuleManagerType t);

// The range for the next award and the kind of rule that produced it.
struct ValueLimit {
    CashRuleManagerType cashRuleManagerType = CashRuleManagerType::Unknow;
    double minLimit = 0;
    double maxLimit = 0;
};

// One tier: from a judge value of minAmount on, awards lie in [randMin, randMax).
struct CostTotalParam {
    double minAmount = 0;
    double randMin = 0;
    double randMax = 0;
};

class CashRuleManager {
public:
    virtual ~CashRuleManager() = default;
    // Computed afresh from the current balance on every call. Only valid when HasTiers().
    virtual ValueLimit GetNextValueLimit() const = 0;
    virtual bool HasTiers() const = 0;
};

// Tiers keyed by how much the player holds: the judge value picks the tier.
class BaseCostTotalCashRule : public CashRuleManager {
public:
    // Entries with fewer than three parts or a part that is not a number are skipped (logged).
    BaseCostTotalCashRule(std::string currency, const CashRule& cashRule, const RdmAchievementManager& achievements);

    std::string currency;
    std::vector<CostTotalParam> param;  // configuration order, not sorted

    virtual std::string ToString() const;
    ValueLimit GetNextValueLimit() const override;
    bool HasTiers() const override { return !param.empty(); }
    virtual CashRuleManagerType GetCashRuleManagerType() const = 0;
    virtual double GetJudgeValue() const = 0;

    // The first tier whose successor starts above nowValue (the last tier has no successor);
    // the last tier when none does (nowValue not a number). tiers must not be empty.
    static size_t PickParam(const std::vector<CostTotalParam>& tiers, double nowValue);

protected:
    const RdmAchievementManager& achievements_;
};

// "cost_total": judged by the whole balance.
class CostTotalCashRule : public BaseCostTotalCashRule {
public:
    using BaseCostTotalCashRule::BaseCostTotalCashRule;
    CashRuleManagerType GetCashRuleManagerType() const override { return CashRuleManagerType::CostTotalCashRule; }
    double GetJudgeValue() const override;
};

// "rand_cost_total": judged by the part of the balance earned through random awards.
class RandCostTotalCashRule : public BaseCostTotalCashRule {
public:
    using BaseCostTotalCashRule::BaseCostTotalCashRule;
    CashRuleManagerType GetCashRuleManagerType() const override { return CashRuleManagerType::RandCostTotalCashRule; }
    double GetJudgeValue() const override;
};
