/*
 * Turns the reward server's JSON text into an RdmConfig and answers lookups by currency name.
 * Parse reads the document from the top down: each currency goes through parseCurrency, which
 * hands its items and pop rules to parseItem and parsePopRule. A path text, "where", grows with
 * each level so that an error names the exact spot. The checking helpers throw BadDocument at the
 * first fault and Parse turns that into nullopt, so a caller gets a complete configuration or
 * none.
 */
#include "reward_engine/RdmConfig.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "reward_engine/RdmBase.h"

using nlohmann::json;

// These names are not all texts that PickConditionFromText accepts: doubleRule prints as
// "doubleRule" but is read from "double", so feeding the printed name back gives ad.
const char* PickConditionName(PickCondition p) {
    switch (p) {
        case PickCondition::ad: return "ad";
        case PickCondition::direct: return "direct";
        case PickCondition::doubleRule: return "doubleRule";
        case PickCondition::nopop: return "nopop";
    }
    // Reached only by a value outside the enumerators, such as one cast from an int.
    return "ad";
}

// The match is exact and case-sensitive, so "Direct" reads as ad. An unknown text does not reject
// the document.
PickCondition PickConditionFromText(std::string_view s) {
    if (s == "direct") return PickCondition::direct;
    if (s == "double") return PickCondition::doubleRule;
    if (s == "nopop") return PickCondition::nopop;
    return PickCondition::ad;
}

// The pointer aims into currencyMap: adding or removing entries can leave it dangling, so use it
// before the vector changes.
const CurrencyConfig* RdmConfig::Find(std::string_view currency) const {
    for (const auto& c : currencyMap)
        if (c.currency == currency) return &c;
    return nullptr;
}

CurrencyConfig* RdmConfig::Find(std::string_view currency) {
    for (auto& c : currencyMap)
        if (c.currency == currency) return &c;
    return nullptr;
}

std::vector<RdmItem>* RdmConfig::GetAllItems(std::string_view currency) {
    auto* c = Find(currency);
    return c ? &c->items : nullptr;
}

std::vector<std::string> RdmConfig::GetAllCurrency() const {
    std::vector<std::string> names;
    names.reserve(currencyMap.size());
    for (const auto& c : currencyMap) names.push_back(c.currency);
    return names;
}

// Lists counts, not contents: items, pop rules and tiers appear only as sizes, which keeps the log
// line short for a large document.
std::string RdmConfig::ToString() const {
    std::string s = std::string("isSuccess=") + (isSuccess ? "true" : "false") + " returnType=" + returnType;
    for (const auto& c : currencyMap) {
        s += " [" + c.currency + " isFloat=" + (c.isFloat ? "1" : "0") + " items=" + std::to_string(c.items.size()) +
             " popRules=" + std::to_string(c.popRules.size()) + " cashRule=" + c.cashRule.name + " tiers=" +
             std::to_string(c.cashRule.rules.size()) + "]";
    }
    return s;
}

