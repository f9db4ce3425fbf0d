/*
 * Checks the text of a cash configuration without running the game and turns each doubt into an
 * error or a warning tied to a JSON path. The linter parses the text, walks down from the root to
 * the currency entries and their items, pop rules and tiers, and appends to one shared report as
 * it goes. Within an entry the single fields come first; only values that survive them feed the
 * cross-checks on events, tier order, fixed amounts and reachable prices. The finished report can
 * then be printed as text, written as JSON or reduced to an exit code.
 */
#include "ConfigLint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "reward_engine/CashRule.h"
#include "reward_engine/RdmBase.h"

using nlohmann::json;

namespace economy {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Each row ties an event to the one currency it pays; event ownership, unanswered
// events and reachable prices are all judged against it.
const std::vector<GameEvent>& gameEvents() {
    static const std::vector<GameEvent> events = {
        {"MergePP", "PayPal"},  {"ComboPP", "PayPal"}, {"ComboAM", "Amazon"},   {"LevelPP", "PayPal"},
        {"LevelAM", "Amazon"},  {"FreePP", "PayPal"},  {"FreeAM", "Amazon"},    {"FlyAM", "Amazon"},
        {"SignPP", "PayPal"},   {"OnlineAM", "Amazon"}, {"FixTaskPP", "PayPal"}, {"WheelPP", "PayPal"},
        {"WheelAM", "Amazon"},  {"CountPP", "PayPal"}, {"CountAM", "Amazon"},   {"ProgressPP", "PayPal"},
    };
    return events;
}

bool LintReport::hasErrors() const {
    return std::any_of(findings.begin(), findings.end(),
                       [](const LintFinding& f) { return f.severity == LintFinding::Severity::Error; });
}

bool LintReport::hasWarnings() const {
    return std::any_of(findings.begin(), findings.end(),
                       [](const LintFinding& f) { return f.severity == LintFinding::Severity::Warning; });
}

// Errors outrank warnings: one error among ten warnings gives 2, warnings alone give 1, and an
// empty report gives 0.
int LintReport::exitCode() const { return hasErrors() ? 2 : hasWarnings() ? 1 : 0; }

std::string LintReport::toText() const {
    std::ostringstream o;
    size_t errors = 0;
    for (const auto& f : findings) {
        const bool e = f.severity == LintFinding::Severity::Error;
        // The bool adds 1 for an error and 0 for a warning, so the warnings need no counter of
        // their own: 3 findings with 1 error end as "1 error(s), 2 warning(s)".
        errors += e;
        // Both labels are padded to eight characters so that the paths line up.
        o << (e ? "error   " : "warning ") << f.path << ": " << f.message << "\n";
    }
    if (findings.empty()) o << "clean: no findings\n";
    else o << errors << " error(s), " << findings.size() - errors << " warning(s)\n";
    return o.str();
}

nlohmann::ordered_json LintReport::toJson() const {
    // Starting from an explicit array makes a report without findings come out as [] instead of
    // null, and the ordered type keeps the keys in the order written here.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& f : findings)
        list.push_back({{"severity", f.severity == LintFinding::Severity::Error ? "error" : "warning"},
                        {"path", f.path},
                        {"message", f.message}});
    return {{"exitCode", exitCode()}, {"findings", std::move(list)}};
}

namespace {

std::string fmt(double v) { return RdmBase::DoubleToString(v); }

// Looks for an exact, case-sensitive match; nullptr means that the game raises no such event.
// Callers use the result both as a currency name and as a plain yes or no.
const char* gameCurrencyOf(std::string_view event) {
    for (const auto& e : gameEvents())
        if (event == e.name) return e.currency;
    return nullptr;
}

// A pop rule as the engine would build it, or the reason it would not.
struct RuleInfo {
    std::string path;
    std::string event;
    bool usable = false;  // the engine builds a manager for it
    // Set for fixed_coin rules only; fixedValue carries meaning only while this is true and the
    // rule is usable.
    bool fixed = false;
    double fixedValue = 0;
};

// The path travels with the parsed numbers so that checks made after parsing can still point at
// the tier concerned.
struct TierInfo {
    std::string path;
    CostTotalParam p;
};

// Keeps only a reference to the report, so the report must outlive the linter. Nothing else is
// stored between calls; lists of items, rules and tiers are locals of the currency being checked.
class Linter {
public:
    explicit Linter(LintReport& r) : report_(r) {}

