/*
 * Checks how counters, balances and dates are written to the preference store and read back after
 * a restart. Values sit under prefixed keys, and an index string records each key with its kind so
 * that a snapshot can list them. The engine object loads and changes these values, so tests going
 * through it must create it first, and restart tests create it again over the same store. The last
 * test swaps in a real SQLite database and reads it through a second handle.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/SqlitePrefStore.h"
#include "reward_engine/CanShowResult.h"
#include "reward_engine/RdmAchievementManager.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmFakes.h"
#include "reward_engine/RdmStore.h"

using namespace rdmtest;

namespace {

class RdmStoreTest : public RdmFixture {
protected:
    // The raw index: entries of the form name#kind, each closed by a comma, in the order in which
    // the keys were first recorded.
    std::string index() { return ts.plain.getString("RDM_all_keys", ""); }
    // Dereferences the engine object, so RdmSdk::Create() must have run first.
    RdmAchievementManager& am() { return *RdmSdk::instance->achievementManager; }
    // The time request answers with this server time in milliseconds.
    void serverTimeIs(long long seconds) {
        // The seconds are captured by value because the handler is called after this function has
        // returned.
        onTime = [seconds](const FakeHttp::Request&) {
            return std::optional(platform::HttpResponse{200, "{\"timestamp\":" + std::to_string(seconds * 1000) + "}", ""});
        };
    }
};

}  // namespace

TEST_F(RdmStoreTest, TheIndexMatchesWholeEntriesOnly) {
    // "RDM_cash_amount_PayPal#4," is a substring of "RDM_rand_cash_amount_PayPal#4,".
    RdmStore::SetDouble("rand_cash_amount_PayPal", 1);
    RdmStore::SetDouble("cash_amount_PayPal", 2);
    RdmStore::SetDouble("cash_amount_PayPal", 3);
    RdmStore::SetInt("x", 1);
    RdmStore::SetInt("x", 2);
    // Kind 4 marks a double and 1 an int. Both PayPal names get an entry although they share the
    // ending "cash_amount_PayPal#4,", and repeated writes add no second one.
    EXPECT_EQ(index(), "RDM_rand_cash_amount_PayPal#4,RDM_cash_amount_PayPal#4,RDM_x#1,");
    auto all = RdmStore::GetAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1], (std::pair<std::string, std::string>{"RDM_cash_amount_PayPal", "3"}));
}

// Entries with an unknown kind or with none are left out of the snapshot. A comma inside a value
// does no harm, since the index holds names and not values.
TEST_F(RdmStoreTest, SnapshotTextsByKind) {
    RdmStore::SetInt("count", 3);
    RdmStore::SetString("name", "a,b");
    RdmStore::SetDouble("amount", 1.25);
    // Written past RdmStore, so the key has to be recorded by hand to show up. The expected "0.1"
    // means the float is not widened to a double before printing, which would show extra digits.
    ts.plain.setFloat("RDM_ratio", 0.1f);
    RdmStore::RecordKey("RDM_ratio", RdmStore::KIND_FLOAT);
    ts.plain.setString("RDM_all_keys", index() + "RDM_odd#9,RDM_nokind,");
    auto all = RdmStore::GetAll();
    EXPECT_EQ(all, (std::vector<std::pair<std::string, std::string>>{
                       {"RDM_count", "3"}, {"RDM_name", "a,b"}, {"RDM_amount", "1.25"}, {"RDM_ratio", "0.1"}}));
}

// Sums are clamped: 2147483646 + 5 would be 2147483651 and becomes 2147483647. The lowest int is
// spelled as a subtraction because its positive literal does not fit an int.
TEST_F(RdmStoreTest, CountersStopAtTheEndsOfIntInsteadOfWrapping) {
    struct Case {
        int stored, add, expected;
    } cases[] = {
        {2147483647, 1, 2147483647},
        {2147483646, 5, 2147483647},
        {-2147483647 - 1, -1, -2147483647 - 1},
        {-5, 3, -2},
        {10, 1, 11},
    };
    for (const auto& c : cases) {
        RdmStore::SetInt("open_times", c.stored);
        RdmStore::AddInt("open_times", c.add);
        EXPECT_EQ(RdmStore::GetInt("open_times"), c.expected) << c.stored << " + " << c.add;
    }
    // The start counts an opening on a counter already at the top: it stays there.
    RdmStore::SetInt("open_times", 2147483647);
    RdmSdk::Create();
    am().OnEngineCreated(RdmSdk::instance->host);
    EXPECT_EQ(am().GetOpenTimes(), 2147483647);
}

// Creating the engine counts an opening, which is why open_times leads the index and reads 2 after
// the second start. A random credit writes both the balance and its random part; the fixed Amazon
// credit writes the balance alone, so its random part reads 0.
TEST_F(RdmStoreTest, CountersAndBalancesSurviveARestart) {
    RdmSdk::Create();
    am().AddCashWithType(CoinRuleType::Rand, "PayPal", 0.00001).AddCashWithType(CoinRuleType::Fixed, "Amazon", 2);
    am().IncShowAdNumber();
    am().Save();
    // Doubles are stored as text, with small ones in exponent form, and must parse back to the
    // same amount after the restart.
    EXPECT_EQ(ts.plain.getString("RDM_cash_amount_PayPal"), "1E-05");
    EXPECT_EQ(index(), "RDM_open_times#1,RDM_cash_amount_PayPal#4,RDM_rand_cash_amount_PayPal#4,"
                       "RDM_cash_amount_Amazon#4,RDM_show_ad_number#1,");

    restart();
    RdmSdk::Create();
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 0.00001);
    EXPECT_DOUBLE_EQ(am().GetRandCash("PayPal"), 0.00001);
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("Amazon"), 2);
    EXPECT_DOUBLE_EQ(am().GetRandCash("Amazon"), 0);
    EXPECT_EQ(RdmApi::GetShowAdNumber(), 1);
    EXPECT_EQ(am().GetOpenTimes(), 2);
    // The JSON follows the index order and gives numbers as quoted strings.
    EXPECT_EQ(am().GetAllAchievementJson(),
              R"({"RDM_open_times":"2","RDM_cash_amount_PayPal":"1E-05","RDM_rand_cash_amount_PayPal":"1E-05",)"
              R"("RDM_cash_amount_Amazon":"2","RDM_show_ad_number":"1"})");
}

// RdmSdk::Create() is not called here. The stored 4 is therefore not reported, and the increment
// leaves no key behind.
TEST_F(RdmStoreTest, WithoutTheEngineObjectTheUngatedReadsAnswerZero) {
    ts.plain.setString("RDM_cash_amount_PayPal", "4");
    EXPECT_EQ(RdmApi::GetCash("PayPal"), 0);
    EXPECT_EQ(RdmApi::GetShowAdNumber(), 0);
    RdmApi::IncShowAdNumber();
    EXPECT_FALSE(ts.plain.hasKey("RDM_show_ad_number"));
}

// The credits make a balance of 5 with a random part of 1. Taking 3 leaves 2, while the random
// part stops at 0 instead of -2. The balance itself has no such floor: taking 5 more gives -3.
TEST_F(RdmStoreTest, CashChanges) {
    RdmSdk::Create();
    am().AddCashWithType(CoinRuleType::Rand, "PayPal", 1).AddCashWithType(CoinRuleType::Fixed, "PayPal", 4);
    am().SubCash("PayPal", 3);
    EXPECT_DOUBLE_EQ(am().GetCash("PayPal"), 2);
    EXPECT_DOUBLE_EQ(am().GetRandCash("PayPal"), 0) << "the random part never drops below 0";
    am().SubCash("PayPal", 5);
    EXPECT_DOUBLE_EQ(am().GetCash("PayPal"), -3);
    am().ClearCash("PayPal");
    EXPECT_DOUBLE_EQ(am().GetCash("PayPal"), 0);

    // Amounts that are not finite and names that would corrupt the store are ignored.
    am().AddCashWithType(CoinRuleType::Rand, "PayPal", std::nan(""));
    am().AddCashWithType(CoinRuleType::Rand, "PayPal", INFINITY);
    // '#' and ',' are the separators of the index, so a name holding them would break its entries
    // apart.
    am().AddCashWithType(CoinRuleType::Rand, "Pay#Pal,", 1);
    EXPECT_DOUBLE_EQ(am().GetCash("PayPal"), 0);
    EXPECT_EQ(index().find("Pay#Pal"), std::string::npos);
}

TEST_F(RdmStoreTest, ReviewIdsArePrefixedWithAComma) {
    RdmSdk::Create();
    am().SaveReviewID("r1").SaveReviewID("r2");
    EXPECT_EQ(RdmStore::GetString("review_ids"), ",r1,r2");
}

// A day counts when the server's date differs from the saved one, not when it is later, so going
// back to 2025-12-18 raises the count to 3. The time handler is set before Create(), and run()
// gives the request a chance to be answered.
TEST_F(RdmStoreTest, ActiveDaysCountEachNewServerDateOnce) {
    serverTimeIs(EPOCH + 3600);  // 2025-12-23
    RdmSdk::Create();
    run(0.1);
    EXPECT_EQ(RdmApi::GetDayActive(), 1);
    EXPECT_EQ(RdmStore::GetString("last_date"), "2025-12-23");

    restart();
    serverTimeIs(EPOCH + 7200);  // same day
    RdmSdk::Create();
    run(0.1);
    EXPECT_EQ(RdmApi::GetDayActive(), 1);

    restart();
    serverTimeIs(EPOCH + 86400);  // next day
    RdmSdk::Create();
    run(0.1);
    EXPECT_EQ(RdmApi::GetDayActive(), 2);

    restart();
    serverTimeIs(EPOCH - 5 * 86400);  // the clock went backwards: still another day
    RdmSdk::Create();
    run(0.1);
    EXPECT_EQ(RdmApi::GetDayActive(), 3);
    EXPECT_EQ(RdmStore::GetString("last_date"), "2025-12-18");

    restart();
    onTime = [](const FakeHttp::Request&) { return std::optional(down()); };
    RdmSdk::Create();
    run(0.1);
    EXPECT_EQ(RdmApi::GetDayActive(), 3) << "no server time, no day";
    // Openings do not depend on the server time: five starts count five, including the one whose
    // time request failed.
    EXPECT_EQ(am().GetOpenTimes(), 5);
}

// Each write is read back from a second handle on the same database, as the next run after a
// kill right behind the call would read it.
TEST_F(RdmStoreTest, CashGatingWritesAreSavedBeforeTheyReturn) {
    const std::string db = dir.path + "/prefs.db";
    auto plain = platform::SqlitePrefStore::open(db, nullptr);
    ASSERT_TRUE(plain);
    // The engine gets the database handle before it is created, so its reads and writes go there
    // from the start.
    ts.services.plain = plain.get();
    RdmSdk::Create();
    CanShowResult award;
    award.canShow = true;
    award.currency = "PayPal";
    award.value = 0.25;
    award.coinRuleType = CoinRuleType::Fixed;
    // The cases run in order and build on each other: the second ad makes 2, the collected 0.25
    // lifts 1.5 to 1.75, and clearing brings that to 0. Reordering them changes the expected
    // values.
    struct Case {
        const char* name;
        std::function<void()> write;
        const char* key;
        std::string value;
    } cases[] = {
        {"watched ad through the facade", [] { RdmApi::IncShowAdNumber(); }, "RDM_show_ad_number", "1"},
        {"watched ad on the engine object", [this] { am().IncShowAdNumber(); }, "RDM_show_ad_number", "2"},
        {"level", [] { RdmApi::SetLevel(4); }, "RDM_cp_level", "4"},
        {"stage", [] { RdmApi::SetTollgate(6); }, "RDM_cp_tollgate", "6"},
        {"credit", [] { RdmApi::AddCashWithType(CoinRuleType::Fixed, "PayPal", 1.5); }, "RDM_cash_amount_PayPal", "1.5"},
        {"collect", [&] { RdmApi::CollectCash(award); }, "RDM_cash_amount_PayPal", "1.75"},
        {"cleared balance", [this] { am().ClearCash("PayPal"); }, "RDM_cash_amount_PayPal", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        // A fresh handle sees what has reached the database, not what the first handle may still
        // hold in memory.
        auto after = platform::SqlitePrefStore::open(db, nullptr);
        ASSERT_TRUE(after);
        auto v = after->get(c.key);
        ASSERT_TRUE(v);
        // Ints are kept as a number and amounts as text, so both are brought to text for the
        // comparison.
        EXPECT_EQ(v->type == platform::PrefType::Int ? std::to_string(v->i) : v->s, c.value);
    }
    // The database handle is destroyed when this function ends, so the fixture's own store goes
    // back in before teardown.
    ts.services.plain = &ts.plain;
}
