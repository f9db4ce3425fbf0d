/*
 * Checks that RdmConfig::Parse turns a server profile into typed currencies, items and rules, or
 * rejects the document as a whole. The tests start from the shared PROFILE text, and several parse
 * it as JSON, change one spot and dump it again before handing it to Parse. Two outcomes are kept
 * apart: a refusal by the server parses to a config with isSuccess false, while a malformed
 * document gives no config at all. The last test applies the same expectations to the profile
 * files of the local server.
 */
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmFakes.h"

using nlohmann::json;
using rdmtest::PROFILE;

TEST(RdmConfigParse, ReadsEveryMemberOfAGoodProfile) {
    auto c = RdmConfig::Parse(PROFILE);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isSuccess);
    EXPECT_EQ(c->returnType, "pass");
    EXPECT_EQ(c->GetAllCurrency(), (std::vector<std::string>{"PayPal", "Amazon"}));

    // Find returns a pointer into the config, so c must outlive pp. It is asserted first because
    // the checks below dereference it.
    const CurrencyConfig* pp = c->Find("PayPal");
    ASSERT_TRUE(pp);
    EXPECT_TRUE(pp->isFloat);
    ASSERT_EQ(pp->items.size(), 2u);
    EXPECT_EQ(pp->items[0].currency, "PayPal");
    EXPECT_EQ(pp->items[0].name, "PayPal 5");
    // Numbers travel as text in the profile: the value "5" arrives here as a double and the
    // condition param "3" as an int.
    EXPECT_DOUBLE_EQ(pp->items[0].value, 5);
    ASSERT_EQ(pp->items[0].conditions.size(), 1u);
    EXPECT_EQ(pp->items[0].conditions[0].name, "show_ad_number");
    EXPECT_EQ(pp->items[0].conditions[0].value, 3);
    EXPECT_EQ(pp->items[0].conditions[0].op, ">=");
    ASSERT_EQ(pp->popRules.size(), 3u);
    EXPECT_EQ(pp->popRules[0].name, "event_with_interval");
    EXPECT_EQ(pp->popRules[0].eventName, "MergePP");
    EXPECT_EQ(pp->popRules[0].param, "2");
    // The first rule has no coin_rule_name, which reads as empty text and not as an error.
    EXPECT_EQ(pp->popRules[0].coinRuleName, "");
    EXPECT_EQ(pp->popRules[1].pickCondition, PickCondition::direct);
    EXPECT_EQ(pp->popRules[2].coinRuleName, "fixed_coin");
    EXPECT_EQ(pp->popRules[2].coinNum, "0.02");
    EXPECT_EQ(pp->cashRule.name, "cost_total");
    // Each tier object is reduced to its param text. Parse keeps the three comma-separated numbers
    // as one string.
    EXPECT_EQ(pp->cashRule.rules, (std::vector<std::string>{"0,0.1,0.5", "5,0.01,0.05", "10,0.001,0.005"}));

    const CurrencyConfig* am = c->Find("Amazon");
    ASSERT_TRUE(am);
    EXPECT_FALSE(am->isFloat);
    EXPECT_TRUE(am->items.empty());
    EXPECT_EQ(am->popRules[0].pickCondition, PickCondition::nopop);
}

// Leaves out returnType and the optional members of a pop rule. The empty item_configs and params
// lists are accepted, whereas leaving those members out is an error, as the NoItems and
// CashRuleWithoutParams cases show.
TEST(RdmConfigParse, OptionalMembersTakeTheirDefaults) {
    auto c = RdmConfig::Parse(R"({"isSuccess":true,"data":{"mulit_currency":[{"currency":"PayPal","is_float":"1",
        "item_configs":[],"pop_rules":[{"name":"event_with_rate","pick_condition":"doubleRule","param":"5"}],
        "cash_rule":{"name":"cost_total","params":[]}}]}})");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->returnType, "pass");
    const PopRule& r = c->Find("PayPal")->popRules[0];
    EXPECT_EQ(r.eventName, "");
    EXPECT_EQ(r.coinRuleName, "");
    EXPECT_EQ(r.coinNum, "");
    // The input "doubleRule" is the spelling of the enumerator, not of the profile text, so it
    // falls back to ad like other unknown texts.
    EXPECT_EQ(r.pickCondition, PickCondition::ad) << "only \"double\" names the doubling condition";
}