    void run(std::string_view text) {
        // With exceptions turned off, a syntax error yields a discarded value, which has to be
        // tested before anything is looked up in it.
        json root = json::parse(text.begin(), text.end(), nullptr, false);
        if (root.is_discarded()) {
            // Name the place: the parser's own message has the byte offset.
            try {
                // Parsing the same text again with exceptions on serves only to obtain the
                // parser's message; valid input is parsed once.
                json discard = json::parse(text.begin(), text.end());
                (void)discard;
            } catch (const json::parse_error& e) {
                return error("$", std::string("not JSON: ") + e.what());
            }
            return error("$", "not JSON");
        }
        if (!root.is_object()) return error("$", "the document is not an object");
        const json* ok = member(root, "isSuccess", "$", json::value_t::boolean);
        if (!ok) return;
        // A closed configuration ends the check here with a single warning, so the exit code is 1
        // and the data below is not looked at.
        if (!ok->get<bool>()) return warning("$.isSuccess", "false: the configuration closes the cash features");
        const json* data = member(root, "data", "$", json::value_t::object);
        if (!data) return;
        // An optional field: absence is fine, and a wrong type is reported without stopping the
        // rest of the check.
        if (auto it = data->find("returnType"); it != data->end() && !it->is_string())
            error("$.data.returnType", "is not a text");
        const json* list = member(*data, "mulit_currency", "$.data", json::value_t::array);
        if (!list) return;

        std::map<std::string, std::string> seen;  // currency -> path of its entry
        for (size_t i = 0; i < list->size(); ++i) {
            const std::string path = "$.data.mulit_currency[" + std::to_string(i) + "]";
            const json& c = (*list)[i];
            if (!c.is_object()) {
                error(path, "is not an object");
                continue;
            }
            std::string name = currency(c, path);
            // An entry without a usable name has had its error reported already. It is not
            // recorded, so it cannot replace another entry, nor does it count as the PayPal or
            // Amazon entry looked for below.
            if (name.empty()) continue;
            if (auto prev = seen.find(name); prev != seen.end())
                warning(prev->second, "replaced by " + path + " of the same currency: never used");
            // The later entry takes over the name. With the same currency at 0, 1 and 2, entry 0
            // is reported as replaced by 1, and entry 1 as replaced by 2.
            seen[name] = path;
        }
        for (const char* game : {"PayPal", "Amazon"})
            if (!seen.count(game))
                warning("$.data.mulit_currency", std::string("no entry for ") + game + ": its cash features pay nothing");
    }

private:
    void error(const std::string& path, const std::string& msg) {
        report_.findings.push_back({LintFinding::Severity::Error, path, msg});
    }
    void warning(const std::string& path, const std::string& msg) {
        report_.findings.push_back({LintFinding::Severity::Warning, path, msg});
    }

    static const char* typeName(json::value_t t) {
        switch (t) {
            case json::value_t::object: return "an object";
            case json::value_t::array: return "an array";
            case json::value_t::string: return "a text";
            case json::value_t::boolean: return "a boolean";
            default: return "a value of the right type";
        }
    }

    // The member, or nullptr after an error; the engine rejects the document for either fault.
    const json* member(const json& obj, const char* name, const std::string& where, json::value_t type) {
        // Callers make sure that obj is an object first; on any other type find() gives end(), and
        // the field would be reported as missing.
        auto it = obj.find(name);
        const std::string path = where + "." + name;
        if (it == obj.end()) {
            error(path, "is missing");
            return nullptr;
        }
        // The types must match exactly, with no conversion: the text "true" or the number 1 is not
        // accepted as a boolean.
        if (it->type() != type) {
            error(path, std::string("is not ") + typeName(type));
            return nullptr;
        }
        // Points into the parsed document, so it is valid only while the root held by run()
        // exists.
        return &*it;
    }

