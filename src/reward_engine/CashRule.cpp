/*
 * Parses the comma-separated tier entries of a cash rule and picks the tier that fits a currency's
 * current balance. The constructor fills the tier list; GetNextValueLimit then takes a judge value
 * from the subclass, lets PickParam choose a tier and returns its range together with the rule's
 * kind. The subclasses differ in the balance they judge by: the whole one or its random part.
 */
#include "reward_engine/CashRule.h"

#include <limits>

#include "reward_engine/RdmAchievementManager.h"
#include "reward_engine/RdmBase.h"

const char* CashRuleManagerTypeName(CashRuleManagerType t) {
    switch (t) {
        case CashRuleManagerType::Unknow: return "Unknow";
        case CashRuleManagerType::CostTotalCashRule: return "CostTotalCashRule";
        case CashRuleManagerType::RandCostTotalCashRule: return "RandCostTotalCashRule";
    }
    return "Unknow";
}

namespace {

// Empty parts are kept, so positions stay fixed: "5,,9" gives three parts, the middle one empty.
// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> splitComma(std::string_view s) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t comma = s.find(',', start);
        parts.push_back(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

}  // namespace

BaseCostTotalCashRule::BaseCostTotalCashRule(std::string currency_, const CashRule& cashRule,
                                             const RdmAchievementManager& achievements)
    : currency(std::move(currency_)), achievements_(achievements) {
    // A bad entry drops its own tier and the rest still load, so the list may end up empty. Parts
    // after the third are ignored.
    for (const auto& entry : cashRule.rules) {
        auto parts = splitComma(entry);
        if (parts.size() < 3) {
            RdmBase::LogAlways("parse the cash rule with exception:fewer than three parts " + entry);
            continue;
        }
        auto minAmount = RdmBase::ParseDouble(parts[0]);
        auto randMin = RdmBase::ParseDouble(parts[1]);
        auto randMax = RdmBase::ParseDouble(parts[2]);
        if (!minAmount || !randMin || !randMax) {
            RdmBase::LogAlways("parse the cash rule with exception:not a number " + entry);
            continue;
        }
        param.push_back({*minAmount, *randMin, *randMax});
    }
}

std::string BaseCostTotalCashRule::ToString() const {
    std::string s = std::string(CashRuleManagerTypeName(GetCashRuleManagerType())) + " " + currency;
    for (const auto& p : param)
        s += " " + RdmBase::DoubleToString(p.minAmount) + "[" + RdmBase::DoubleToString(p.randMin) + "," +
             RdmBase::DoubleToString(p.randMax) + "]";
    return s;
}

// With minimums 0, 10 and 50, a value of 10 passes tier 0 because 10 > 10 is false, and stops at
// tier 1 because 50 > 10. The first tier's own minimum is not compared, so a value below it still
// gets that tier. The scan relies on the configuration listing the minimums in ascending order.
size_t BaseCostTotalCashRule::PickParam(const std::vector<CostTotalParam>& tiers, double nowValue) {
    const size_t n = tiers.size();
    for (size_t i = 0; i < n; ++i) {
        double next = i + 1 < n ? tiers[i + 1].minAmount : std::numeric_limits<double>::max();
        if (next > nowValue) return i;
    }
    return n - 1;
}

ValueLimit BaseCostTotalCashRule::GetNextValueLimit() const {
    double nowValue = GetJudgeValue();
    const CostTotalParam& tier = param[PickParam(param, nowValue)];
    if (RdmBase::LogEnabled())
        RdmBase::Log(std::string("pick ") + CashRuleManagerTypeName(GetCashRuleManagerType()) +
                     " params amount:" + RdmBase::DoubleToString(tier.minAmount) + "[" +
                     RdmBase::DoubleToString(tier.randMin) + "," + RdmBase::DoubleToString(tier.randMax) + "]");
    // The kind travels with the range because FixedCoinRule decides by it whether the upper bound
    // applies.
    return {GetCashRuleManagerType(), tier.randMin, tier.randMax};
}

double CostTotalCashRule::GetJudgeValue() const {
    double v = achievements_.GetCash(currency);
    if (RdmBase::LogEnabled()) RdmBase::Log("getting judge value total:" + RdmBase::DoubleToString(v));
    return v;
}

double RandCostTotalCashRule::GetJudgeValue() const {
    double v = achievements_.GetRandCash(currency);
    if (RdmBase::LogEnabled()) RdmBase::Log("getting judge value only rand:" + RdmBase::DoubleToString(v));
    return v;
}
