#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmFakes.h"
#include "reward_engine/RdmStore.h"
#include "reward_engine/ServerTimeHelper.h"

using namespace rdmtest;

namespace {

constexpr const char* ACCOUNT = "player.one@example.com";

class RdmRedeem : public RdmFixture {
protected:
    struct Outcome {
        int successes = 0, failures = 0;
        std::string reviewId, error;
        int timestamp = 0;
        long long code = 0;
    };

    void SetUp() override {
        ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
        RdmApi::AddCashWithType(CoinRuleType::Rand, "PayPal", 5);
    }

    void redeem(const RdmItem& item, Outcome& o) {
        RdmApi::SendReviewByItem(ACCOUNT, ACCOUNT, item, callbacks(o).first, callbacks(o).second);
    }
    std::pair<RdmApi::ReviewSuccessDelegate, RdmApi::ReviewFailDelegate> callbacks(Outcome& o) {
        return {[&o](const std::string& id, int ts) {
                    ++o.successes;
                    o.reviewId = id;
                    o.timestamp = ts;
                },
                [&o](long long code, const std::string& msg) {
                    ++o.failures;
                    o.code = code;
                    o.error = msg;
                }};
    }
    static RdmItem item(double value, const char* name = "PayPal 3") {
        RdmItem i;
        i.currency = "PayPal";
        i.name = name;
        i.value = value;
        return i;
    }
    std::vector<FakeHttp::Request> submits() const { return http.to("/submitV2_1"); }
    void answerSubmit(size_t n, const std::string& json) { http.answer(submits().at(n).id, sealed(json)); }
};

constexpr const char* ACCEPT = R"({"isSuccess":true,"data":{"reviewId":"rv-17","timestamp":1766448123}})";

}  // namespace

TEST_F(RdmRedeem, AnAcceptedRequestDeductsOnceAndRecordsTheId) {
    Outcome o;
    redeem(item(3), o);
    ASSERT_EQ(submits().size(), 1u);
    nlohmann::ordered_json sent = nlohmann::ordered_json::parse(opened(submits()[0]));
    EXPECT_EQ(sent.dump(),
              R"({"gameId":"quintile","packageName":"com.quintile.game","system":"android","deviceId":"device-4242",)"
              R"("idfa":"adid-9999","cashInfo":{"amount":5.0,"paypalAccount":"player.one@example.com",)"
              R"("email":"player.one@example.com","itemName":"PayPal 3","itemValue":3.0,"itemCurrency":"PayPal"},)"
              R"("achievement":{"RDM_open_times":"1","RDM_cash_amount_PayPal":"5","RDM_rand_cash_amount_PayPal":"5"}})");
    EXPECT_EQ(submits()[0].contentType, "text/plain");
    EXPECT_DOUBLE_EQ(submits()[0].timeout, 15);

    answerSubmit(0, ACCEPT);
    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(o.failures, 0);
    EXPECT_EQ(o.reviewId, "rv-17");
    EXPECT_EQ(o.timestamp, 1766448123);
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 2);
    EXPECT_DOUBLE_EQ(RdmSdk::instance->achievementManager->GetRandCash("PayPal"), 2);
    EXPECT_EQ(RdmStore::GetString("review_ids"), ",rv-17");
    run(1);
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 2);
    EXPECT_EQ(o.successes, 1);
}