    // An empty optional means that the error has been reported, so callers just skip what depends
    // on the value and add no second finding.
    std::optional<std::string> text(const json& obj, const char* name, const std::string& where) {
        const json* v = member(obj, name, where, json::value_t::string);
        return v ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
    }

    // Unlike text(), absence is allowed and gives an empty string; an empty optional is left for a
    // value of the wrong type.
    std::optional<std::string> optionalText(const json& obj, const char* name, const std::string& where) {
        auto it = obj.find(name);
        if (it == obj.end()) return std::string();
        if (!it->is_string()) {
            error(where + "." + name, "is not a text");
            return std::nullopt;
        }
        return it->get<std::string>();
    }

    // Lints one currency entry; answers its name ("" when it has none).
    std::string currency(const json& c, const std::string& path) {
        auto name = text(c, "currency", path);
        if (name && !RdmBase::IsValidCurrencyName(*name)) {
            error(path + ".currency", "\"" + *name + "\" is not a currency name (letters, digits and '_')");
            // Dropping the name does not stop the checks of the entry's own fields. It only
            // switches off those that need a currency, further down.
            name.reset();
        }
        if (name && *name != "PayPal" && *name != "Amazon")
            warning(path + ".currency", "the game never uses the currency \"" + *name + "\"");
        // floatKnown tells a real "0" from a field that could not be read. Without it the rounding
        // of awards is unknown, and reach() is not run.
        bool isFloat = false, floatKnown = false;
        if (auto f = text(c, "is_float", path)) {
            isFloat = *f == "1";
            floatKnown = true;
            if (*f != "0" && *f != "1") warning(path + ".is_float", "\"" + *f + "\" reads as 0: amounts are whole units");
        }
        std::vector<std::pair<std::string, double>> items;  // path, price
        if (const json* list = member(c, "item_configs", path, json::value_t::array))
            for (size_t i = 0; i < list->size(); ++i) item((*list)[i], path + ".item_configs[" + std::to_string(i) + "]", items);
        std::vector<RuleInfo> rules;
        if (const json* list = member(c, "pop_rules", path, json::value_t::array))
            for (size_t i = 0; i < list->size(); ++i)
                if (auto r = popRule((*list)[i], path + ".pop_rules[" + std::to_string(i) + "]", name.value_or("")))
                    rules.push_back(std::move(*r));
        std::optional<std::string> ruleName;
        std::vector<TierInfo> tiers;
        if (const json* cash = member(c, "cash_rule", path, json::value_t::object)) {
            const std::string cw = path + ".cash_rule";
            ruleName = text(*cash, "name", cw);
            if (ruleName && *ruleName != "cost_total" && *ruleName != "rand_cost_total") {
                error(cw + ".name", "unknown cash rule \"" + *ruleName + "\": the currency can never pay");
                // An unknown rule is treated like a missing one, since the checks on fixed amounts
                // and prices depend on which of the two known rules applies.
                ruleName.reset();
            }
            if (const json* params = member(*cash, "params", cw, json::value_t::array)) {
                for (size_t i = 0; i < params->size(); ++i) {
                    const std::string w = cw + ".params[" + std::to_string(i) + "]";
                    if (!(*params)[i].is_object()) {
                        error(w, "is not an object");
                        continue;
                    }
                    if (auto t = text((*params)[i], "param", w)) tier(*t, w + ".param", tiers);
                }
                // Also fires for an empty list, and in addition to the errors of the single tiers
                // when none of them could be read.
                if (tiers.empty())
                    error(cw + ".params", "no usable tier: the currency can never pay");
            }
        }
        if (!name) return "";
        // Runs even when the cash rule is broken, as it needs only the name and the pop rules.
        // With no readable pop rules, each event of this currency is reported as unanswered.
        events(*name, path, rules);
        // tierOrder() reads the first tier unconditionally, so this test for an empty list must
        // stay ahead of it.
        if (ruleName && !tiers.empty()) {
            tierOrder(tiers);
            fixedCoins(*ruleName, tiers, rules);
            if (floatKnown) reach(*ruleName, isFloat, tiers, rules, items);
        }
        return *name;
    }

