#include "reward_engine/RdmItem.h"

#include "reward_engine/RdmApi.h"

int RdmItemCondition::GetNowValue() const {
    if (name == "active_day") return RdmApi::GetDayActive();
    if (name == "cp_level") return RdmApi::GetLevel();
    if (name == "show_ad_number") return RdmApi::GetShowAdNumber();
    return 0;
}

bool RdmItem::CanBuy() const {
    if (RdmApi::GetCash(currency) < value) return false;
    for (const auto& c : conditions)
        if (!c.IsReach()) return false;
    return true;
}