TEST_F(RdmRedeem, RefusedOrFailedRequestsLeaveTheBalance) {
    struct Case {
        const char* name;
        platform::HttpResponse answer;
        long long code;
        const char* error;
    } cases[] = {
        {"refused", sealed(R"({"isSuccess":false,"msg":"<color=red>daily limit</color>"})"), -1,
         "review is not pass right now.daily limit"},
        {"refused without msg", sealed(R"({"isSuccess":false})"), -1, "review is not pass right now."},
        {"server error", {500, "", ""}, 500, "HTTP 500"},
        {"no answer", {0, "", "timed out"}, 0, "timed out"},
        {"another key", sealed(ACCEPT, OTHER_KEY), -3, nullptr},
        {"not base64", {200, "***", ""}, -3, nullptr},
        {"not json", sealed("accepted"), -3, nullptr},
        {"no data", sealed(R"({"isSuccess":true})"), -3, nullptr},
        {"no review id", sealed(R"({"isSuccess":true,"data":{"timestamp":1}})"), -3, nullptr},
        {"review id with a comma", sealed(R"({"isSuccess":true,"data":{"reviewId":"a,b","timestamp":1}})"), -3, nullptr},
        {"timestamp as text", sealed(R"({"isSuccess":true,"data":{"reviewId":"r","timestamp":"1"}})"), -3, nullptr},
        {"timestamp beyond 32 bits", sealed(R"({"isSuccess":true,"data":{"reviewId":"r","timestamp":4294967296}})"), -3,
         nullptr},
        {"isSuccess as text", sealed(R"({"isSuccess":"true","data":{"reviewId":"r","timestamp":1}})"), -3, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o;
        size_t n = submits().size();
        redeem(item(3), o);
        ASSERT_EQ(submits().size(), n + 1);
        http.answer(submits()[n].id, c.answer);
        EXPECT_EQ(o.successes, 0);
        EXPECT_EQ(o.failures, 1);
        EXPECT_EQ(o.code, c.code);
        if (c.error) {
            EXPECT_EQ(o.error, c.error);
        }
        EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 5);
        EXPECT_EQ(RdmStore::GetString("review_ids"), "");
    }
}

TEST_F(RdmRedeem, ASecondRequestInFlightIsRefusedAndTheFirstKeepsItsItem) {
    Outcome first, second;
    redeem(item(3, "first"), first);
    redeem(item(1, "second"), second);
    EXPECT_EQ(second.failures, 0) << "never inside the call";
    run(0.1);
    EXPECT_EQ(second.failures, 1);
    EXPECT_EQ(second.code, RdmCallbackManager::CODE_LOCAL);
    ASSERT_EQ(submits().size(), 1u);

    answerSubmit(0, ACCEPT);
    EXPECT_EQ(first.successes, 1);
    EXPECT_EQ(second.successes, 0);
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 2);

    Outcome third;
    redeem(item(1, "third"), third);
    ASSERT_EQ(submits().size(), 2u) << "free again once answered";
}

TEST_F(RdmRedeem, TheWholeBalanceIsRedeemedAsSentEvenIfAwardsArriveMeanwhile) {
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "Amazon", 3.2);
    Outcome o;
    auto [ok, ko] = callbacks(o);
    RdmApi::SendReviewWithAllAmount(ACCOUNT, ACCOUNT, "Amazon", ok, ko);
    ASSERT_EQ(submits().size(), 1u);
    auto sent = nlohmann::json::parse(opened(submits()[0]));
    EXPECT_DOUBLE_EQ(sent["cashInfo"]["amount"].get<double>(), 3.2);
    EXPECT_DOUBLE_EQ(sent["cashInfo"]["itemValue"].get<double>(), 3.2);
    EXPECT_EQ(sent["cashInfo"]["itemName"], "AllAmount");
    EXPECT_EQ(sent["cashInfo"]["itemCurrency"], "Amazon");
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "Amazon", 1);
    answerSubmit(0, ACCEPT);
    EXPECT_EQ(o.successes, 1);
    EXPECT_NEAR(RdmApi::GetCash("Amazon"), 1, 1e-12);
}