    void item(const json& j, const std::string& path, std::vector<std::pair<std::string, double>>& items) {
        if (!j.is_object()) return error(path, "is not an object");
        (void)text(j, "item_name", path);
        if (auto v = text(j, "value", path)) {
            auto d = RdmBase::ParseDouble(*v);
            if (!d || *d < 0) error(path + ".value", "\"" + *v + "\" is not an amount");
            else if (*d == 0) warning(path + ".value", "a price of 0: the item costs nothing");
            else items.emplace_back(path + ".value", *d);
        }
        const json* conds = member(j, "item_conditions", path, json::value_t::array);
        if (!conds) return;
        for (size_t i = 0; i < conds->size(); ++i) {
            const std::string w = path + ".item_conditions[" + std::to_string(i) + "]";
            const json& c = (*conds)[i];
            if (!c.is_object()) {
                error(w, "is not an object");
                continue;
            }
            auto n = text(c, "name", w);
            auto p = text(c, "param", w);
            (void)text(c, "op", w);
            std::optional<int> value;
            // The assignment inside the test keeps the parsed number for the cp_level check below;
            // a param that does not parse leaves value empty, and that check is skipped.
            if (p && !(value = RdmBase::ParseInt32(*p))) error(w + ".param", "\"" + *p + "\" is not a 32-bit integer");
            if (!n) continue;
            if (*n != "show_ad_number" && *n != "active_day" && *n != "cp_level")
                warning(w + ".name", "unknown counter \"" + *n + "\": it reads 0, so the condition holds only for 0");
            else if (*n == "cp_level" && value && *value > 0)
                warning(w + ".name", "the game never sets cp_level: this condition is never met");
        }
    }

    std::optional<RuleInfo> popRule(const json& j, const std::string& path, const std::string& currency) {
        if (!j.is_object()) {
            error(path, "is not an object");
            return std::nullopt;
        }
        // All six texts are read before the return below, so one run reports every field of the
        // wrong type instead of the first alone.
        auto name = text(j, "name", path);
        auto pick = text(j, "pick_condition", path);
        auto param = text(j, "param", path);
        auto event = optionalText(j, "event", path);
        auto coinName = optionalText(j, "coin_rule_name", path);
        auto coinNum = optionalText(j, "coin_num", path);
        if (!name || !pick || !param || !event || !coinName || !coinNum) return std::nullopt;

        RuleInfo r;
        r.path = path;
        r.event = *event;
        r.usable = true;
        // An error, yet the rule stays usable, because the engine still builds it under another
        // pick condition.
        if (*pick != "ad" && *pick != "direct" && *pick != "double" && *pick != "nopop")
            error(path + ".pick_condition", "unknown pick condition \"" + *pick + "\" (ad, direct, double, nopop); the engine reads it as ad");
        // The name decides how param is judged: 250 is above the useful range for a rate but
        // raises nothing for an interval or a cool-down.
        const bool rate = *name == "event_with_rate", interval = *name == "event_with_interval",
                   cooldown = *name == "event_with_cooldown";
        if (!rate && !interval && !cooldown) {
            error(path + ".name", "unknown rule \"" + *name + "\": the engine ignores it");
            r.usable = false;
        }
        auto p = RdmBase::ParseInt32(*param);
        // The first branch takes missing and negative numbers, so those after it can read the
        // value without another test.
        if (!p || *p < 0) {
            error(path + ".param", "\"" + *param + "\" is not a whole number >= 0: the engine skips the rule");
            r.usable = false;
        } else if (rate && *p > 100) {
            warning(path + ".param", "a rate of " + *param + " is the same as 100");
        } else if (rate && *p == 0) {
            warning(path + ".param", "a rate of 0 never passes: the rule never pays");
        } else if ((interval || cooldown) && *p < 1) {
            warning(path + ".param", std::string(interval ? "an interval" : "a cool-down") + " below 1 throttles nothing");
        }
        if (*coinName == "fixed_coin") {
            r.fixed = true;
            auto v = RdmBase::ParseDouble(*coinNum);
            if (!v) {
                error(path + ".coin_num", "\"" + *coinNum + "\" is not a number: the engine skips the rule");
                r.usable = false;
            } else {
                r.fixedValue = *v;
                // Stays usable even though it pays nothing, so in events() it still takes the
                // place of an earlier rule for the same event.
                if (*v <= 0) warning(path + ".coin_num", "a fixed amount of " + *coinNum + " never pays");
            }
        } else if (*coinName != "rand_coin" && !coinName->empty()) {
            warning(path + ".coin_rule_name", "unknown coin rule \"" + *coinName + "\" reads as rand_coin");
        }
        if (event->empty()) warning(path + ".event", "the rule answers no event");
        else if (const char* c = gameCurrencyOf(*event); !c)
            warning(path + ".event", "the game never raises \"" + *event + "\"");
        else if (!currency.empty() && currency != c)
            warning(path + ".event", "the game raises \"" + *event + "\" for " + c + ", never for " + currency);
        // Unusable rules are returned as well; the later checks filter on the flag.
        return r;
    }