TEST(RdmConfigParse, PickConditionTexts) {
    EXPECT_EQ(PickConditionFromText("ad"), PickCondition::ad);
    EXPECT_EQ(PickConditionFromText("direct"), PickCondition::direct);
    EXPECT_EQ(PickConditionFromText("double"), PickCondition::doubleRule);
    EXPECT_EQ(PickConditionFromText("nopop"), PickCondition::nopop);
    // Matching is case-sensitive, and an unknown text falls back to ad without failing the parse.
    EXPECT_EQ(PickConditionFromText("Direct"), PickCondition::ad);
}

// Appends a second PayPal whose is_float is "0". The list still reads PayPal, Amazon with no third
// entry, but PayPal now carries the later value, so isFloat turns false.
TEST(RdmConfigParse, ALaterCurrencyOfTheSameNameWinsInThePlaceOfTheFirst) {
    json doc = json::parse(PROFILE);
    json again = doc["data"]["mulit_currency"][0];
    again["is_float"] = "0";
    doc["data"]["mulit_currency"].push_back(again);
    auto c = RdmConfig::Parse(doc.dump());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetAllCurrency(), (std::vector<std::string>{"PayPal", "Amazon"}));
    EXPECT_FALSE(c->Find("PayPal")->isFloat);
}

// Data is required only when isSuccess is true: CLOSED has none and still parses, while the NoData
// case below fails.
TEST(RdmConfigParse, ARefusalNeedsNoData) {
    auto c = RdmConfig::Parse(rdmtest::CLOSED);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->isSuccess);
    EXPECT_TRUE(c->currencyMap.empty());
}

// One way to break a good profile. The name becomes part of the test's name, so it must be unique
// and use only letters, digits or underscores, as GoogleTest demands.
struct Malformed {
    const char* name;
    std::function<void(json&)> spoil;
};

class RdmConfigMalformed : public ::testing::TestWithParam<Malformed> {};

// Spoiling the parsed tree and dumping it keeps the text valid JSON, so a rejection comes from the
// checks on members and types and not from a syntax error.
TEST_P(RdmConfigMalformed, RejectsTheWholeDocument) {
    json doc = json::parse(PROFILE);
    GetParam().spoil(doc);
    EXPECT_FALSE(RdmConfig::Parse(doc.dump()));
}

// Returns a reference into the document, so edits made through it land in d. It picks PayPal
// because that entry has the items, conditions and event rules which the cases spoil; Amazon's
// item list is empty.
json& pp(json& d) { return d["data"]["mulit_currency"][0]; }