TEST_F(RdmRedeem, NothingToRedeemFailsWithoutARequest) {
    Outcome o;
    auto [ok, ko] = callbacks(o);
    RdmApi::SendReviewWithAllAmount(ACCOUNT, ACCOUNT, "Amazon", ok, ko);  // balance 0
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "Amazon", -2);
    RdmApi::SendReviewWithAllAmount(ACCOUNT, ACCOUNT, "Amazon", ok, ko);  // balance below 0
    redeem(item(0), o);
    redeem(item(-1), o);
    run(0.1);
    EXPECT_EQ(o.failures, 4);
    EXPECT_EQ(o.code, RdmCallbackManager::CODE_LOCAL);
    EXPECT_TRUE(submits().empty());
}

TEST_F(RdmRedeem, LogsNeverShowTheKeyTheBodyOrTheIds) {
    std::string path = dir.path + "/log.txt";
    ASSERT_TRUE(platform::log::openFile(path));
    platform::log::setMinLevel(platform::log::Level::Debug);
    sdk.setDebug(true);
    restart();
    ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
    Outcome o;
    redeem(item(3), o);
    answerSubmit(0, R"({"isSuccess":false,"msg":"no"})");
    redeem(item(3), o);
    http.answer(submits()[1].id, {500, "", ""});
    platform::log::closeFile();
    platform::log::setMinLevel(platform::log::Level::Info);
    std::string log = testsupport::readFile(path);
    EXPECT_NE(log.find("rdm:"), std::string::npos) << "the debug switch turns the lines on";
    for (std::string secret : {std::string(KEY), std::string(ACCOUNT), std::string("device-4242"),
                               std::string("adid-9999"), opened(submits()[0]), submits()[0].body})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(RdmRedeem, TheLogIsQuietWithoutTheDebugSwitch) {
    std::string path = dir.path + "/quiet.txt";
    ASSERT_TRUE(platform::log::openFile(path));
    restart();
    ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
    RdmApi::ShowCollectWithEvent("PayPal", "ComboPP");
    platform::log::closeFile();
    EXPECT_EQ(testsupport::readFile(path).find("rdm:"), std::string::npos);
}

namespace {

class RdmServerTime : public RdmFixture {
protected:
    void answerMs(const std::string& body) {
        onTime = [body](const FakeHttp::Request&) { return std::optional(platform::HttpResponse{200, body, ""}); };
    }
};

}  // namespace

TEST_F(RdmServerTime, MillisecondsAreTruncatedAndBadAnswersFail) {
    struct Case {
        const char* body;
        bool ok;
        int64_t seconds;
    } cases[] = {
        {R"({"timestamp":1766448000999})", true, 1766448000},
        {R"({"timestamp":1577836800000})", true, 1577836800},  // 2020-01-01, the first time taken
        {R"({"timestamp":4102444799999})", true, 4102444799},  // past 2038: needs 64 bits
        {R"({"timestamp":"5999"})", false, 0},
        {R"({"timestamp":5999.5})", false, 0},
        {R"({"time":5999})", false, 0},
        {R"({"timestamp":9999999999999999})", false, 0},
        // A clock before 2020 or from 2100 on is a fault, not a time to run timers from.
        {R"({"timestamp":5999})", false, 0},
        {R"({"timestamp":-1500})", false, 0},
        {R"({"timestamp":-2147483648000})", false, 0},
        {R"({"timestamp":1577836799999})", false, 0},
        {R"({"timestamp":4102444800000})", false, 0},
        {R"({"timestamp":-9223372036854775808})", false, 0},
        {R"({"timestamp":18446744073709551615})", false, 0},
        {"busy", false, 0},
    };
    RdmTaskHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        answerMs(c.body);
        int64_t got = 0;
        int failed = 0;
        RdmApi::GetTimestampFromNetwork(&host, [&](int64_t s) { got = s; }, [&](long long, const std::string&) { ++failed; });
        run(0.05);
        EXPECT_EQ(failed, c.ok ? 0 : 1);
        EXPECT_EQ(got, c.seconds);
    }
    auto gets = http.to("/timestamp");
    ASSERT_FALSE(gets.empty());
    EXPECT_EQ(gets[0].method, "GET");
    EXPECT_DOUBLE_EQ(gets[0].timeout, 5);
}