    void tier(const std::string& t, const std::string& path, std::vector<TierInfo>& tiers) {
        std::vector<std::string> parts;
        std::string cur;
        for (char ch : t) {
            // exchange() hands over the finished part and empties cur for the next one.
            if (ch == ',') parts.push_back(std::exchange(cur, {}));
            else cur += ch;
        }
        // The last part has no comma after it and must be added by hand: "10,1,5" gives "10" and
        // "1" in the loop and "5" here.
        parts.push_back(cur);
        std::optional<double> v[3];
        // Fewer than three parts fail, while parts beyond the third are ignored: "10,1,5,9" reads
        // as 10, 1, 5.
        bool ok = parts.size() >= 3;
        for (int i = 0; ok && i < 3; ++i) ok = (v[i] = RdmBase::ParseDouble(parts[static_cast<size_t>(i)])).has_value();
        if (!ok) return error(path, "\"" + t + "\" is not minAmount,randMin,randMax: the engine skips the tier");
        TierInfo ti{path, {*v[0], *v[1], *v[2]}};
        if (ti.p.randMin > ti.p.randMax) warning(path, "randMin is above randMax");
        if (std::max(ti.p.randMin, ti.p.randMax) <= 0) warning(path, "the tier's range pays nothing");
        // A tier that drew warnings is kept, since only tiers that cannot be read are skipped.
        tiers.push_back(ti);
    }

    void tierOrder(const std::vector<TierInfo>& tiers) {
        if (tiers.front().p.minAmount > 0)
            warning(tiers.front().path, "gap: the first tier starts at " + fmt(tiers.front().p.minAmount) +
                                            ", so balances below it use this tier anyway");
        // Compares each tier with its direct predecessor among the readable ones. Starts of 0, 50,
        // 20 flag the third as below 50; starts of 0, 50, 50 flag it as an overlap.
        for (size_t i = 1; i < tiers.size(); ++i) {
            const double prev = tiers[i - 1].p.minAmount, cur = tiers[i].p.minAmount;
            if (cur < prev)
                warning(tiers[i].path, "tiers out of order: starts at " + fmt(cur) + ", below the tier before (" + fmt(prev) +
                                           "); the engine picks the first tier whose successor starts above the balance");
            else if (cur == prev)
                warning(tiers[i].path, "overlaps " + tiers[i - 1].path + ": both start at " + fmt(cur));
        }
    }

    void events(const std::string& currency, const std::string& path, const std::vector<RuleInfo>& rules) {
        // Holds pointers into rules, which is not changed while this runs.
        std::map<std::string, const RuleInfo*> last;
        for (const auto& r : rules) {
            // A rule that the engine does not build cannot shadow another, nor does it count as an
            // answer to its event.
            if (!r.usable || r.event.empty()) continue;
            if (auto prev = last.find(r.event); prev != last.end())
                warning(prev->second->path, "shadowed by " + r.path + " for the same event: never used");
            // The last usable rule for an event wins, so the warning goes to the earlier one.
            last[r.event] = &r;
        }
        for (const auto& e : gameEvents())
            if (currency == e.currency && !last.count(e.name))
                warning(path + ".pop_rules", std::string("no rule answers \"") + e.name + "\", which the game raises");
    }