// Each case makes a single change, so a failure points at one check. A new case must leave a
// document that Parse refuses for that change alone. Note the nlohmann rule that assigning to a
// missing key creates it: a misspelt optional member would leave the profile acceptable and the
// case would fail.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, RdmConfigMalformed,
    ::testing::Values(
        Malformed{"RootIsAnArray", [](json& d) { d = json::array({d}); }},
        Malformed{"NoIsSuccess", [](json& d) { d.erase("isSuccess"); }},
        Malformed{"IsSuccessAsText", [](json& d) { d["isSuccess"] = "true"; }},
        Malformed{"NoData", [](json& d) { d.erase("data"); }},
        Malformed{"DataNotAnObject", [](json& d) { d["data"] = "x"; }},
        Malformed{"ReturnTypeNotText", [](json& d) { d["data"]["returnType"] = 1; }},
        Malformed{"NoCurrencyList", [](json& d) { d["data"].erase("mulit_currency"); }},
        Malformed{"CurrencyNotAnObject", [](json& d) { d["data"]["mulit_currency"][1] = "Amazon"; }},
        Malformed{"IsFloatAsNumber", [](json& d) { pp(d)["is_float"] = 1; }},
        Malformed{"NoIsFloat", [](json& d) { pp(d).erase("is_float"); }},
        Malformed{"CurrencyNameWithDash", [](json& d) { pp(d)["currency"] = "Pay-Pal"; }},
        Malformed{"CurrencyNameWithMarkup", [](json& d) { pp(d)["currency"] = "<b>PayPal</b>"; }},
        Malformed{"EmptyCurrencyName", [](json& d) { pp(d)["currency"] = ""; }},
        Malformed{"NoItems", [](json& d) { pp(d).erase("item_configs"); }},
        Malformed{"ItemValueNotANumber", [](json& d) { pp(d)["item_configs"][0]["value"] = "five"; }},
        Malformed{"ItemValueNaN", [](json& d) { pp(d)["item_configs"][0]["value"] = "NaN"; }},
        Malformed{"ItemValueInfinite", [](json& d) { pp(d)["item_configs"][0]["value"] = "Infinity"; }},
        Malformed{"ItemValueOverflows", [](json& d) { pp(d)["item_configs"][0]["value"] = "1e999"; }},
        Malformed{"ItemValueNegative", [](json& d) { pp(d)["item_configs"][0]["value"] = "-5"; }},
        Malformed{"ItemValueAsNumber", [](json& d) { pp(d)["item_configs"][0]["value"] = 5; }},
        Malformed{"NoItemName", [](json& d) { pp(d)["item_configs"][0].erase("item_name"); }},
        Malformed{"ConditionParamFraction",
                  [](json& d) { pp(d)["item_configs"][0]["item_conditions"][0]["param"] = "1.5"; }},
        Malformed{"ConditionParamBeyond32Bits",
                  [](json& d) { pp(d)["item_configs"][0]["item_conditions"][0]["param"] = "2147483648"; }},
        Malformed{"ConditionWithoutOp", [](json& d) { pp(d)["item_configs"][0]["item_conditions"][0].erase("op"); }},
        Malformed{"PopRuleWithoutParam", [](json& d) { pp(d)["pop_rules"][0].erase("param"); }},
        Malformed{"PopRuleEventNotText", [](json& d) { pp(d)["pop_rules"][0]["event"] = 3; }},
        Malformed{"NoCashRule", [](json& d) { pp(d).erase("cash_rule"); }},
        Malformed{"CashRuleWithoutParams", [](json& d) { pp(d)["cash_rule"].erase("params"); }},
        Malformed{"TierNotAnObject", [](json& d) { pp(d)["cash_rule"]["params"][0] = "0,0.1,0.5"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers empty text, an object cut off after a comma, and a bare word.
TEST(RdmConfigParse, RejectsTextThatIsNotJson) {
    EXPECT_FALSE(RdmConfig::Parse(""));
    EXPECT_FALSE(RdmConfig::Parse("{\"isSuccess\":true,"));
    EXPECT_FALSE(RdmConfig::Parse("isSuccess"));
}

// The local reward server's shipped profiles must mean to the engine what their names say.
TEST(RdmConfigParse, TheLocalServersProfilesParseAsNamed) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(QUINTILE_SOURCE_DIR) / "tools/reward_server/profiles";
    // Only full.json decides whether the test is skipped; once it is there, closed.json is
    // expected as well.
    if (!fs::exists(dir / "full.json")) GTEST_SKIP() << "no server profiles in this checkout";
    auto full = RdmConfig::Parse(testsupport::readFile((dir / "full.json").string()));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->isSuccess);
    EXPECT_EQ(full->GetAllCurrency(), (std::vector<std::string>{"PayPal", "Amazon"}));
    // Empty rule lists are legal to Parse, so the shipped profile needs this separate check that
    // they are filled.
    for (const auto& cc : full->currencyMap) {
        SCOPED_TRACE(cc.currency);
        EXPECT_FALSE(cc.popRules.empty());
        EXPECT_FALSE(cc.cashRule.rules.empty());
    }
    auto closed = RdmConfig::Parse(testsupport::readFile((dir / "closed.json").string()));
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->isSuccess);
    for (const auto& e : fs::directory_iterator(dir)) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. A new file named malformed-something is thus covered without touching the
        // code.
        if (e.path().filename().string().rfind("malformed", 0) != 0) continue;
        SCOPED_TRACE(e.path().filename().string());
        EXPECT_FALSE(RdmConfig::Parse(testsupport::readFile(e.path().string())));
    }
}