TEST_F(RdmServerTime, TheGameClockRunsFromTheServerTimeAndIgnoresTheDevice) {
    ServerTimeHelper::markTimestamp("mark");
    EXPECT_FALSE(ts.encrypted.hasKey("mark")) << "no server time yet";
    run(2);
    answerMs(R"({"timestamp":1800000000500})");
    ServerTimeHelper::getServerTime();
    ServerTimeHelper::getServerTime();  // one request is enough
    run(0.05);
    ASSERT_TRUE(ServerTimeHelper::hasServerTime());
    EXPECT_EQ(ServerTimeHelper::serverTimeAtAppOpen, 1800000000 - 2);
    EXPECT_EQ(ts.encrypted.getInt("last_server_timestamp"), 1800000000);
    EXPECT_FALSE(ts.encrypted.getString("last_requested_stime_local_time").empty());
    EXPECT_EQ(http.to("/timestamp").size(), 1u);

    w.wallClock().setEpoch(EPOCH - 86400 * 30);  // the device date moves; the game clock does not
    run(10);
    EXPECT_EQ(ServerTimeHelper::nowTimestamp(), 1800000000 + 10);
    ServerTimeHelper::markTimestamp("mark");
    EXPECT_EQ(ServerTimeHelper::getMarkedTimestamp("mark"), 1800000010);
    EXPECT_TRUE(ServerTimeHelper::hasMarkedTimestamp("mark"));
    EXPECT_EQ(ServerTimeHelper::getMarkedTimestamp("other"), 0);

    ServerTimeHelper::getServerTime();
    run(0.05);
    EXPECT_EQ(http.to("/timestamp").size(), 1u) << "known time: no request";
}

TEST_F(RdmServerTime, AnAbsurdAnswerLeavesTheClockUnsetAndLateServerTimesDoNotOverflow) {
    run(1);
    answerMs(R"({"timestamp":-2147483648000})");
    ServerTimeHelper::getServerTime();
    run(0.05);
    EXPECT_FALSE(ServerTimeHelper::hasServerTime());
    EXPECT_FALSE(ts.encrypted.hasKey("last_server_timestamp"));

    // Near the end of the accepted range the clock, its marks and the stored answer stay exact.
    answerMs(R"({"timestamp":4102444000000})");
    ServerTimeHelper::getServerTime();
    run(2);
    ASSERT_TRUE(ServerTimeHelper::hasServerTime());
    EXPECT_EQ(ServerTimeHelper::nowTimestamp(), int64_t{4102444000} + 2);
    ServerTimeHelper::markTimestamp("late");
    EXPECT_EQ(ServerTimeHelper::getMarkedTimestamp("late"), int64_t{4102444002});
    EXPECT_EQ(ts.encrypted.getLong("last_server_timestamp"), int64_t{4102444000});
}

TEST_F(RdmServerTime, AFailedRequestCanBeRepeated) {
    onTime = [](const FakeHttp::Request&) { return std::optional(down()); };
    ServerTimeHelper::getServerTime();
    run(0.05);
    EXPECT_FALSE(ServerTimeHelper::hasServerTime());
    answerMs(R"({"timestamp":1800000000000})");
    ServerTimeHelper::getServerTime();
    run(0.05);
    EXPECT_TRUE(ServerTimeHelper::hasServerTime());
    EXPECT_EQ(http.to("/timestamp").size(), 2u);
}

TEST_F(RdmServerTime, TheEngineAndTheBootRequestsAnswerEachTheirOwn) {
    answerMs(R"({"timestamp":1766448000000})");
    RdmSdk::Create();
    ServerTimeHelper::getServerTime();
    EXPECT_EQ(http.to("/timestamp").size(), 2u);
    run(0.05);
    EXPECT_EQ(RdmApi::GetDayActive(), 1);
    EXPECT_TRUE(ServerTimeHelper::hasServerTime());
}