    void fixedCoins(const std::string& ruleName, const std::vector<TierInfo>& tiers, const std::vector<RuleInfo>& rules) {
        if (ruleName != "cost_total") return;
        // Starting at minus infinity lets any randMax replace it, negative ones included.
        double top = -std::numeric_limits<double>::infinity();
        for (const auto& t : tiers) top = std::max(top, t.p.randMax);
        // The amount must be strictly below some randMax. With maxima of 3 and 5, a fixed 5 is
        // reported and a fixed 4 is not. Amounts of zero or less are left out because popRule()
        // has warned about them.
        for (const auto& r : rules)
            if (r.usable && r.fixed && r.fixedValue > 0 && r.fixedValue >= top)
                warning(r.path + ".coin_num", "a fixed " + fmt(r.fixedValue) + " under cost_total needs a tier whose randMax is above it (the highest is " +
                                                  fmt(top) + "): it never pays");
    }

    // Can the balance grow to each item's price? Greedy with the largest award at every step;
    // awards stop where the tier that applies (chosen as the engine does) pays nothing.
    void reach(const std::string& ruleName, bool isFloat, const std::vector<TierInfo>& tiers,
               const std::vector<RuleInfo>& rules, const std::vector<std::pair<std::string, double>>& items) {
        if (items.empty()) return;
        double target = 0;
        // The simulation can stop at the highest price, since every cheaper item is then within
        // reach too.
        for (const auto& [path, price] : items) target = std::max(target, price);
        std::vector<CostTotalParam> params;
        for (const auto& t : tiers) params.push_back(t.p);
        const bool randTotal = ruleName == "rand_cost_total";
        // For whole units a maximum of 5 gives 4, and 5.2 gives 5. Fractional currencies use the
        // maximum itself as the bound.
        auto whole = [&](double v) { return isFloat ? v : std::ceil(v) - 1; };  // largest whole amount below v
        bool anyRule = false;
        for (const auto& r : rules) {
            // A rule counts only if the game raises its event; otherwise it can add nothing to the
            // balance.
            if (!r.usable || !gameCurrencyOf(r.event)) continue;
            anyRule = true;
            // Under rand_cost_total fixed awards always pay and do not move the tier.
            if (randTotal && r.fixed && (isFloat ? r.fixedValue : std::floor(r.fixedValue)) > 0) return;
        }
        double balance = 0;
        if (anyRule) {
            // With whole units, tiers (0,1,5) and (20,0,0), no fixed rules and a price of 30, the
            // balance grows by 4 from 0 to 20. There the second tier pays nothing, so 30 is
            // reported while a price of 20 would pass. The step limit bounds the run when awards
            // are tiny compared with the price.
            for (int step = 0; step < 10'000'000 && balance < target; ++step) {
                const CostTotalParam& t = params[BaseCostTotalCashRule::PickParam(params, balance)];
                double award = std::max(0.0, whole(std::max(t.randMin, t.randMax)));
                if (!randTotal)
                    for (const auto& r : rules)
                        if (r.usable && r.fixed && r.fixedValue < t.randMax && gameCurrencyOf(r.event))
                            award = std::max(award, isFloat ? r.fixedValue : std::floor(r.fixedValue));
                // Without an award the balance stays put and the same tier would be picked again,
                // so further steps could change nothing.
                if (award <= 0) break;
                balance += award;
            }
        }
        for (const auto& [path, price] : items)
            if (price > balance)
                warning(path, anyRule ? "no tier can reach this price: awards stop at a balance of " + fmt(balance)
                                      : "no rule pays this currency: the price is never reached");
    }

    LintReport& report_;
};

}  // namespace

// Each call fills a fresh report through a temporary linter, so runs share no findings. Text that
// is not JSON comes back as a finding, not as a parse exception.
LintReport lintProfile(std::string_view text) {
    LintReport r;
    Linter(r).run(text);
    return r;
}

}  // namespace economy