namespace {

// Carries the path and the fault as its message. It stays inside this file, because Parse catches
// it through std::exception.
struct BadDocument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The returned reference points into the parsed tree, which Parse keeps alive in its local root
// while the helpers run. A member holding JSON null counts as present here and is turned down by
// the callers' type checks instead.
const json& member(const json& obj, const char* name, const std::string& where) {
    auto it = obj.find(name);
    if (it == obj.end()) throw BadDocument(where + "." + name + " is missing");
    return *it;
}

const json& objectMember(const json& obj, const char* name, const std::string& where) {
    const json& v = member(obj, name, where);
    if (!v.is_object()) throw BadDocument(where + "." + name + " is not an object");
    return v;
}

const json& arrayMember(const json& obj, const char* name, const std::string& where) {
    const json& v = member(obj, name, where);
    if (!v.is_array()) throw BadDocument(where + "." + name + " is not an array");
    return v;
}

// Accepts JSON strings only: a bare number such as 5 rejects the document where "5" passes.
std::string textMember(const json& obj, const char* name, const std::string& where) {
    const json& v = member(obj, name, where);
    if (!v.is_string()) throw BadDocument(where + "." + name + " is not a text");
    return v.get<std::string>();
}

// The default stands in only for an absent member. One that is present with another type, null
// included, still rejects the document.
std::string optionalText(const json& obj, const char* name, const std::string& where, const char* def) {
    auto it = obj.find(name);
    if (it == obj.end()) return def;
    if (!it->is_string()) throw BadDocument(where + "." + name + " is not a text");
    return it->get<std::string>();
}

// Run on array elements before their members are read, so that a stray number or text is reported
// as "is not an object" and not as a missing member.
const json& element(const json& v, const std::string& where) {
    if (!v.is_object()) throw BadDocument(where + " is not an object");
    return v;
}

// The item takes its currency from the enclosing entry, not from its own JSON.
RdmItem parseItem(const json& j, const std::string& currency, const std::string& where) {
    element(j, where);
    RdmItem item;
    item.currency = currency;
    item.name = textMember(j, "item_name", where);
    std::string value = textMember(j, "value", where);
    auto v = RdmBase::ParseDouble(value);
    // Zero passes, so "0" is a valid value while "-1" rejects the document.
    if (!v || *v < 0) throw BadDocument(where + ".value is not an amount: " + value);
    item.value = *v;
    const json& conds = arrayMember(j, "item_conditions", where);
    for (size_t i = 0; i < conds.size(); ++i) {
        // Extends the path by the index, giving for example
        // "data.mulit_currency[0].item_configs[2].item_conditions[1]" in front of the faulty
        // member's name.
        std::string w = where + ".item_conditions[" + std::to_string(i) + "]";
        const json& c = element(conds[i], w);
        RdmItemCondition cond;
        cond.name = textMember(c, "name", w);
        std::string param = textMember(c, "param", w);
        auto p = RdmBase::ParseInt32(param);
        if (!p) throw BadDocument(w + ".param is not a 32-bit integer: " + param);
        cond.value = *p;
        // The operator is stored as text without a check, so an unknown one does not reject the
        // document.
        cond.op = textMember(c, "op", w);
        item.conditions.push_back(std::move(cond));
    }
    return item;
}

PopRule parsePopRule(const json& j, const std::string& where) {
    element(j, where);
    PopRule r;
    r.name = textMember(j, "name", where);
    r.pickCondition = PickConditionFromText(textMember(j, "pick_condition", where));
    r.param = textMember(j, "param", where);
    // These three may be absent and are then empty texts; name, pick_condition and param above are
    // required.
    r.eventName = optionalText(j, "event", where, "");
    r.coinRuleName = optionalText(j, "coin_rule_name", where, "");
    r.coinNum = optionalText(j, "coin_num", where, "");
    return r;
}

CurrencyConfig parseCurrency(const json& j, const std::string& where) {
    element(j, where);
    CurrencyConfig cc;
    cc.currency = textMember(j, "currency", where);
    if (!RdmBase::IsValidCurrencyName(cc.currency)) throw BadDocument(where + ".currency is not a valid name");
    // Only the text "1" gives a float currency. "0", "true" or any other text means whole units,
    // and a JSON boolean rejects the document.
    cc.isFloat = textMember(j, "is_float", where) == "1";
    const json& items = arrayMember(j, "item_configs", where);
    for (size_t i = 0; i < items.size(); ++i)
        cc.items.push_back(parseItem(items[i], cc.currency, where + ".item_configs[" + std::to_string(i) + "]"));
    const json& rules = arrayMember(j, "pop_rules", where);
    for (size_t i = 0; i < rules.size(); ++i)
        cc.popRules.push_back(parsePopRule(rules[i], where + ".pop_rules[" + std::to_string(i) + "]"));
    const json& cash = objectMember(j, "cash_rule", where);
    std::string cw = where + ".cash_rule";
    cc.cashRule.name = textMember(cash, "name", cw);
    const json& params = arrayMember(cash, "params", cw);
    for (size_t i = 0; i < params.size(); ++i) {
        std::string w = cw + ".params[" + std::to_string(i) + "]";
        // Each params entry is an object holding one tier as a single text. The text is kept whole
        // and its numbers are not checked here.
        cc.cashRule.rules.push_back(textMember(element(params[i], w), "param", w));
    }
    return cc;
}

}  // namespace

std::optional<RdmConfig> RdmConfig::Parse(std::string_view jsonStr) {
    if (RdmBase::LogEnabled()) RdmBase::Log("ready to parse " + std::string(jsonStr));
    // With exceptions switched off, malformed text yields a discarded value, which is not an
    // object. The one is_object test below therefore catches both broken JSON and valid JSON of
    // another shape, such as "[]".
    json root = json::parse(jsonStr.begin(), jsonStr.end(), nullptr, false);
    if (!root.is_object()) {
        if (RdmBase::LogEnabled()) RdmBase::Log("rdm:parse json error " + std::string(jsonStr));
        return std::nullopt;
    }
    try {
        RdmConfig config;
        const json& ok = member(root, "isSuccess", "root");
        if (!ok.is_boolean()) throw BadDocument("root.isSuccess is not a boolean");
        config.isSuccess = ok.get<bool>();
        // A refusal by the server is still a parsed document: the caller gets a configuration with
        // isSuccess false and no currencies, not nullopt. Data is not read, so it may be absent.
        if (!config.isSuccess) {
            RdmBase::Log("rdm:get config but isSuccess is false");
            return config;
        }
        const json& data = objectMember(root, "data", "root");
        config.returnType = optionalText(data, "returnType", "data", "pass");
        const json& currencies = arrayMember(data, "mulit_currency", "data");
        for (size_t i = 0; i < currencies.size(); ++i) {
            CurrencyConfig cc = parseCurrency(currencies[i], "data.mulit_currency[" + std::to_string(i) + "]");
            // With entries A, B, A the result is A, B, where A holds the third entry's content.
            // The pointer from Find is used at once, before a push_back could move the entries.
            if (auto* existing = config.Find(cc.currency)) *existing = std::move(cc);
            else config.currencyMap.push_back(std::move(cc));
        }
        if (RdmBase::LogEnabled()) RdmBase::Log("rdm:get api correct and parse finish " + config.ToString());
        return config;
    } catch (const std::exception& e) {
        // The document itself is not logged here: it may be long; its fault is named instead.
        RdmBase::LogAlways(std::string("parse json error: ") + e.what());
        return std::nullopt;
    }
}
