/*
 * Decides whether a cash-out item can be redeemed by testing its price and conditions against a
 * set of counters. The rules live once in two templates. The public overloads only choose where
 * the counters come from: the facade or a given achievement manager.
 */
#include "reward_engine/RdmItem.h"

#include "reward_engine/RdmAchievementManager.h"
#include "reward_engine/RdmApi.h"

namespace {

// The engine object's counters as the facade reads them (0 while there is none).
struct FacadeCounters {
    double GetCash(const std::string& currency) const { return RdmApi::GetCash(currency); }
    int GetActiveDay() const { return RdmApi::GetDayActive(); }
    int GetLevel() const { return RdmApi::GetLevel(); }
    int GetShowAdNumber() const { return RdmApi::GetShowAdNumber(); }
};

template <class Counters>
int nowValue(const RdmItemCondition& c, const Counters& counters) {
    if (c.name == "active_day") return counters.GetActiveDay();
    if (c.name == "cp_level") return counters.GetLevel();
    if (c.name == "show_ad_number") return counters.GetShowAdNumber();
    // An unlisted name counts as 0, so a condition on it with value 1 is never reached, while one
    // with value 0 is.
    return 0;
}

template <class Counters>
bool canBuy(const RdmItem& item, const Counters& counters) {
    // A balance equal to the price passes.
    if (counters.GetCash(item.currency) < item.value) return false;
    for (const auto& c : item.conditions)
        if (nowValue(c, counters) < c.value) return false;
    return true;
}

}  // namespace

int RdmItemCondition::GetNowValue() const { return nowValue(*this, FacadeCounters{}); }

int RdmItemCondition::GetNowValue(const RdmAchievementManager& counters) const { return nowValue(*this, counters); }

bool RdmItem::CanBuy() const { return canBuy(*this, FacadeCounters{}); }

bool RdmItem::CanBuy(const RdmAchievementManager& counters) const { return canBuy(*this, counters); }
