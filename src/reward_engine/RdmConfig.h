#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reward_engine/RdmItem.h"

// How an award is offered (see RdmPopManager).
enum class PickCondition { ad = 0, direct = 1, doubleRule = 2, nopop = 3 };
const char* PickConditionName(PickCondition p);
// "ad", "direct", "double", "nopop"; any other text reads as ad.
PickCondition PickConditionFromText(std::string_view s);

// One throttle of an event, as configured. Numbers stay texts until the pop manager is built.
struct PopRule {
    std::string name;  // "event_with_rate", "event_with_interval", "event_with_cooldown"
    PickCondition pickCondition = PickCondition::ad;
    std::string param;
    std::string eventName;
    std::string coinRuleName;  // "fixed_coin"; anything else is random
    std::string coinNum;
};

// A currency's tier list: each entry "minAmount,randMin,randMax".
struct CashRule {
    std::string name;  // "cost_total", "rand_cost_total"
    std::vector<std::string> rules;
};

struct CurrencyConfig {
    std::string currency;
    bool isFloat = false;  // false: awards are whole units
    std::vector<RdmItem> items;
    std::vector<PopRule> popRules;
    CashRule cashRule;
};

// The reward server's configuration document, parsed strictly: a missing member, a member of
// the wrong type, a number text that does not parse (or is not finite), or a currency name
// outside [A-Za-z0-9_]+ rejects the whole document.
class RdmConfig {
public:
    bool isSuccess = false;
    std::string returnType = "pass";
    // By currency name, in the order of first appearance; a later entry of the same name
    // replaces the earlier one in place.
    std::vector<CurrencyConfig> currencyMap;

    const CurrencyConfig* Find(std::string_view currency) const;
    CurrencyConfig* Find(std::string_view currency);
    // The list belongs to the configuration; nullptr when the currency is not configured.
    std::vector<RdmItem>* GetAllItems(std::string_view currency);
    std::vector<std::string> GetAllCurrency() const;
    std::string ToString() const;  // diagnostic summary

    static std::optional<RdmConfig> Parse(std::string_view jsonStr);
};
