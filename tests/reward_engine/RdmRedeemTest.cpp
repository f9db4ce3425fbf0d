/*
 * Follows redeem requests from the call through the pending record, the server's answer, the
 * deduction and the message to the game, and then checks the server clock. A redeem is written to
 * the encrypted store before it is sent; a clear answer settles it, while an unclear one keeps it
 * pending and repeats the same request every 30 seconds or at the next start. The first answer
 * goes to the caller's callbacks, and a later settlement goes to the settle listener. submits()
 * holds the whole request history of a test, retries and restarts included, so an index into it
 * counts from the test's beginning. The last tests need no open engine and drive the time endpoint
 * and the game clock built on it.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/Driver.h"
#include "app/LineSource.h"
#include "platform/Log.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmDriver.h"
#include "reward_engine/RdmFakes.h"
#include "reward_engine/RdmRedeemLedger.h"
#include "reward_engine/RdmStore.h"
#include "reward_engine/ServerTimeHelper.h"

using namespace rdmtest;
using Manager = RdmCallbackManager;

namespace {

// Serves as both the account and the email of a request, and is one of the texts that must not
// turn up in the log.
constexpr const char* ACCOUNT = "player.one@example.com";

// A store that keeps what was last saved apart from what was written: crash() drops the
// unsaved writes, as a killed process would; with dropSaves, save() commits nothing.
class CrashableStore : public platform::MemoryPrefStore {
public:
    bool dropSaves = false;
    bool save() override {
        // The new values stay readable in memory although they are not committed, so the running
        // engine sees its own writes until crash() takes them back.
        if (dropSaves) return false;
        // The cast selects the stored values alone, so saving and crashing leave the dropSaves
        // switch as it is.
        committed_ = static_cast<const platform::MemoryPrefStore&>(*this);
        return true;
    }
    void crash() { static_cast<platform::MemoryPrefStore&>(*this) = committed_; }

private:
    platform::MemoryPrefStore committed_;
};

// One call of the settle listener. For an accepted redeem the detail is the review id; for a
// refused one it is the refusal text and the timestamp is 0.
struct Settled {
    RdmPendingRedeem redeem;
    bool accepted = false;
    std::string detail;
    int timestamp = 0;
};

// Starts a test with an open engine and 5 in PayPal cash.
class RdmRedeem : public RdmFixture {
protected:
    // Counts the callbacks of one request, so a test can show that exactly one of them came, and
    // came once.
    struct Outcome {
        int successes = 0, failures = 0;
        std::string reviewId, error;
        int timestamp = 0;
        long long code = 0;
    };

    void SetUp() override {
        ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
        // The random kind raises the balance and the random tally together, so a test can check
        // that a redeem of 3 takes both from 5 to 2.
        RdmApi::AddCashWithType(CoinRuleType::Rand, "PayPal", 5);
    }

    void redeem(const RdmItem& item, Outcome& o) {
        RdmApi::SendReviewByItem(ACCOUNT, ACCOUNT, item, callbacks(o).first, callbacks(o).second);
    }
    // Both callbacks keep a reference to the outcome, so it has to live until the request has been
    // answered or the engine is gone.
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
    // Builds an item by hand that is not part of the configuration; the default name and price
    // match none of the configured items.
    static RdmItem item(double value, const char* name = "PayPal 3") {
        RdmItem i;
        i.currency = "PayPal";
        i.name = name;
        i.value = value;
        return i;
    }
    std::vector<FakeHttp::Request> submits() const { return http.to("/submitV2_1"); }
    // Answers the request with index n, counted from 0 over the whole test. The at() call throws
    // if that request was never sent, and the answer takes effect before this returns.
    void answerSubmit(size_t n, const std::string& json) { http.answer(submits().at(n).id, sealed(json)); }
    // The timestamp goes in as a bare number because a quoted one is not accepted as an answer.
    static std::string accept(const std::string& reviewId, int ts = 1766448123) {
        return R"({"isSuccess":true,"data":{"reviewId":")" + reviewId + R"(","timestamp":)" + std::to_string(ts) + "}}";
    }
    void listen() {
        RdmApi::SetRedeemSettledListener([this](const RdmPendingRedeem& r, bool ok, const std::string& detail, int ts) {
            settled.push_back({r, ok, detail, ts});
        });
    }
    // The form is 32 lower-case hexadecimal digits, which is 128 bits.
    static bool isRequestId(const std::string& id) {
        return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
    }
    std::vector<Settled> settled;
};

constexpr const char* ACCEPT = R"({"isSuccess":true,"data":{"reviewId":"rv-17","timestamp":1766448123}})";

}  // namespace

TEST_F(RdmRedeem, AnAcceptedRequestDeductsOnceAndRecordsTheId) {
    Outcome o;
    redeem(item(3), o);
    ASSERT_EQ(submits().size(), 1u);
    // The ordered parser keeps the fields as they were sent, so comparing the dump also fixes
    // their order. The amount is the whole balance of 5, while itemValue is the price of 3.
    nlohmann::ordered_json sent = nlohmann::ordered_json::parse(opened(submits()[0]));
    EXPECT_EQ(sent.dump(),
              R"({"gameId":"quintile","packageName":"com.quintile.game","system":"android","deviceId":"device-4242",)"
              R"("idfa":"adid-9999","cashInfo":{"amount":5.0,"paypalAccount":"player.one@example.com",)"
              R"("email":"player.one@example.com","itemName":"PayPal 3","itemValue":3.0,"itemCurrency":"PayPal"},)"
              R"("achievement":{"RDM_open_times":"1","RDM_cash_amount_PayPal":"5","RDM_rand_cash_amount_PayPal":"5"}})");
    EXPECT_EQ(submits()[0].contentType, "text/plain");
    EXPECT_DOUBLE_EQ(submits()[0].timeout, 15);

    // Recorded before it left, under the id it carries.
    const std::string id = submits()[0].header("Idempotency-Key");
    EXPECT_TRUE(isRequestId(id)) << id;
    // The record exists while the request is still unanswered. If the process died now, the next
    // start could ask about the same redeem.
    auto stored = RdmRedeemLedger::LoadPending();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->redeem.requestId, id);
    EXPECT_EQ(stored->redeem.kind, "item");
    EXPECT_EQ(stored->redeem.currency, "PayPal");
    EXPECT_EQ(stored->redeem.itemName, "PayPal 3");
    EXPECT_DOUBLE_EQ(stored->redeem.itemValue, 3);
    EXPECT_EQ(stored->redeem.itemIndex, -1) << "not an item of the configuration";
    EXPECT_DOUBLE_EQ(stored->redeem.amount, 5);
    EXPECT_EQ(stored->redeem.time, EPOCH);
    // The record keeps the body in readable form before sealing, inside the encrypted store, so a
    // retry can repeat it exactly.
    EXPECT_EQ(stored->body, opened(submits()[0]));
    EXPECT_EQ(RdmApi::GetPendingRedeem()->requestId, id);

    answerSubmit(0, ACCEPT);
    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(o.failures, 0);
    EXPECT_EQ(o.reviewId, "rv-17");
    EXPECT_EQ(o.timestamp, 1766448123);
    // The price is deducted and not the balance that was sent along: 5 - 3 = 2, in the balance and
    // in the random tally alike.
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 2);
    EXPECT_DOUBLE_EQ(RdmSdk::instance->achievementManager->GetRandCash("PayPal"), 2);
    // An id is stored with a comma in front of it, so the number of commas equals the number of
    // accepted redeems.
    EXPECT_EQ(RdmStore::GetString("review_ids"), ",rv-17");
    EXPECT_FALSE(RdmApi::GetPendingRedeem());
    EXPECT_FALSE(ts.encrypted.hasKey(RdmRedeemLedger::PENDING_KEY));
    EXPECT_TRUE(RdmRedeemLedger::LoadNotices().empty()) << "the caller took it";
    EXPECT_EQ(RdmSdk::instance->rdmCallbackManager->LastOutcome()->result, "accepted");
    // A minute covers two retry periods; a settled redeem must neither be sent again nor deducted
    // again.
    run(60);
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 2);
    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(submits().size(), 1u);
}

// A readable refusal and the statuses 400, 403 and 404 are final. The code is -1 when the server's
// own text refuses and the HTTP status otherwise.
TEST_F(RdmRedeem, ClearRefusalsEndTheRedeemAndLeaveTheBalance) {
    struct Case {
        const char* name;
        platform::HttpResponse answer;
        long long code;
        // Markup is removed from the server's text, which is then appended without a space: the
        // colour tags around "daily limit" vanish and the words follow the full stop directly. A
        // false isSuccess counts as a refusal even when review data comes with it.
        const char* error;
    } cases[] = {
        {"refused", sealed(R"({"isSuccess":false,"msg":"<color=red>daily limit</color>"})"), -1,
         "review is not pass right now.daily limit"},
        {"refused without msg", sealed(R"({"isSuccess":false})"), -1, "review is not pass right now."},
        {"refused with data", sealed(R"({"isSuccess":false,"data":{"reviewId":"r","timestamp":1}})"), -1,
         "review is not pass right now."},
        {"bad request", {400, "", ""}, 400, "HTTP 400"},
        {"forbidden", {403, "", ""}, 403, "HTTP 403"},
        {"not found", {404, "", ""}, 404, "HTTP 404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o;
        // Requests of the earlier cases stay in the history, so this case's request is found
        // relative to the count before it.
        size_t n = submits().size();
        redeem(item(3), o);
        ASSERT_EQ(submits().size(), n + 1);
        http.answer(submits()[n].id, c.answer);
        EXPECT_EQ(o.successes, 0);
        EXPECT_EQ(o.failures, 1);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.error, c.error);
        // The balance stays at 5 through the whole loop, which is why the next case can afford the
        // price of 3 again.
        EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 5);
        EXPECT_EQ(RdmStore::GetString("review_ids"), "");
        EXPECT_FALSE(RdmApi::GetPendingRedeem());
        EXPECT_FALSE(ts.encrypted.hasKey(RdmRedeemLedger::PENDING_KEY));
        // This goes just past the 30 seconds after which an unclear outcome would be asked again.
        run(31);
        EXPECT_EQ(submits().size(), n + 1) << "a refusal is never asked again";
    }
}

// Every ending without a readable answer: the server may have accepted the request.
TEST_F(RdmRedeem, UnknownOutcomesStayPendingUntilTheSameRequestIsAnswered) {
    struct Case {
        const char* name;
        // The cases fall into three groups: statuses that do not say whether the request was
        // carried out, transport errors with status 0, and 200 answers that are damaged or
        // incomplete. Among the 4xx codes, 408, 409 and 429 belong here, unlike 400, 403 and 404.
        // A review id with a comma is rejected because the comma separates the ids in the stored
        // list.
        platform::HttpResponse answer;
    } cases[] = {
        {"server error", {500, "", ""}},
        {"bad gateway", {502, "", ""}},
        {"unavailable", {503, "injected fault", ""}},
        {"gateway time-out", {504, "", ""}},
        {"request time-out", {408, "", ""}},
        {"conflict", {409, "", ""}},
        {"too many requests", {429, "", ""}},
        {"redirect", {303, "", ""}},
        {"time-out", {0, "", "timed out"}},
        {"dropped connection", {0, "", "Empty reply from server"}},
        {"answer cut short", {200, "", "answer too long"}},
        {"empty body", {200, "", ""}},
        {"not base64", {200, "***", ""}},
        {"another key", sealed(ACCEPT, OTHER_KEY)},
        {"not json", sealed("<html>accepted</html>")},
        {"no isSuccess", sealed(R"({"data":{"reviewId":"r","timestamp":1}})")},
        {"isSuccess as text", sealed(R"({"isSuccess":"true","data":{"reviewId":"r","timestamp":1}})")},
        {"no data", sealed(R"({"isSuccess":true})")},
        {"no review id", sealed(R"({"isSuccess":true,"data":{"timestamp":1}})")},
        {"review id with a comma", sealed(R"({"isSuccess":true,"data":{"reviewId":"a,b","timestamp":1}})")},
        {"timestamp as text", sealed(R"({"isSuccess":true,"data":{"reviewId":"r","timestamp":"1"}})")},
        {"timestamp beyond 32 bits", sealed(R"({"isSuccess":true,"data":{"reviewId":"r","timestamp":4294967296}})")},
    };
    listen();
    // The 22 cases take 3 each, 66 in all. The opening 5 would not last, while 105 leaves 39 at
    // the end.
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "PayPal", 100);
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double before = RdmApi::GetCash("PayPal");
        Outcome o;
        size_t n = submits().size();
        redeem(item(3), o);
        ASSERT_EQ(submits().size(), n + 1);
        // This has to be a copy: submits() returns a temporary list, and a reference into it would
        // dangle.
        const FakeHttp::Request first = submits()[n];
        http.answer(first.id, c.answer);
        EXPECT_EQ(o.failures, 1);
        // The caller gets a failure with a code of its own that means undecided. Nothing is
        // deducted and the record stays.
        EXPECT_EQ(o.code, Manager::CODE_PENDING);
        EXPECT_EQ(o.error, Manager::PENDING_MESSAGE);
        EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), before);
        ASSERT_TRUE(RdmApi::GetPendingRedeem());
        EXPECT_EQ(RdmApi::GetPendingRedeem()->requestId, first.header("Idempotency-Key"));

        // One redeem can be open at a time. The second is refused locally and leaves the pending
        // one untouched.
        Outcome second;
        redeem(item(1), second);
        run(0.1);
        EXPECT_EQ(second.code, Manager::CODE_LOCAL);
        EXPECT_EQ(second.error, Manager::BUSY_MESSAGE);

        // With the 0.1 seconds above this reaches 29.1, before the retry is due, and the next
        // second takes it to 30.1.
        run(29);
        EXPECT_EQ(submits().size(), n + 1) << "asked again after 30 s, not before";
        run(1);
        ASSERT_EQ(submits().size(), n + 2);
        const FakeHttp::Request retry = submits()[n + 1];
        // The same key lets the server recognise a request it may have accepted already. A new key
        // could make one redeem count twice.
        EXPECT_EQ(retry.header("Idempotency-Key"), first.header("Idempotency-Key"));
        EXPECT_EQ(retry.body, first.body) << "the same request, byte for byte";

        const std::string reviewId = "rv-" + std::to_string(++round);
        http.answer(retry.id, sealed(accept(reviewId)));
        EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), before - 3);
        EXPECT_FALSE(RdmApi::GetPendingRedeem());
        // The caller's callbacks were used up by the pending message, so the settlement reaches
        // the game through the listener.
        ASSERT_EQ(settled.size(), static_cast<size_t>(round));
        EXPECT_TRUE(settled.back().accepted);
        EXPECT_EQ(settled.back().detail, reviewId);
        EXPECT_EQ(settled.back().timestamp, 1766448123);
        EXPECT_EQ(settled.back().redeem.requestId, first.header("Idempotency-Key"));
        EXPECT_EQ(o.successes, 0) << "the first callbacks have answered already";
        EXPECT_EQ(o.failures, 1);
        // Two more retry periods pass, enough to show that the settlement also stopped the timer.
        run(61);
        EXPECT_EQ(submits().size(), n + 2) << "settled: nothing more is sent";
    }
    // One comma per accepted id: an id lost or stored twice would change the count.
    const std::string ids = RdmStore::GetString("review_ids");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ','), round) << ids;
}

TEST_F(RdmRedeem, TheRetryGoesOnEveryThirtySecondsAndARefusalEndsIt) {
    listen();
    Outcome o;
    redeem(item(3), o);
    // The first unclear answer comes at once, so the retries below go out at about 30, 60 and 90
    // seconds and end in a time-out each.
    http.answer(submits()[0].id, {503, "", ""});
    for (int i = 1; i <= 3; ++i) {
        run(30);
        ASSERT_EQ(submits().size(), static_cast<size_t>(i + 1));
        http.answer(submits()[i].id, {0, "", "timed out"});
    }
    EXPECT_NEAR(submits()[3].sentAt - submits()[2].sentAt, 30, 0.1);
    run(30);
    ASSERT_EQ(submits().size(), 5u);
    // The fifth request is left hanging for two periods. A retry on top of it would put two copies
    // of one redeem on the way.
    run(60);
    EXPECT_EQ(submits().size(), 5u) << "one request at a time: none while the last is unanswered";
    answerSubmit(4, R"({"isSuccess":false,"msg":"account blocked"})");
    // A refusal after several unclear answers still ends the redeem, and the balance keeps the
    // full 5 because nothing was taken in advance.
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 5);
    EXPECT_FALSE(RdmApi::GetPendingRedeem());
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_FALSE(settled[0].accepted);
    EXPECT_EQ(settled[0].detail, "review is not pass right now.account blocked");
    EXPECT_EQ(settled[0].timestamp, 0);
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(RdmSdk::instance->rdmCallbackManager->LastOutcome()->result, "refused");
    run(120);
    EXPECT_EQ(submits().size(), 5u);
}

TEST_F(RdmRedeem, NothingIsSentWhileNothingIsPending) {
    // Four retry periods pass without a record to ask about.
    run(120);
    EXPECT_TRUE(submits().empty());
}

TEST_F(RdmRedeem, APendingRedeemIsAskedForAtTheNextStartAndNoticedOnce) {
    Outcome o;
    redeem(item(3), o);
    const std::string id = submits()[0].header("Idempotency-Key");
    const std::string body = submits()[0].body;
    // The engine is gone but the record is in the encrypted store, and that is what the next start
    // works from.
    restart();  // ends before any answer
    ASSERT_TRUE(RdmApi::GetPendingRedeem()) << "read from the store without an engine";
    EXPECT_EQ(RdmApi::GetPendingRedeem()->requestId, id);

    ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
    // The stored request goes out right after the start and does not wait for a 30-second period.
    run(0.1);
    ASSERT_EQ(submits().size(), 2u);
    EXPECT_EQ(submits()[1].header("Idempotency-Key"), id);
    EXPECT_EQ(submits()[1].body, body);
    answerSubmit(1, accept("rv-9", 1766450000));
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 2);
    EXPECT_EQ(RdmStore::GetString("review_ids"), ",rv-9");
    EXPECT_EQ(o.failures + o.successes, 0) << "that run's callbacks are gone";

    // Nobody listened yet: the game hears of it once a listener is set.
    ASSERT_EQ(RdmRedeemLedger::LoadNotices().size(), 1u);
    listen();
    EXPECT_TRUE(settled.empty()) << "never inside the call";
    // The notice is delivered on the next turn, so a listener may be set before the code around it
    // is ready to be called. Delivery also removes it from the store.
    run(0.1);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_TRUE(settled[0].accepted);
    EXPECT_EQ(settled[0].detail, "rv-9");
    EXPECT_EQ(settled[0].timestamp, 1766450000);
    EXPECT_EQ(settled[0].redeem.requestId, id);
    EXPECT_EQ(settled[0].redeem.itemName, "PayPal 3");
    EXPECT_TRUE(RdmRedeemLedger::LoadNotices().empty());

    // A third start has neither a record nor a notice left, so it sends nothing and the listener
    // stays at one call.
    restart();
    ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
    listen();
    run(60);
    EXPECT_EQ(submits().size(), 2u);
    EXPECT_EQ(settled.size(), 1u);
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 2);
}

// The deduction (plain store) and the end of the record (encrypted store) are two commits; a
// kill between them must not deduct the same answer twice.
TEST_F(RdmRedeem, AKillBetweenTheTwoStoresDeductsOnce) {
    CrashableStore secure;
    // The encrypted store is swapped before the redeem, so the pending record is written and
    // committed here.
    ts.services.encrypted = &secure;
    listen();
    Outcome o;
    redeem(item(3), o);
    // From here on the removal of the record stays in memory, while the plain store still commits
    // the new balance and the review id.
    secure.dropSaves = true;  // the process dies right after the balance is saved
    answerSubmit(0, ACCEPT);
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 2);
    restart();
    // The rollback comes after the old engine has ended, so nothing of that run can write to the
    // store afterwards. It brings back the last commit, which still holds the record.
    secure.crash();
    secure.dropSaves = false;
    ASSERT_TRUE(RdmApi::GetPendingRedeem()) << "the record came back with the crash";

    ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
    listen();
    run(0.1);
    ASSERT_EQ(submits().size(), 2u);
    answerSubmit(1, ACCEPT);  // the server repeats its first answer
    // A second deduction would leave 2 - 3 = -1. The balance stays at 2, the id is listed once,
    // and the repeated answer still clears the record.
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 2);
    EXPECT_DOUBLE_EQ(RdmSdk::instance->achievementManager->GetRandCash("PayPal"), 2);
    EXPECT_EQ(RdmStore::GetString("review_ids"), ",rv-17");
    EXPECT_FALSE(RdmApi::GetPendingRedeem());
    // The first answer went to the caller's callbacks, so the listener hears of the second one
    // alone.
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_TRUE(settled[0].accepted);
}

TEST_F(RdmRedeem, LocalRefusalsSendNothing) {
    // Values can be set here but never committed, which stands for a full or broken disk. Without
    // a saved record the request must not leave, because a crash would then lose track of it.
    struct NoSave : platform::MemoryPrefStore {
        bool save() override { return false; }
    } noSave;
    auto allAmazon = [this](Outcome& o) {
        auto [ok, ko] = callbacks(o);
        RdmApi::SendReviewWithAllAmount(ACCOUNT, ACCOUNT, "Amazon", ok, ko);
    };
    auto three = [this](Outcome& o) { redeem(item(3), o); };
    struct Case {
        const char* name;
        // A setup changes one condition and ask makes the request, so the message can be traced to
        // that one cause.
        std::function<void()> setup;
        std::function<void(Outcome&)> ask;
        const char* message;
    } cases[] = {
        {"price above the balance", [] {}, [this](Outcome& o) { redeem(item(5.01), o); }, Manager::TOO_LOW_MESSAGE},
        {"zero balance", [] {}, allAmazon, Manager::NOTHING_MESSAGE},
        {"balance below zero", [] { RdmApi::AddCashWithType(CoinRuleType::Fixed, "Amazon", -2); }, allAmazon,
         Manager::NOTHING_MESSAGE},
        {"price 0", [] {}, [this](Outcome& o) { redeem(item(0), o); }, Manager::NOTHING_MESSAGE},
        {"price below 0", [] {}, [this](Outcome& o) { redeem(item(-1), o); }, Manager::NOTHING_MESSAGE},
        {"price not a number", [] {}, [this](Outcome& o) { redeem(item(std::nan("")), o); }, Manager::NOTHING_MESSAGE},
        {"no server address", [this] { ts.services.settings.rewardServerUrl = ""; }, three, Manager::UNAVAILABLE_MESSAGE},
        {"address in the clear", [this] { ts.services.settings.rewardServerUrl = "http://rewards.example.com"; }, three,
         Manager::UNAVAILABLE_MESSAGE},
        {"no key", [this] { ts.services.settings.rewardKey = ""; }, three, Manager::UNAVAILABLE_MESSAGE},
        {"no http client", [this] { ts.services.http = nullptr; }, three, Manager::UNAVAILABLE_MESSAGE},
        {"the record cannot be saved", [&] { ts.services.encrypted = &noSave; }, three, Manager::UNAVAILABLE_MESSAGE},
    };
    // Taken before any setup runs and put back after each case, so a missing key or client does
    // not leak into the next one. The balances are not part of it: Amazon stays at -2 after its
    // case.
    const platform::Services saved = ts.services;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        Outcome o;
        c.ask(o);
        EXPECT_EQ(o.failures, 0) << "never inside the call";
        // Even a refusal decided on the spot is reported after the call has returned, so a caller
        // meets one order of events for local and server outcomes.
        run(0.1);
        EXPECT_EQ(o.failures, 1);
        EXPECT_EQ(o.successes, 0);
        EXPECT_EQ(o.code, Manager::CODE_LOCAL);
        EXPECT_EQ(o.error, c.message);
        EXPECT_TRUE(submits().empty());
        EXPECT_FALSE(ts.encrypted.hasKey(RdmRedeemLedger::PENDING_KEY));
        // A record that was set but not saved has to be taken out again, or it would block later
        // redeems as a pending one.
        EXPECT_FALSE(noSave.hasKey(RdmRedeemLedger::PENDING_KEY));
        EXPECT_EQ(RdmSdk::instance->rdmCallbackManager->LastOutcome()->result, "local");
        ts.services = saved;
    }
    EXPECT_DOUBLE_EQ(RdmApi::GetCash("PayPal"), 5);

    // Together with the case of 5.01 above this fixes the limit: a price equal to the balance of 5
    // is sent, one cent more is not.
    Outcome exact, second;
    redeem(item(5), exact);
    EXPECT_EQ(submits().size(), 1u) << "the whole balance's worth is sent";
    // This one is refused because the first is still open, not for lack of cash, since nothing is
    // deducted until the server accepts.
    redeem(item(1), second);
    run(0.1);
    EXPECT_EQ(second.error, Manager::BUSY_MESSAGE);
    EXPECT_EQ(submits().size(), 1u);
}

TEST_F(RdmRedeem, TheWholeBalanceIsRedeemedAsSentEvenIfAwardsArriveMeanwhile) {
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "Amazon", 3.2);
    Outcome o;
    auto [ok, ko] = callbacks(o);
    RdmApi::SendReviewWithAllAmount(ACCOUNT, ACCOUNT, "Amazon", ok, ko);
    ASSERT_EQ(submits().size(), 1u);
    auto sent = nlohmann::json::parse(opened(submits()[0]));
    // For the whole balance the price and the amount are the same number, fixed at the moment of
    // sending.
    EXPECT_DOUBLE_EQ(sent["cashInfo"]["amount"].get<double>(), 3.2);
    EXPECT_DOUBLE_EQ(sent["cashInfo"]["itemValue"].get<double>(), 3.2);
    EXPECT_EQ(sent["cashInfo"]["itemName"], "AllAmount");
    EXPECT_EQ(sent["cashInfo"]["itemCurrency"], "Amazon");
    auto pending = RdmApi::GetPendingRedeem();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->kind, "all");
    EXPECT_EQ(pending->itemIndex, -1);
    EXPECT_DOUBLE_EQ(pending->itemValue, 3.2);
    // This award arrives between the request and its answer. The deduction uses the recorded 3.2
    // and not the balance of 4.2, so 1 remains; clearing the balance to zero would swallow the
    // award.
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "Amazon", 1);
    answerSubmit(0, ACCEPT);
    EXPECT_EQ(o.successes, 1);
    EXPECT_NEAR(RdmApi::GetCash("Amazon"), 1, 1e-12);
}

// The place in the configuration is found by comparing more than the name, and -1 marks an item
// that is not there.
TEST_F(RdmRedeem, TheRecordNamesAConfiguredItemByItsPlace) {
    // The balance of 15 covers the configured item and the second redeem of 5 after it.
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "PayPal", 10);
    Outcome o;
    redeem(*RdmApi::GetRdmItemByIndex("PayPal", 1), o);
    EXPECT_EQ(RdmApi::GetPendingRedeem()->itemIndex, 1);
    EXPECT_EQ(RdmApi::GetPendingRedeem()->itemName, "PayPal 10");
    answerSubmit(0, ACCEPT);
    const std::string firstId = submits()[0].header("Idempotency-Key");
    // Recording index 1 here would let the game treat a redeem of 5 as the configured item with
    // the same name.
    redeem(item(5, "PayPal 10"), o);  // the name of an item, another value
    EXPECT_EQ(RdmApi::GetPendingRedeem()->itemIndex, -1);
    EXPECT_NE(submits()[1].header("Idempotency-Key"), firstId) << "every redeem has an id of its own";
}

TEST_F(RdmRedeem, TheDriverRedeemsAndShowsTheOutcome) {
    registerRewardEngineDriver();
    app::LineSource lines(std::make_unique<std::istringstream>());
    std::ostringstream out;
    app::Driver driver(lines, out, {});
    using J = app::Driver::Json;
    // The commands fail for an unknown currency, an index past the end, a word that names no item,
    // a missing account and an empty one. They are rejected as malformed before a redeem is tried.
    for (const char* bad : {R"({"currency":"Euro","item":0,"account":"a@example.com"})",
                            R"({"currency":"PayPal","item":7,"account":"a@example.com"})",
                            R"({"currency":"PayPal","item":"some","account":"a@example.com"})",
                            R"({"currency":"PayPal","item":0})", R"({"currency":"PayPal","item":0,"account":""})"}) {
        J r = driver.execute(J{{"cmd", "rdm"}, {"redeem", J::parse(bad)}});
        EXPECT_FALSE(r["ok"].get<bool>()) << bad;
    }
    EXPECT_TRUE(submits().empty());

    J r = driver.execute(J::parse(R"({"cmd":"rdm","redeem":{"currency":"PayPal","item":0,"account":"a@example.com"}})"));
    EXPECT_TRUE(r["ok"].get<bool>()) << r.dump();
    EXPECT_TRUE(r["sent"].get<bool>());
    ASSERT_EQ(submits().size(), 1u);
    // The driver hands back the key the request carried, so a script can match its command to what
    // the server received.
    EXPECT_EQ(r["requestId"], submits()[0].header("Idempotency-Key"));
    J rdm = driver.snapshot()["rdm"];
    EXPECT_EQ(rdm["pending"]["itemName"], "PayPal 5");
    EXPECT_EQ(rdm["pending"]["itemIndex"], 0);
    EXPECT_EQ(rdm["pending"]["kind"], "item");
    // An unclear ending shows as pending in lastRedeem, and the pending entry stays beside it.
    http.answer(submits()[0].id, {0, "", "timed out"});
    EXPECT_EQ(driver.snapshot()["rdm"]["lastRedeem"]["result"], "pending");
    EXPECT_EQ(driver.snapshot()["rdm"]["lastRedeem"]["msg"], Manager::PENDING_MESSAGE);

    r = driver.execute(J::parse(R"({"cmd":"rdm","redeem":{"currency":"PayPal","item":"all","account":"a@example.com"}})"));
    // The open redeem blocks this one. It is not sent and so takes no place in the history, which
    // makes index 1 below the retry of the first.
    EXPECT_FALSE(r["sent"].get<bool>());
    EXPECT_EQ(driver.snapshot()["rdm"]["lastRedeem"]["result"], "local");
    run(30);
    answerSubmit(1, ACCEPT);
    rdm = driver.snapshot()["rdm"];
    EXPECT_TRUE(rdm["pending"].is_null());
    // The settlement replaces the local refusal that was shown last, so lastRedeem follows the
    // newest outcome and not the newest command.
    EXPECT_EQ(rdm["lastRedeem"]["result"], "accepted");
    EXPECT_EQ(rdm["lastRedeem"]["msg"], "rv-17");
    EXPECT_DOUBLE_EQ(rdm["cash"]["PayPal"].get<double>(), 0);
}

// The driver's commands have no screen behind them, so their first answers go to the listener too,
// whereas a caller with callbacks takes its first answer itself.
TEST_F(RdmRedeem, TheDriversRedeemOutcomesReachTheSettleListenerOnceEach) {
    registerRewardEngineDriver();
    app::LineSource lines(std::make_unique<std::istringstream>());
    std::ostringstream out;
    app::Driver driver(lines, out, {});
    listen();
    using J = app::Driver::Json;
    // One command is used three times. Its requests get the indexes 0 for the accepted one, 1 for
    // the refused one, 2 for the time-out and 3 for the retry of that.
    const J redeemFirst = J::parse(R"({"cmd":"rdm","redeem":{"currency":"PayPal","item":0,"account":"a@example.com"}})");

    // Accepted at once: heard as the screens' own request would be, once.
    ASSERT_TRUE(driver.execute(redeemFirst)["sent"].get<bool>());
    answerSubmit(0, ACCEPT);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_TRUE(settled[0].accepted);
    EXPECT_EQ(settled[0].redeem.kind, "item");
    EXPECT_EQ(settled[0].redeem.itemIndex, 0);
    EXPECT_EQ(settled[0].detail, "rv-17");

    // Refused by the server: heard as a refusal with its text.
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "PayPal", 5);
    ASSERT_TRUE(driver.execute(redeemFirst)["sent"].get<bool>());
    answerSubmit(1, R"({"isSuccess":false,"msg":"limit"})");
    ASSERT_EQ(settled.size(), 2u);
    EXPECT_FALSE(settled[1].accepted);
    EXPECT_EQ(settled[1].detail, "review is not pass right now.limit");

    // Refused before sending, or not known yet: nothing to hear now; the unknown one is heard
    // when it settles.
    EXPECT_FALSE(driver.execute(J::parse(R"({"cmd":"rdm","redeem":{"currency":"Amazon","item":"all","account":"a@example.com"}})"))["sent"]);
    ASSERT_TRUE(driver.execute(redeemFirst)["sent"].get<bool>());
    http.answer(submits()[2].id, {0, "", "timed out"});
    // Long enough for a deferred call to arrive if one had been queued for the local refusal or
    // the time-out.
    run(1);
    EXPECT_EQ(settled.size(), 2u);
    run(30);
    answerSubmit(3, accept("rv-18"));
    ASSERT_EQ(settled.size(), 3u);
    EXPECT_TRUE(settled[2].accepted);
    EXPECT_EQ(settled[2].detail, "rv-18");
}

TEST_F(RdmRedeem, LogsNeverShowTheKeyTheBodyOrTheIds) {
    std::string path = dir.path + "/log.txt";
    // The file, the level and the debug switch are set before the restart, so the lines of the
    // start itself are captured as well.
    ASSERT_TRUE(platform::log::openFile(path));
    platform::log::setMinLevel(platform::log::Level::Debug);
    sdk.setDebug(true);
    restart();
    ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
    Outcome o;
    redeem(item(3), o);
    // One refusal and one server error follow, so the logging of both endings is searched for
    // secrets.
    answerSubmit(0, R"({"isSuccess":false,"msg":"no"})");
    redeem(item(3), o);
    http.answer(submits()[1].id, {500, "", ""});
    // The file is closed before it is read, and the level is put back because the log settings
    // outlast this test.
    platform::log::closeFile();
    platform::log::setMinLevel(platform::log::Level::Info);
    std::string log = testsupport::readFile(path);
    // Without this check an empty log would pass the search for secrets below.
    EXPECT_NE(log.find("rdm:"), std::string::npos) << "the debug switch turns the lines on";
    // The body is looked for in both forms, readable and sealed as it was sent.
    for (std::string secret : {std::string(KEY), std::string(ACCOUNT), std::string("device-4242"),
                               std::string("adid-9999"), opened(submits()[0]), submits()[0].body})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(RdmRedeem, TheLogIsQuietWithoutTheDebugSwitch) {
    std::string path = dir.path + "/quiet.txt";
    ASSERT_TRUE(platform::log::openFile(path));
    restart();
    ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
    // A question is asked as well, so the silence covers ordinary use and not the start alone.
    RdmApi::ShowCollectWithEvent("PayPal", "ComboPP");
    platform::log::closeFile();
    EXPECT_EQ(testsupport::readFile(path).find("rdm:"), std::string::npos);
}

namespace {

// Works without starting the engine: the time endpoint is scripted through onTime, and the
// services are enough for the clock.
class RdmServerTime : public RdmFixture {
protected:
    void answerMs(const std::string& body) {
        // The time answer is plain JSON and not sealed like the configuration and redeem answers.
        // The handler keeps its own copy of the body.
        onTime = [body](const FakeHttp::Request&) { return std::optional(platform::HttpResponse{200, body, ""}); };
    }
};

}  // namespace

TEST_F(RdmServerTime, MillisecondsAreTruncatedAndBadAnswersFail) {
    struct Case {
        const char* body;
        bool ok;
        // Whole seconds after dropping the milliseconds: 1766448000999 gives 1766448000 and is not
        // rounded up. Accepted times start at 1577836800000 and end just before 4102444800000. The
        // two largest figures are the limits of signed and unsigned 64-bit numbers, which must
        // fail cleanly and not wrap into the range.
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
        // Zero stands for no answer here, since no accepted time is that small. A failing case
        // must leave it alone and call the failure callback once.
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
    // A time request gives up after 5 seconds, where the configuration and redeem requests wait
    // 15.
    EXPECT_DOUBLE_EQ(gets[0].timeout, 5);
}

TEST_F(RdmServerTime, TheGameClockRunsFromTheServerTimeAndIgnoresTheDevice) {
    // A mark made without a server time is dropped and not filled from the device clock, which the
    // player can change.
    ServerTimeHelper::markTimestamp("mark");
    EXPECT_FALSE(ts.encrypted.hasKey("mark")) << "no server time yet";
    // Two seconds pass before the request, so the time at app open has to come out 2 below the
    // server's answer.
    run(2);
    answerMs(R"({"timestamp":1800000000500})");
    ServerTimeHelper::getServerTime();
    // The second call finds the first request still under way and adds none.
    ServerTimeHelper::getServerTime();  // one request is enough
    run(0.05);
    ASSERT_TRUE(ServerTimeHelper::hasServerTime());
    EXPECT_EQ(ServerTimeHelper::serverTimeAtAppOpen, 1800000000 - 2);
    EXPECT_EQ(ts.encrypted.getInt("last_server_timestamp"), 1800000000);
    EXPECT_FALSE(ts.encrypted.getString("last_requested_stime_local_time").empty());
    EXPECT_EQ(http.to("/timestamp").size(), 1u);

    // The device date jumps back 30 days. The game clock adds the running time to the server time
    // at app open: 1799999998 plus 12 full seconds is 1800000010.
    w.wallClock().setEpoch(EPOCH - 86400 * 30);  // the device date moves; the game clock does not
    run(10);
    EXPECT_EQ(ServerTimeHelper::nowTimestamp(), 1800000000 + 10);
    ServerTimeHelper::markTimestamp("mark");
    EXPECT_EQ(ServerTimeHelper::getMarkedTimestamp("mark"), 1800000010);
    EXPECT_TRUE(ServerTimeHelper::hasMarkedTimestamp("mark"));
    // An unknown mark reads as 0, so hasMarkedTimestamp() is the way to tell a missing mark from a
    // stored one.
    EXPECT_EQ(ServerTimeHelper::getMarkedTimestamp("other"), 0);

    ServerTimeHelper::getServerTime();
    run(0.05);
    EXPECT_EQ(http.to("/timestamp").size(), 1u) << "known time: no request";
}

TEST_F(RdmServerTime, AnAbsurdAnswerLeavesTheClockUnsetAndLateServerTimesDoNotOverflow) {
    run(1);
    // An answer outside the accepted range counts as a failed request: the clock stays unset,
    // nothing is stored, and the next call may ask again.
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
    // The value is above 2147483647, the largest signed 32-bit number, so it has to be read back
    // as a 64-bit one.
    EXPECT_EQ(ts.encrypted.getLong("last_server_timestamp"), int64_t{4102444000});
}

TEST_F(RdmServerTime, AFailedRequestCanBeRepeated) {
    int known = 0;
    // The hook may use the clock at once, because the time is in place before it is called.
    ServerTimeHelper::setOnServerTimeKnown([&] {
        EXPECT_TRUE(ServerTimeHelper::hasServerTime());
        ++known;
    });
    // A failed request must not call the hook, and it must clear the way for another request.
    onTime = [](const FakeHttp::Request&) { return std::optional(down()); };
    ServerTimeHelper::getServerTime();
    run(0.05);
    EXPECT_FALSE(ServerTimeHelper::hasServerTime());
    EXPECT_EQ(known, 0);
    answerMs(R"({"timestamp":1800000000000})");
    ServerTimeHelper::getServerTime();
    run(0.05);
    EXPECT_TRUE(ServerTimeHelper::hasServerTime());
    EXPECT_EQ(http.to("/timestamp").size(), 2u);
    EXPECT_EQ(known, 1) << "told once, when the time came in";
    // With the time known this call has nothing to fetch, and the hook does not fire again.
    ServerTimeHelper::getServerTime();
    run(0.05);
    EXPECT_EQ(known, 1);
}

TEST_F(RdmServerTime, TheEngineAndTheBootRequestsAnswerEachTheirOwn) {
    answerMs(R"({"timestamp":1766448000000})");
    // Creating the engine sends a time request of its own, without Init. With the clock's request
    // that makes two, and neither stands in for the other.
    RdmSdk::Create();
    ServerTimeHelper::getServerTime();
    EXPECT_EQ(http.to("/timestamp").size(), 2u);
    run(0.05);
    // The day count rests on the engine's answer and the clock on its own, so both checks have to
    // hold after the two answers.
    EXPECT_EQ(RdmApi::GetDayActive(), 1);
    EXPECT_TRUE(ServerTimeHelper::hasServerTime());
}
