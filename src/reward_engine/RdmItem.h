#pragma once
#include <string>
#include <vector>

class RdmAchievementManager;

// A requirement of a cash-out item: the counter `name` (a store name such as
// "show_ad_number") must have reached `value`.
struct RdmItemCondition {
    std::string name;
    int value = 0;
    std::string textId;  // set by the game for its labels, never by the configuration
    std::string op;      // carried from the configuration; IsReach always compares with >=

    int GetNowValue() const;
    // The same counter read from the given counters instead of the engine object's.
    int GetNowValue(const RdmAchievementManager& counters) const;
    bool IsReach() const { return GetNowValue() >= value; }
};

// A cash-out item of the configuration: redeeming it costs `value` of `currency`.
struct RdmItem {
    std::string currency;
    std::string name;
    double value = 0;
    std::vector<RdmItemCondition> conditions;

    // The balance covers the price and every condition is reached.
    bool CanBuy() const;
    // The same test over the given counters (a player's store other than the engine object's).
    bool CanBuy(const RdmAchievementManager& counters) const;
};
