/*
 * Drives the reward rules from single functions up to the manager that routes by currency. A call
 * is matched to its event's rule, the cash rule turns the stored balance into a value range, the
 * coin rule picks an amount in or against that range, and the throttle (interval, cooldown or
 * rate) can refuse it. The outcome comes back as a result whose reason text is what most refusal
 * checks compare. Balances live in the achievement manager, which the rules read at call time, so
 * the order of credits and questions matters in the tests that add cash. Seeded random sources and
 * tiers with equal bounds keep the outcomes repeatable.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Random.h"
#include "reward_engine/CashRule.h"
#include "reward_engine/CoinRule.h"
#include "reward_engine/ConfigParser.h"
#include "reward_engine/RdmAchievementManager.h"
#include "reward_engine/RdmPopManager.h"
#include "support/TestServices.h"

namespace {

// Builds one rule as the parser would receive it: param and coinNum stay text, so tests can pass
// values that fail to parse. Leaving coin empty ends in a random payout, as the double rule test
// shows.
PopRule rule(const char* kind, const char* event, const char* param, const char* pick = "ad", const char* coin = "",
             const char* coinNum = "") {
    PopRule r;
    r.name = kind;
    r.eventName = event;
    r.param = param;
    r.pickCondition = PickConditionFromText(pick);
    r.coinRuleName = coin;
    r.coinNum = coinNum;
    return r;
}

// The rules keep the order of the vector, which matters when two of them name the same event. The
// cash rule name and its tier texts are passed on unchecked.
CurrencyConfig currency(const char* cashRule, std::vector<std::string> tiers, std::vector<PopRule> rules,
                        bool isFloat = true, const char* name = "PayPal") {
    CurrencyConfig cc;
    cc.currency = name;
    cc.isFloat = isFloat;
    cc.cashRule = {cashRule, std::move(tiers)};
    cc.popRules = std::move(rules);
    return cc;
}

// A balance in the engine's store and the rules built over it.
class RdmRules : public ::testing::Test {
protected:
    // Member order matters: the services must exist before the manager is built and must outlive
    // it, and rng has to be constructed before ctx is initialised from it.
    testsupport::TestServices ts;
    RdmAchievementManager am;
    engine::Random rng{11};
    PopContext ctx{rng, 1000};

    // Every call shares ctx, so a test moves the clock by changing ctx.nowSeconds between calls.
    CanShowResult ask(CurrencyPopManager& m, const char* event = "E") { return m.CanShow(event, ctx); }
};

}  // namespace

// The scan stops at the first tier whose successor has a minimum above the judge value, and falls
// back to the last tier. For 7.5 in the sorted list, 5 is not above it but 10 is, giving tier 1. A
// tier's own minimum is not consulted, so 0 still gets tier 0 when the list starts at 1. The list
// is not sorted first: for 7 neither 0 nor 5 is above it, so the last tier wins although it starts
// at 5. Comparisons with NaN are false, which also leads to the last tier.
TEST(RdmTiers, PickTheLastTierWhoseSuccessorStartsAboveTheJudgeValue) {
    std::vector<CostTotalParam> sorted{{0, 0.1, 0.5}, {5, 0.01, 0.05}, {10, 0.001, 0.005}};
    std::vector<CostTotalParam> fromOne{{1, 0.1, 0.5}, {5, 0.01, 0.05}};
    std::vector<CostTotalParam> unsorted{{10, 1, 1}, {0, 2, 2}, {5, 3, 3}};
    struct Case {
        const std::vector<CostTotalParam>* tiers;
        double judge;
        size_t tier;
    } cases[] = {
        {&sorted, 7.5, 1}, {&sorted, 5, 1},     {&sorted, 4.999, 0}, {&sorted, 10, 2},
        {&sorted, 1e9, 2}, {&sorted, 0, 0},     {&fromOne, 0, 0},    {&unsorted, 7, 2},
        {&unsorted, -1, 0}, {&sorted, std::nan(""), 2},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseCostTotalCashRule::PickParam(*c.tiers, c.judge), c.tier) << c.judge;
}

// Both rules share the tiers and differ in the balance they judge. With 7.5 from fixed awards the
// total rule lands in the tier from 5, while the random part is 0 and stays in the first tier.
// Adding 11 at random lifts that part to the tier from 10.
TEST_F(RdmRules, TheWholeBalanceOrItsRandomPartJudgesTheTier) {
    CashRule tiers{"", {"0,0.1,0.5", "5,0.01,0.05", "10,0.001,0.005"}};
    am.AddCashWithType(CoinRuleType::Fixed, "PayPal", 7.5);
    CostTotalCashRule total("PayPal", tiers, am);
    ValueLimit l = total.GetNextValueLimit();
    EXPECT_EQ(l.cashRuleManagerType, CashRuleManagerType::CostTotalCashRule);
    EXPECT_DOUBLE_EQ(l.minLimit, 0.01);
    EXPECT_DOUBLE_EQ(l.maxLimit, 0.05);

    RandCostTotalCashRule rand("PayPal", tiers, am);  // everything came from fixed awards
    l = rand.GetNextValueLimit();
    EXPECT_EQ(l.cashRuleManagerType, CashRuleManagerType::RandCostTotalCashRule);
    EXPECT_DOUBLE_EQ(l.maxLimit, 0.5);

    // The rule object was built before this credit and still sees it, so the balance has to be
    // read on each request and not kept from construction.
    am.AddCashWithType(CoinRuleType::Rand, "PayPal", 11);
    EXPECT_DOUBLE_EQ(rand.GetNextValueLimit().maxLimit, 0.005);
}

// An entry needs three comma-separated numbers. Semicolons leave a single field, "1,2" is one
// short, and a letter in the first or third place spoils the entry. The last one survives: blanks
// before a number are accepted and a fourth field is ignored.
TEST_F(RdmRules, MalformedTierEntriesAreSkipped) {
    CostTotalCashRule r("PayPal", {"cost_total", {"5;0.001;0.01", "1,2", "a,0.1,0.2", "1,2,x", "", "2, 0.1, 0.2, extra"}},
                        am);
    ASSERT_EQ(r.param.size(), 1u);
    EXPECT_DOUBLE_EQ(r.param[0].minAmount, 2);
    EXPECT_DOUBLE_EQ(r.param[0].randMax, 0.2);
}

// The two name lookups fail differently. An unknown cash rule name yields no rule, which later
// refuses the whole currency, whereas an unknown coin rule name such as "fixed" falls back to the
// random rule.
TEST_F(RdmRules, CashRuleNamesAndCoinRuleNames) {
    // The cast result is just tested for null, so it does not matter that the parsed rule is
    // destroyed at the end of the expression.
    EXPECT_TRUE(dynamic_cast<CostTotalCashRule*>(ConfigParser::ParseCashRule("PayPal", {"cost_total", {}}, am).get()));
    EXPECT_TRUE(
        dynamic_cast<RandCostTotalCashRule*>(ConfigParser::ParseCashRule("PayPal", {"rand_cost_total", {}}, am).get()));
    EXPECT_FALSE(ConfigParser::ParseCashRule("PayPal", {"total", {}}, am));
    EXPECT_EQ(ConfigParser::ParseCoinRule(rule("x", "E", "1", "ad", "fixed_coin", "0.5"))->GetCoinRuleType(),
              CoinRuleType::Fixed);
    EXPECT_EQ(ConfigParser::ParseCoinRule(rule("x", "E", "1", "ad", "rand_coin"))->GetCoinRuleType(), CoinRuleType::Rand);
    EXPECT_EQ(ConfigParser::ParseCoinRule(rule("x", "E", "1", "ad", "fixed"))->GetCoinRuleType(), CoinRuleType::Rand);
}

// -1 is the refusal value. Under the total rule a fixed amount must lie strictly below the tier's
// maximum: 0.2 passes against 0.3, but 0.3 does not. The random-part rule ignores the maximum, so
// 0.5 passes there, and an unknown kind refuses even an amount within the limit.
TEST(RdmCoins, FixedAmountsUnderEachCashRuleKind) {
    engine::Random rng(1);
    struct Case {
        double fixed;
        CashRuleManagerType kind;
        double maxLimit, expected;
    } cases[] = {
        {0.5, CashRuleManagerType::CostTotalCashRule, 0.3, -1},
        {0.3, CashRuleManagerType::CostTotalCashRule, 0.3, -1},  // at the bound: no award
        {0.2, CashRuleManagerType::CostTotalCashRule, 0.3, 0.2},
        {0.5, CashRuleManagerType::RandCostTotalCashRule, 0.3, 0.5},
        {0.5, CashRuleManagerType::Unknow, 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(FixedCoinRule(c.fixed).GetValue({c.kind, 0, c.maxLimit}, rng), c.expected) << c.fixed;
}

// The range includes its minimum and excludes its maximum, except that equal bounds return that
// one value. Later tests use such a tier, like 0.08 to 0.08, to make a random award predictable.
TEST(RdmCoins, RandomAmountsStayInTheTierRange) {
    engine::Random rng(3);
    RandCoinRule r;
    EXPECT_DOUBLE_EQ(r.GetValue({CashRuleManagerType::CostTotalCashRule, 0.08, 0.08}, rng), 0.08);
    for (int i = 0; i < 1000; ++i) {
        double v = r.GetValue({CashRuleManagerType::CostTotalCashRule, 0.01, 0.05}, rng);
        ASSERT_GE(v, 0.01);
        ASSERT_LT(v, 0.05);
    }
}

// The reason shows the count before it is lowered: an award sets it to 2, the next two calls
// report 2 and 1, and the fourth call passes again. Seven calls cover two full rounds and the
// start of a third.
TEST_F(RdmRules, IntervalTwoAcceptsThenRefusesTwoCalls) {
    CurrencyPopManager m(currency("cost_total", {"0,0.1,0.5"}, {rule("event_with_interval", "E", "2")}), am);
    std::vector<std::string> reasons;
    for (int i = 0; i < 7; ++i) reasons.push_back(ask(m).reason);
    EXPECT_EQ(reasons, (std::vector<std::string>{"", "block by interval 2", "block by interval 1", "", "block by interval 2",
                                                 "block by interval 1", ""}));
}

// The fixed 0.5 exceeds the tier's 0.3, so the amount comes back as -1. Had that refusal started
// the count-down, the second call would report the interval instead.
TEST_F(RdmRules, AnIntervalRefusedByValueStaysOpen) {
    CurrencyPopManager m(
        currency("cost_total", {"0,0.1,0.3"}, {rule("event_with_interval", "E", "2", "ad", "fixed_coin", "0.5")}), am);
    EXPECT_EQ(ask(m).reason, "block by value -1");
    EXPECT_EQ(ask(m).reason, "block by value -1");
}

// The reason lists the last award time, the cooldown and the current time. At 1030 exactly 30
// seconds have passed, which is still refused; more than 30 are needed. Refused calls leave the
// start at 1000, and the award at 1031 moves it.
TEST_F(RdmRules, CoolDownRefusesUpToTheBoundaryAndPassesAfterIt) {
    CurrencyPopManager m(currency("cost_total", {"0,0.1,0.5"}, {rule("event_with_cooldown", "E", "30")}), am);
    ctx.nowSeconds = 1000;
    EXPECT_TRUE(ask(m).canShow);
    ctx.nowSeconds = 1001;
    EXPECT_EQ(ask(m).reason, "block by time 1000 30 1001");
    ctx.nowSeconds = 1030;
    EXPECT_EQ(ask(m).reason, "block by time 1000 30 1030");
    ctx.nowSeconds = 1031;
    EXPECT_TRUE(ask(m).canShow);
    ctx.nowSeconds = 1032;
    EXPECT_EQ(ask(m).reason, "block by time 1031 30 1032");
}

// The reason starts with a fixed text and ends with the configured rate; what stands between them
// is left unchecked.
TEST_F(RdmRules, RateZeroNeverPassesAndRateHundredAlwaysDoes) {
    CurrencyPopManager m(currency("cost_total", {"0,0.1,0.5"},
                                  {rule("event_with_rate", "Never", "0"), rule("event_with_rate", "Always", "100")}),
                         am);
    for (int i = 0; i < 200; ++i) {
        CanShowResult never = ask(m, "Never");
        ASSERT_FALSE(never.canShow);
        ASSERT_EQ(never.reason.rfind("block by rate ", 0), 0u) << never.reason;
        // The prefix check above stops the test on a mismatch, so the text is long enough for this
        // subtraction not to wrap.
        ASSERT_EQ(never.reason.substr(never.reason.size() - 2), " 0");
        ASSERT_TRUE(ask(m, "Always").canShow);
    }
}

// The tier pins the random amount to 0.08, so the halving is visible as 0.04. The fixed 0.05 is
// below the maximum and is returned whole.
TEST_F(RdmRules, DoubleHalvesTheAmountAndOtherConditionsKeepIt) {
    CurrencyPopManager m(currency("cost_total", {"0,0.08,0.08"},
                                  {rule("event_with_rate", "D", "100", "double"), rule("event_with_rate", "N", "100", "nopop"),
                                   rule("event_with_rate", "F", "100", "direct", "fixed_coin", "0.05")}),
                         am);
    CanShowResult d = ask(m, "D");
    EXPECT_EQ(d.pickCondition, PickCondition::doubleRule);
    EXPECT_DOUBLE_EQ(d.value, 0.04);
    EXPECT_EQ(d.coinRuleType, CoinRuleType::Rand);
    EXPECT_EQ(d.currency, "PayPal");
    EXPECT_TRUE(d.isFloat);
    CanShowResult n = ask(m, "N");
    EXPECT_EQ(n.pickCondition, PickCondition::nopop);
    EXPECT_DOUBLE_EQ(n.value, 0.08);
    CanShowResult f = ask(m, "F");
    EXPECT_EQ(f.pickCondition, PickCondition::direct);
    EXPECT_EQ(f.coinRuleType, CoinRuleType::Fixed);
    EXPECT_DOUBLE_EQ(f.value, 0.05);
}

// Rounding follows the decision to award: 0.7 becomes 0 and the call still counts as shown. The
// fixed 2.9 gets past a maximum of 0.7 because this cash rule does not bound fixed amounts, and
// then becomes 2.
TEST_F(RdmRules, WholeUnitCurrenciesRoundDown) {
    CurrencyPopManager m(currency("rand_cost_total", {"0,0.7,0.7"},
                                  {rule("event_with_rate", "Small", "100"),
                                   rule("event_with_rate", "Big", "100", "ad", "fixed_coin", "2.9")},
                                  false, "Amazon"),
                         am);
    CanShowResult small = ask(m, "Small");
    EXPECT_TRUE(small.canShow);
    EXPECT_EQ(small.value, 0);
    CanShowResult big = ask(m, "Big");
    EXPECT_TRUE(big.canShow);
    EXPECT_EQ(big.value, 2);
    EXPECT_FALSE(big.isFloat);
}

// Four ways to be refused before an amount is worked out: a currency that is not configured, an
// event without a rule, tiers that all fail to parse, and an unknown cash rule name. The last two
// share one reason. The result's currency stays empty even when the request named a configured
// one.
TEST_F(RdmRules, RefusalsCarryTheirReasonDirectAndNoValue) {
    RdmConfig config;
    config.isSuccess = true;
    config.currencyMap.push_back(currency("cost_total", {"0,0.1,0.5"}, {rule("event_with_rate", "E", "100")}));
    config.currencyMap.push_back(currency("cost_total", {"bad"}, {rule("event_with_rate", "E", "100")}, true, "NoTier"));
    config.currencyMap.push_back(currency("sum_total", {"0,0.1,0.5"}, {rule("event_with_rate", "E", "100")}, true, "NoRule"));
    RdmPopManager pm(config, am);
    struct Case {
        const char* currency;
        const char* event;
        const char* reason;
    } cases[] = {
        {"Amazon", "E", "not find this currency Amazon"},
        {"PayPal", "Other", "not found this event pop manager"},
        {"NoTier", "E", "no usable cash rule for NoTier"},
        {"NoRule", "E", "no usable cash rule for NoRule"},
    };
    for (const auto& c : cases) {
        CanShowResult r = pm.CanShow(c.currency, c.event, ctx);
        EXPECT_FALSE(r.canShow);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(r.pickCondition, PickCondition::direct);
        EXPECT_EQ(r.value, 0);
        EXPECT_EQ(r.currency, "");
        EXPECT_EQ(r.coinRuleType, CoinRuleType::Unknow);
    }
}

TEST_F(RdmRules, NoUsableCashRuleRefusesBeforeTheThrottleCounts) {
    // The interval rule would start its count-down on an award; with no tier it never sees the call.
    CurrencyConfig cc = currency("cost_total", {"x"}, {rule("event_with_interval", "E", "2")});
    CurrencyPopManager m(cc, am);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ask(m).reason, "no usable cash rule for PayPal");
    // The rule is registered even though the currency has no tier, otherwise at() would throw. The
    // cast confirms its kind before the counter is read.
    auto* interval = dynamic_cast<EventWithInterval*>(m.eventPopManagers.at("E").get());
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->coolDown, 0);
}

// A rule that fails to parse is dropped before it reaches the event map, so it cannot displace an
// earlier good one: "Kept" stays at 100 after "many". A valid later rule does replace the earlier
// one, so "Twice" goes from 0 to 100. A negative interval, an unreadable coin amount and an
// unknown kind leave their events without a rule.
TEST_F(RdmRules, RulesWithBadParametersAreSkippedAndLaterRulesReplaceEarlierOnes) {
    CurrencyPopManager m(currency("cost_total", {"0,0.1,0.5"},
                                  {rule("event_with_rate", "Kept", "100"), rule("event_with_rate", "Kept", "many"),
                                   rule("event_with_interval", "Neg", "-1"),
                                   rule("event_with_rate", "Coin", "100", "ad", "fixed_coin", "lots"),
                                   rule("event_with_luck", "Unknown", "100"), rule("event_with_rate", "Twice", "0"),
                                   rule("event_with_rate", "Twice", "100")}),
                         am);
    EXPECT_TRUE(ask(m, "Kept").canShow);
    EXPECT_EQ(ask(m, "Neg").reason, "not found this event pop manager");
    EXPECT_EQ(ask(m, "Coin").reason, "not found this event pop manager");
    EXPECT_EQ(ask(m, "Unknown").reason, "not found this event pop manager");
    EXPECT_TRUE(ask(m, "Twice").canShow);
}
