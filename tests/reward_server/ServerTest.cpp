/*
 * Runs a real reward server on loopback and checks what it answers, lists and stores. A game
 * request travels as JSON, encrypted and then Base64 encoded, to the config or submit path, and
 * the answer is opened the same way in reverse. The admin paths set the clock, profile, redeem
 * policy and faults, which stay in force for later requests of the same test, and they list what
 * the server received. Stored redeems are also read straight from the SQLite file, past the
 * server. Each fixture test has its own server and database folder; the tests at the end need no
 * running server and check keys, options and the shipped profiles.
 */
#include "RewardServer.h"
#include "ServerOptions.h"
#include "platform/net/Crypto.h"
#include "platform/store/Base64.h"

#include <httplib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;
using rewardserver::RewardServer;
using rewardserver::ServerOptions;

const std::string kKey = "Ts9vQ2mX7pL4rB8n";  // a key for these tests only
const fs::path kProfiles = fs::path(QUINTILE_SOURCE_DIR) / "tools/reward_server/profiles";

std::string readFile(const fs::path& p) {
    // Opened as binary, since the result is compared byte for byte with served answers. A file
    // that cannot be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The key is a parameter so that a test can seal with one the server does not hold. The encryption
// result is dereferenced unchecked, so the key must be 16 characters long.
std::string seal(const std::string& text, const std::string& key = kKey) {
    return platform::base64Encode(*platform::crypto::aes128EcbEncrypt(key, text));
}

// Opens an answer with the server's key. Nothing comes back when the body is not Base64 or does
// not decrypt, and because the result is an optional, comparing it with a string then simply
// fails.
std::optional<std::string> unseal(const std::string& body) {
    auto cipher = platform::base64DecodeToString(body);
    if (!cipher) return std::nullopt;
    return platform::crypto::aes128EcbDecrypt(kKey, *cipher);
}

Json configRequest() {
    // ordered_json keeps members in the order they are added, and the server reports on that
    // order: moving a line here would turn "orderOk" false.
    Json j;
    j["gameId"] = "quintile";
    j["system"] = "android";
    j["packageName"] = "com.example.quintile";
    j["deviceId"] = "device-1";
    j["idfa"] = "idfa-1";
    j["channel"] = "test";
    j["appVersion"] = "1.0.0";
    return j;
}

// A redeem that full.json accepts as it stands: a balance of 12.5 covers the item PayPal10 at 10.
// The account fills both paypalAccount and email. Note the order of the numbers, first the balance
// and then the item's value.
Json submitRequest(const std::string& account, double amount = 12.5, double value = 10) {
    Json j;
    j["gameId"] = "quintile";
    j["packageName"] = "com.example.quintile";
    j["system"] = "android";
    j["deviceId"] = "device-1";
    j["idfa"] = "idfa-1";
    j["cashInfo"]["amount"] = amount;
    j["cashInfo"]["paypalAccount"] = account;
    j["cashInfo"]["email"] = account;
    j["cashInfo"]["itemName"] = "PayPal10";
    j["cashInfo"]["itemValue"] = value;
    j["cashInfo"]["itemCurrency"] = "PayPal";
    // Achievement values are sent as text even where they hold numbers; a bare 3 is answered with
    // 400.
    j["achievement"]["RDM_open_times"] = "3";
    j["achievement"]["RDM_cash_amount_PayPal"] = "12.5";
    return j;
}

// The columns of a stored redeem that the tests look at; fault is the answer_fault column, the
// name of the fault that hit the answer, or empty.
struct Row {
    std::string account;
    bool accepted;
    std::string reviewId, message, fault;
};

// Reads the rows over a second, read-only connection while the server may still be running, so it
// sees what has really been committed. Ordering by id gives the order of arrival. A database that
// cannot be opened gives no rows.
std::vector<Row> storedRows(const fs::path& db) {
    std::vector<Row> rows;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and that one has to be closed too.
        sqlite3_close(h);
        return rows;
    }
    sqlite3_stmt* q = nullptr;
    // When the statement cannot be prepared, for example because the table does not exist, q stays
    // null; the loop below tests for that and the result is empty.
    sqlite3_prepare_v2(h, "SELECT account, accepted, review_id, message, answer_fault FROM redeem_requests ORDER BY id", -1, &q,
                       nullptr);
    // A NULL column arrives as a null pointer and becomes an empty string, so the rows do not tell
    // NULL from "".
    auto text = [&](int i) {
        const auto* p = sqlite3_column_text(q, i);
        return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
    };
    while (q && sqlite3_step(q) == SQLITE_ROW) rows.push_back({text(0), sqlite3_column_int(q, 1) != 0, text(2), text(3), text(4)});
    // The statement goes before the connection: sqlite3_close refuses while one is still open.
    sqlite3_finalize(q);
    sqlite3_close(h);
    return rows;
}

// Starts a server with full.json for each test. gtest builds a new fixture object per test, so the
// folder, the database and the request counter all begin afresh.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quintile-rs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        startServer();
    }

    void TearDown() override {
        // The server must be stopped and gone before its database folder is removed. The null
        // check covers a test whose server never came up.
        client_.reset();
        if (server_) server_->stop();
        server_.reset();
        fs::remove_all(dir_);
    }

    // Also called in the middle of a test to restart. The database path is the same each time, so
    // a second server finds the rows of the first, while clock, policy and faults begin anew with
    // it.
    void startServer() {
        ServerOptions o;
        o.key = kKey;
        o.configFile = (kProfiles / "full.json").string();
        o.dbPath = db().string();
        std::string why;
        server_ = RewardServer::create(o, &why);
        ASSERT_TRUE(server_) << why;
        ASSERT_TRUE(server_->start());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        client_->set_read_timeout(10, 0);
    }

    fs::path db() const { return dir_ / "redeem.db"; }

    // A redeem gets a request id of its own unless one is given.
    httplib::Result post(const std::string& path, const std::string& body, std::string requestId = "") {
        httplib::Headers headers;
        // Without an id of its own, a second redeem would be taken for a repeat of the first and
        // get its answer. The ids run test-request-1, test-request-2 and so on; an id given by the
        // caller is passed on unchanged and does not advance the counter.
        if (path == "/submitV2_1" && requestId.empty()) requestId = "test-request-" + std::to_string(++requests_);
        if (!requestId.empty()) headers.emplace("Idempotency-Key", requestId);
        return client_->Post(path.c_str(), headers, body, "text/plain");
    }
    httplib::Result postSealed(const std::string& path, const Json& doc, const std::string& requestId = "") {
        return post(path, seal(doc.dump()), requestId);
    }

    // Sends an admin command and returns its parsed answer. A wrong status is recorded as a
    // failure but does not stop the test, and an answer that is not JSON comes back as a discarded
    // value.
    Json admin(const std::string& path, const Json& body, int expectStatus = 200) {
        auto r = client_->Post(path.c_str(), body.dump(), "application/json");
        EXPECT_TRUE(r) << path;
        if (!r) return Json();
        EXPECT_EQ(r->status, expectStatus) << path << " " << r->body;
        return Json::parse(r->body, nullptr, false);
    }

    Json adminGet(const std::string& path) {
        auto r = client_->Get(path.c_str());
        EXPECT_TRUE(r && r->status == 200) << path;
        return r ? Json::parse(r->body, nullptr, false) : Json();
    }

    // The decrypted answer of one exchange, or nothing.
    std::optional<std::string> exchange(const std::string& path, const Json& doc, const std::string& requestId = "") {
        auto r = postSealed(path, doc, requestId);
        // No connection, a status other than 200 and a body that does not open all end as nothing,
        // so one ASSERT_TRUE in a test covers the three.
        if (!r || r->status != 200) return std::nullopt;
        return unseal(r->body);
    }

    fs::path dir_;
    std::unique_ptr<RewardServer> server_;
    std::unique_ptr<httplib::Client> client_;
    int requests_ = 0;
};

TEST_F(ServerTest, ConfigAnswersTheProfileSealedWithTheKey) {
    auto r = postSealed("/mulitConfigV2_1", configRequest());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain");
    auto text = unseal(r->body);
    ASSERT_TRUE(text.has_value());
    // Compared as text and not as parsed JSON: the profile has to be served with the very bytes of
    // its file.
    EXPECT_EQ(*text, readFile(kProfiles / "full.json"));

    const Json got = adminGet("/admin/requests");
    ASSERT_EQ(got["config"].size(), 1u);
    const Json& entry = got["config"][0];
    EXPECT_TRUE(entry["valid"].get<bool>());
    EXPECT_TRUE(entry["orderOk"].get<bool>());
    EXPECT_EQ(entry["contentType"], "text/plain");
    // Equality of ordered_json objects depends on the order of their members, so this also shows
    // that the listing keeps the order in which they were sent.
    EXPECT_EQ(entry["body"], configRequest());
    EXPECT_EQ(entry["profile"], "full.json");
}

TEST_F(ServerTest, ReportsMembersSentOutOfOrder) {
    Json shuffled;
    // Puts "system" before "gameId" and leaves the rest in place, the smallest change that breaks
    // the order.
    for (const char* name : {"system", "gameId", "packageName", "deviceId", "idfa", "channel", "appVersion"})
        shuffled[name] = configRequest()[name];
    ASSERT_TRUE(exchange("/mulitConfigV2_1", shuffled).has_value());
    Json submit = submitRequest("a@example.com");
    std::swap(submit["cashInfo"]["email"], submit["cashInfo"]["paypalAccount"]);  // same values, keys keep place
    // Assigning to an existing member of an ordered_json keeps its place, so a new order needs a
    // new object. Putting that object back under "cashInfo" leaves the outer order right; only the
    // inner one differs.
    Json cash;
    for (const char* name : {"paypalAccount", "amount", "email", "itemName", "itemValue", "itemCurrency"})
        cash[name] = submit["cashInfo"][name];
    submit["cashInfo"] = cash;
    // A wrong order is reported in the listing, yet the request is still answered.
    ASSERT_TRUE(exchange("/submitV2_1", submit).has_value());

    const Json got = adminGet("/admin/requests");
    EXPECT_FALSE(got["config"][0]["orderOk"].get<bool>());
    EXPECT_FALSE(got["submit"][0]["orderOk"].get<bool>());
}

TEST_F(ServerTest, RequestsThatDoNotOpenAnswer400AndAreNotStored) {
    // Each variant starts from a good request and spoils a single member, so the 400 can have no
    // other cause.
    Json missing = configRequest();
    missing.erase("channel");
    Json wrongType = configRequest();
    wrongType["appVersion"] = 1;
    Json noCash = submitRequest("x@example.com");
    noCash.erase("cashInfo");
    Json textAmount = submitRequest("x@example.com");
    textAmount["cashInfo"]["amount"] = "12.5";
    Json numericAchievement = submitRequest("x@example.com");
    numericAchievement["achievement"]["RDM_open_times"] = 3;
    struct Case {
        const char* name;
        std::string path;
        std::string body;
    };
    // The cases fail at different steps of opening a request: Base64, decryption, JSON, the
    // object, its members. The ten digits under "not whole blocks" decode well but cannot be AES
    // output, which comes in blocks of 16 bytes.
    const Case cases[] = {
        {"empty body", "/mulitConfigV2_1", ""},
        {"not Base64", "/mulitConfigV2_1", "{\"gameId\":\"x\"}"},
        {"another key", "/mulitConfigV2_1", seal(configRequest().dump(), "AAAAAAAAAAAAAAAA")},
        {"not whole blocks", "/mulitConfigV2_1", platform::base64Encode(std::string_view("0123456789"))},
        {"not JSON", "/mulitConfigV2_1", seal("gameId=quintile")},
        {"JSON array", "/mulitConfigV2_1", seal("[1,2]")},
        {"missing member", "/mulitConfigV2_1", seal(missing.dump())},
        {"member of the wrong type", "/mulitConfigV2_1", seal(wrongType.dump())},
        {"submit not Base64", "/submitV2_1", "%%%"},
        {"submit another key", "/submitV2_1", seal(submitRequest("x@example.com").dump(), "BBBBBBBBBBBBBBBB")},
        {"submit without cashInfo", "/submitV2_1", seal(noCash.dump())},
        {"submit amount as text", "/submitV2_1", seal(textAmount.dump())},
        {"submit achievement value as number", "/submitV2_1", seal(numericAchievement.dump())},
    };
    for (const auto& c : cases) {
        // post() adds a usable request id to the submits, so these are refused for their bodies
        // and not for a missing id.
        auto r = post(c.path, c.body);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, 400) << c.name;
    }
    EXPECT_TRUE(storedRows(db()).empty());
    const Json got = adminGet("/admin/requests");
    // Refused requests are listed all the same, marked as not valid.
    for (const auto& e : got["config"]) EXPECT_FALSE(e["valid"].get<bool>());
    // The server keeps answering after all of them.
    EXPECT_TRUE(exchange("/mulitConfigV2_1", configRequest()).has_value());
}

TEST_F(ServerTest, AcceptedRedeemAnswersReviewIdAndServerTimeAndIsStoredOnce) {
    // Setting a fixed time makes the answers predictable to the last character, so they can be
    // compared as whole texts.
    admin("/admin/clock", {{"timestamp", 1700000000}});
    auto first = exchange("/submitV2_1", submitRequest("one@example.com"));
    auto second = exchange("/submitV2_1", submitRequest("two@example.com"));
    ASSERT_TRUE(first && second);
    // The review id is "rv" and the number of the row, so the first two redeems of a new database
    // get rv1 and rv2.
    EXPECT_EQ(*first, R"({"isSuccess":true,"data":{"reviewId":"rv1","timestamp":1700000000}})");
    EXPECT_EQ(*second, R"({"isSuccess":true,"data":{"reviewId":"rv2","timestamp":1700000000}})");

    const auto rows = storedRows(db());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].account, "one@example.com");
    EXPECT_EQ(rows[0].reviewId, "rv1");
    EXPECT_TRUE(rows[0].accepted);
    EXPECT_EQ(rows[1].account, "two@example.com");

    const Json listed = adminGet("/admin/redeems");
    ASSERT_EQ(listed["redeems"].size(), 2u);
    EXPECT_EQ(listed["redeems"][0]["body"], submitRequest("one@example.com"));
    EXPECT_EQ(listed["redeems"][0]["itemValue"], 10.0);
    // Stored in seconds of the server's clock, which the admin call above has set, and not in real
    // time.
    EXPECT_EQ(listed["redeems"][0]["receivedAt"], 1700000000);
}

TEST_F(ServerTest, RedeemPolicyRefusesWithItsMessageUntilAcceptedAgain) {
    admin("/admin/redeem_policy", {{"accept", false}, {"message", "daily limit reached"}});
    auto refused = exchange("/submitV2_1", submitRequest("r@example.com"));
    ASSERT_TRUE(refused);
    // A refusal is an ordinary sealed answer with status 200: isSuccess is false, the policy's
    // message stands under "msg", and there is no "data".
    EXPECT_EQ(*refused, R"({"isSuccess":false,"msg":"daily limit reached"})");

    admin("/admin/redeem_policy", {{"accept", true}});
    auto accepted = exchange("/submitV2_1", submitRequest("r@example.com"));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(Json::parse(*accepted)["isSuccess"], true);

    // Both redeems have a row; the refused one keeps its message and has no review id.
    const auto rows = storedRows(db());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].accepted);
    EXPECT_EQ(rows[0].message, "daily limit reached");
    EXPECT_TRUE(rows[0].reviewId.empty());
    EXPECT_TRUE(rows[1].accepted);
    EXPECT_EQ(rows[1].reviewId, "rv2");  // ids follow rows, refused ones included
}

TEST_F(ServerTest, RedeemsSurviveARestartAndIdsGoOn) {
    ASSERT_TRUE(exchange("/submitV2_1", submitRequest("before@example.com")));
    client_.reset();
    server_->stop();
    server_.reset();
    startServer();
    // The counter for request ids lives in the fixture and goes on over the restart, so this is
    // test-request-2. Were it to send test-request-1 again, the stored answer rv1 would come back
    // in place of rv2.
    auto after = exchange("/submitV2_1", submitRequest("after@example.com"));
    ASSERT_TRUE(after);
    EXPECT_EQ(Json::parse(*after)["data"]["reviewId"], "rv2");
    const auto rows = storedRows(db());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].account, "before@example.com");
}

TEST_F(ServerTest, ARepeatedRequestIdIsAnsweredWithTheFirstAnswerAndNoNewRow) {
    admin("/admin/clock", {{"timestamp", 1700000000}});
    auto first = exchange("/submitV2_1", submitRequest("one@example.com"), "id-accepted-0001");
    ASSERT_TRUE(first);
    // The clock moves and the policy closes before the repeats, so an answer worked out anew would
    // differ in its time or be a refusal. Only the stored first answer can still match.
    admin("/admin/clock", {{"timestamp", 1700000500}});
    admin("/admin/redeem_policy", {{"accept", false}, {"message", "closed now"}});
    // The same id again, even with another body: the first answer, from its row.
    auto again = exchange("/submitV2_1", submitRequest("one@example.com"), "id-accepted-0001");
    // The id alone decides: this body names another account and an amount of 500, but neither is
    // looked at for the answer.
    auto other = exchange("/submitV2_1", submitRequest("forged@example.com", 500, 10), "id-accepted-0001");
    ASSERT_TRUE(again && other);
    EXPECT_EQ(*first, R"({"isSuccess":true,"data":{"reviewId":"rv1","timestamp":1700000000}})");
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(*other, *first);

    // A refusal is repeated as well, even once the policy accepts again.
    auto refused = exchange("/submitV2_1", submitRequest("two@example.com"), "id-refused-00002");
    admin("/admin/redeem_policy", {{"accept", true}});
    auto refusedAgain = exchange("/submitV2_1", submitRequest("two@example.com"), "id-refused-00002");
    ASSERT_TRUE(refused && refusedAgain);
    EXPECT_EQ(*refused, R"({"isSuccess":false,"msg":"closed now"})");
    EXPECT_EQ(*refusedAgain, *refused);

    // The first copy handled and its connection dropped: the client's repeat gets its answer.
    admin("/admin/fault", {{"kind", "drop"}, {"path", "/submitV2_1"}});
    // The redeem is stored before the connection is dropped, so the client sees a failure although
    // its row exists.
    EXPECT_FALSE(postSealed("/submitV2_1", submitRequest("three@example.com"), "id-dropped-00003"));
    auto afterDrop = exchange("/submitV2_1", submitRequest("three@example.com"), "id-dropped-00003");
    ASSERT_TRUE(afterDrop);
    // Row 1 is the accepted redeem, row 2 the refused one and row 3 the dropped one. The repeats
    // took no numbers.
    EXPECT_EQ(Json::parse(*afterDrop)["data"]["reviewId"], "rv3");

    const auto rows = storedRows(db());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].account, "one@example.com");
    const Json listed = adminGet("/admin/redeems");
    ASSERT_EQ(listed["redeems"].size(), 3u);
    EXPECT_EQ(listed["redeems"][0]["requestId"], "id-accepted-0001");
    EXPECT_EQ(listed["redeems"][1]["requestId"], "id-refused-00002");
    EXPECT_EQ(listed["redeems"][2]["requestId"], "id-dropped-00003");
    const Json submits = adminGet("/admin/requests")["submit"];
    // Every copy is listed, though only three were stored: three with the first id, two with the
    // second and two with the third.
    ASSERT_EQ(submits.size(), 7u);
    EXPECT_FALSE(submits[0]["replayed"].get<bool>());
    EXPECT_TRUE(submits[1]["replayed"].get<bool>());
    EXPECT_TRUE(submits[2]["replayed"].get<bool>());
    EXPECT_EQ(submits[1]["requestId"], "id-accepted-0001");
}

TEST_F(ServerTest, CopiesOfOneRequestArrivingTogetherMakeOneRow) {
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only to its own element, so no lock
    // is needed.
    std::vector<std::optional<std::string>> answers(8);
    for (size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] {
            // Every thread has its own client, for post() would send all copies over the shared
            // client_. They carry the same id on purpose.
            httplib::Client c("127.0.0.1", server_->port());
            auto r = c.Post("/submitV2_1", {{"Idempotency-Key", "id-concurrent-01"}}, seal(submitRequest("c@example.com").dump()),
                            "text/plain");
            if (r && r->status == 200) answers[i] = unseal(r->body);
        });
    for (auto& t : threads) t.join();
    // Whichever copy comes first makes the row; the other seven must find it instead of adding
    // one, and all eight answers name rv1.
    ASSERT_EQ(storedRows(db()).size(), 1u);
    for (const auto& a : answers) {
        ASSERT_TRUE(a);
        EXPECT_EQ(Json::parse(*a)["data"]["reviewId"], "rv1");
    }
}

TEST_F(ServerTest, RedeemsAreCheckedAgainstTheServedProfile) {
    auto item = [](const char* currency, const char* name, double value, double amount) {
        // submitRequest takes the amount before the value, the other way round from this helper.
        Json j = submitRequest("p@example.com", amount, value);
        j["cashInfo"]["itemCurrency"] = currency;
        j["cashInfo"]["itemName"] = name;
        return j;
    };
    // A listed item must match in currency, name and value, and its value may equal the amount: 25
    // out of 25 is accepted. AllAmount takes any value above 0 up to the amount, so 3.2 of 3.2
    // passes and 5 of 4 does not. The case with value 0 and amount 0 would be covered by its
    // balance, so it is the separate check on the value that refuses it.
    struct Case {
        const char* name;
        Json request;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {"a served item", item("PayPal", "PayPal10", 10, 12.5), nullptr},
        {"an amount just covering it", item("Amazon", "Amazon25", 25, 25), nullptr},
        {"the whole balance", item("Amazon", "AllAmount", 3.2, 3.2), nullptr},
        {"a forged amount", item("PayPal", "PayPal200", 200, 0.01), "the balance does not cover the item"},
        {"the whole balance above the amount", item("PayPal", "AllAmount", 5, 4), "the balance does not cover the item"},
        {"an unknown item", item("PayPal", "PayPal1000", 1000, 5000), "unknown item"},
        {"an item at another value", item("PayPal", "PayPal10", 1, 12.5), "unknown item"},
        {"an item of the other currency", item("PayPal", "Amazon25", 25, 30), "unknown item"},
        {"an unknown currency", item("Bitcoin", "PayPal10", 10, 12.5), "unknown currency"},
        {"a value of 0", item("PayPal", "AllAmount", 0, 0), "the item's value must be above 0"},
        {"a value below 0", item("PayPal", "AllAmount", -5, 1), "the item's value must be above 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = exchange("/submitV2_1", c.request);
        ASSERT_TRUE(answer);
        Json a = Json::parse(*answer);
        // A case without a refusal text must succeed, and any other must fail with exactly that
        // text.
        EXPECT_EQ(a["isSuccess"].get<bool>(), c.refusal == nullptr) << *answer;
        if (c.refusal) {
            EXPECT_EQ(a["msg"], c.refusal);
        }
    }
    const auto rows = storedRows(db());
    ASSERT_EQ(rows.size(), std::size(cases)) << "refusals are stored too, so their ids repeat them";
    // One row per case in the order of the table, so index 3 is "a forged amount".
    EXPECT_EQ(rows[3].message, "the balance does not cover the item");
    EXPECT_FALSE(rows[3].accepted);

    // This profile holds nothing but a false isSuccess, so it offers no currency at all, and a
    // redeem that was accepted under full.json is now refused.
    admin("/admin/profile", {{"name", "closed"}});
    auto closed = exchange("/submitV2_1", submitRequest("p@example.com"));
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, R"({"isSuccess":false,"msg":"unknown currency"})");
}

TEST_F(ServerTest, ARedeemWithoutAUsableRequestIdIsRefusedAndNotStored) {
    const std::string body = seal(submitRequest("n@example.com").dump());
    // The first case sends no header; the others are too short, or contain a space, a quote or a
    // letter outside ASCII.
    for (const char* id : {"", "short", "has space in it", "quote\"in-it-x", "ünicode-id-123"}) {
        SCOPED_TRACE(id);
        httplib::Headers headers;
        if (*id) headers.emplace("Idempotency-Key", id);
        auto r = client_->Post("/submitV2_1", headers, body, "text/plain");
        ASSERT_TRUE(r);
        // The refusal comes inside a sealed answer with status 200, not as an HTTP error. A body
        // that did not open would fail the next comparison, because an empty optional equals no
        // string.
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(unseal(r->body), R"({"isSuccess":false,"msg":"the request has no valid Idempotency-Key"})");
    }
    // Unlike a refusal by policy or by the item check, this one leaves no row.
    EXPECT_TRUE(storedRows(db()).empty());
}

TEST_F(ServerTest, ADatabaseFromBeforeRequestIdsGainsTheColumn) {
    // The running server has to let go of the database before the file can be replaced by an older
    // one.
    client_.reset();
    server_->stop();
    server_.reset();
    fs::remove(db());
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db().c_str(), &h), SQLITE_OK);
    // Builds the table without a column for the request id and puts one accepted redeem into it as
    // row 1 with rv1. The server has to add the column at its next start and keep this row.
    ASSERT_EQ(sqlite3_exec(h,
                           "CREATE TABLE redeem_requests (id INTEGER PRIMARY KEY AUTOINCREMENT, received_at INTEGER NOT NULL,"
                           " item_currency TEXT NOT NULL, item_name TEXT NOT NULL, item_value REAL NOT NULL, amount REAL NOT NULL,"
                           " account TEXT NOT NULL, email TEXT NOT NULL, body TEXT NOT NULL, accepted INTEGER NOT NULL,"
                           " review_id TEXT UNIQUE, message TEXT NOT NULL, answer_fault TEXT NOT NULL);"
                           "INSERT INTO redeem_requests VALUES (1, 5, 'PayPal', 'PayPal10', 10, 12, 'old@example.com',"
                           " 'old@example.com', '{}', 1, 'rv1', '', '');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
    startServer();
    auto next = exchange("/submitV2_1", submitRequest("new@example.com"));
    ASSERT_TRUE(next);
    // The numbering goes on after the old row 1.
    EXPECT_EQ(Json::parse(*next)["data"]["reviewId"], "rv2");
    const Json listed = adminGet("/admin/redeems");
    ASSERT_EQ(listed["redeems"].size(), 2u);
    // Rows from before the column have no id, listed as null and not as an empty text.
    EXPECT_TRUE(listed["redeems"][0]["requestId"].is_null());
    EXPECT_EQ(listed["redeems"][1]["requestId"], "test-request-1");
}

TEST_F(ServerTest, TimestampIsPlainJsonInMillisecondsOfTheServerClock) {
    auto now = [&] {
        auto r = client_->Get("/timestamp");
        EXPECT_TRUE(r && r->status == 200);
        // Written as int64_t so that both returns of the lambda have the same type; -1 is no time
        // the checks below accept.
        if (!r) return int64_t{-1};
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
        Json j = Json::parse(r->body, nullptr, false);
        EXPECT_TRUE(j.is_object() && j["timestamp"].is_number_integer()) << r->body;
        return j.value("timestamp", int64_t{-1});
    };
    auto systemMs = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };

    // The server's time must lie between a reading taken before the request and one taken after
    // it, which needs no tolerance for slow runs.
    int64_t before = systemMs();
    int64_t got = now();
    EXPECT_GE(got, before);
    EXPECT_LE(got, systemMs());

    // timestampMs is taken in milliseconds as it is, while "timestamp" is in seconds: 1700000000
    // is answered as 1700000000000.
    admin("/admin/clock", {{"timestampMs", 5999}});
    EXPECT_EQ(now(), 5999);
    admin("/admin/clock", {{"timestamp", 1700000000}});
    EXPECT_EQ(now(), 1700000000000);

    // The offset is in seconds as well; 86400 of them, one day, move the answer by 86400000 ms
    // against the real clock.
    admin("/admin/clock", {{"offset", 86400}});
    before = systemMs();
    got = now();
    EXPECT_GE(got, before + 86400000);
    EXPECT_LE(got, systemMs() + 86400000);

    // A running clock starts at the given 1000 seconds and moves on, so the answer is at least
    // 1000000 ms. That it stays below the earlier real time shows that it does not follow the
    // system clock.
    admin("/admin/clock", {{"timestamp", 1000}, {"running", true}});
    EXPECT_GE(now(), 1000000);
    EXPECT_LT(now(), before);

    admin("/admin/clock", {{"real", true}});
    before = systemMs();
    EXPECT_GE(now(), before);

    // Out of range on either side, of the wrong type, or with no setting at all: each is refused.
    admin("/admin/clock", {{"timestamp", -1}}, 400);
    admin("/admin/clock", {{"timestamp", 4e9}}, 400);
    admin("/admin/clock", {{"timestamp", "soon"}}, 400);
    admin("/admin/clock", Json::object(), 400);
}

// One check per fault kind: what the game's client sees in the answer.
struct FaultCase {
    const char* kind;
    std::function<void(const httplib::Result&, const std::string& normal)> check;
};

const FaultCase kAnswerFaults[] = {
    {"status",
     [](const httplib::Result& r, const std::string&) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 502);
     }},
    {"drop", [](const httplib::Result& r, const std::string&) { EXPECT_FALSE(r) << "an answer arrived"; }},
    {"empty",
     [](const httplib::Result& r, const std::string&) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 200);
         EXPECT_TRUE(r->body.empty());
     }},
    {"nonbase64",
     [](const httplib::Result& r, const std::string&) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 200);
         EXPECT_FALSE(platform::base64Decode(r->body).has_value());
     }},
    {"wrongkey",
     [](const httplib::Result& r, const std::string& normal) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 200);
         EXPECT_TRUE(platform::base64Decode(r->body).has_value());
         auto text = unseal(r->body);
         // Opening with the expected key may fail or may yield some other text. Both are fine, as
         // long as it is not the profile.
         if (text) {
             EXPECT_NE(*text, normal);
         }
     }},
    {"nonjson",
     [](const httplib::Result& r, const std::string&) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 200);
         auto text = unseal(r->body);
         // Encoding and encryption are intact here and only the text inside is broken, so the
         // failure appears at the last step of reading the answer.
         ASSERT_TRUE(text.has_value());
         EXPECT_FALSE(Json::accept(*text));
     }},
};

TEST_F(ServerTest, EachFaultHoldsForItsCountThenAnswersAreNormalAgain) {
    const std::string normal = readFile(kProfiles / "full.json");
    for (const auto& c : kAnswerFaults) {
        SCOPED_TRACE(c.kind);
        // The status is sent with every kind, though only the check for "status" looks at it.
        admin("/admin/fault", {{"kind", c.kind}, {"count", 2}, {"status", 502}, {"path", "/mulitConfigV2_1"}});
        // The fault is for the configuration only: the clock answers normally meanwhile.
        auto time = client_->Get("/timestamp");
        ASSERT_TRUE(time);
        EXPECT_TRUE(Json::parse(time->body, nullptr, false).contains("timestamp"));
        // The count of 2 is used up here, so the exchange after the loop must be normal. The clock
        // request before it had another path and did not use up a turn.
        for (int i = 0; i < 2; ++i) c.check(postSealed("/mulitConfigV2_1", configRequest()), normal);
        auto text = exchange("/mulitConfigV2_1", configRequest());
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, normal);
    }
    const Json got = adminGet("/admin/requests");
    // Two faulty exchanges and a normal one for each of the six kinds make 18 entries. Indexes 0
    // to 2 belong to "status": the first names the fault, the third has none.
    ASSERT_EQ(got["config"].size(), std::size(kAnswerFaults) * 3);
    EXPECT_EQ(got["config"][0]["fault"], "status");
    EXPECT_TRUE(got["config"][2]["fault"].is_null());
    EXPECT_TRUE(adminGet("/admin/state")["faults"].empty());
}

TEST_F(ServerTest, FaultWithoutPathHitsTheNextExchangeOfAnyKind) {
    // With neither a path nor a count, the fault applies once, to whichever exchange comes next.
    admin("/admin/fault", {{"kind", "nonjson"}});
    auto r = client_->Get("/timestamp");
    ASSERT_TRUE(r);
    // The clock's answer is not sealed, so the body itself can be tested.
    EXPECT_FALSE(Json::accept(r->body));
    auto next = client_->Get("/timestamp");
    ASSERT_TRUE(next);
    EXPECT_TRUE(Json::accept(next->body));
}

TEST_F(ServerTest, DelayHoldsTheAnswerAndStopCutsItShort) {
    admin("/admin/fault", {{"kind", "delay"}, {"seconds", 0.05}, {"path", "/timestamp"}});
    auto shortDelay = client_->Get("/timestamp");
    ASSERT_TRUE(shortDelay);
    EXPECT_EQ(shortDelay->status, 200);

    // A delay far beyond the client's patience: the client gives up, the next answer is normal.
    admin("/admin/fault", {{"kind", "delay"}, {"seconds", 600}, {"path", "/mulitConfigV2_1"}});
    httplib::Client impatient("127.0.0.1", server_->port());
    // The second argument is in microseconds: 300000 are 0.3 seconds, far less than the delay.
    impatient.set_read_timeout(0, 300000);
    EXPECT_FALSE(impatient.Post("/mulitConfigV2_1", seal(configRequest().dump()), "text/plain"));
    // The abandoned request has used up the fault, so this one is not held, although the other may
    // still be waiting on the server.
    EXPECT_TRUE(exchange("/mulitConfigV2_1", configRequest()).has_value());
    // TearDown's stop() returns without waiting out the 600 s.
}

TEST_F(ServerTest, AnswerFaultsOnRedeemStillStoreTheRequestButStatusFaultsDoNot) {
    // Faults on the same path queue up. Each counts once by default, so the next three redeems
    // meet status, wrongkey and drop in this order, and the fourth meets none.
    admin("/admin/fault", {{"kind", "status"}, {"path", "/submitV2_1"}});
    admin("/admin/fault", {{"kind", "wrongkey"}, {"path", "/submitV2_1"}});
    admin("/admin/fault", {{"kind", "drop"}, {"path", "/submitV2_1"}});
    // No status was named in the fault, so the default of 503 is sent.
    EXPECT_EQ(postSealed("/submitV2_1", submitRequest("status@example.com"))->status, 503);
    EXPECT_EQ(postSealed("/submitV2_1", submitRequest("wrongkey@example.com"))->status, 200);
    EXPECT_FALSE(postSealed("/submitV2_1", submitRequest("drop@example.com")));
    ASSERT_TRUE(exchange("/submitV2_1", submitRequest("normal@example.com")));

    const auto rows = storedRows(db());
    // The status fault answers before the redeem is handled, so it leaves no row. The other two
    // spoil only the answer, and their rows record which fault it was.
    ASSERT_EQ(rows.size(), 3u);
    std::set<std::string> accounts;
    for (const auto& r : rows) accounts.insert(r.account);
    EXPECT_EQ(accounts, (std::set<std::string>{"wrongkey@example.com", "drop@example.com", "normal@example.com"}));
    EXPECT_EQ(rows[0].fault, "wrongkey");
    EXPECT_EQ(rows[1].fault, "drop");
    EXPECT_EQ(rows[2].fault, "");
    // The listing has all four, including the one that was never stored.
    EXPECT_EQ(adminGet("/admin/requests")["submit"].size(), 4u);
}

TEST_F(ServerTest, BadFaultRequestsAreRefused) {
    // In turn: an unknown kind, no kind, a count of 0, a count as text, a status of 200, a
    // negative delay, and a path under /admin, which faults cannot be set for.
    const Json bad[] = {
        {{"kind", "explode"}},
        {{"count", 1}},
        {{"kind", "status"}, {"count", 0}},
        {{"kind", "status"}, {"count", "2"}},
        {{"kind", "status"}, {"status", 200}},
        {{"kind", "delay"}, {"seconds", -1}},
        {{"kind", "empty"}, {"path", "/admin/state"}},
    };
    for (const auto& b : bad) admin("/admin/fault", b, 400);
    // A refused command must not leave a fault behind that would hit a later exchange.
    EXPECT_TRUE(adminGet("/admin/state")["faults"].empty());
}

TEST_F(ServerTest, ProfileSwapServesTheFileAsItIsAndResetRestoresTheFirst) {
    admin("/admin/profile", {{"name", "closed"}});
    EXPECT_EQ(exchange("/mulitConfigV2_1", configRequest()), readFile(kProfiles / "closed.json"));
    // "name" goes without the extension, "file" with it. This file is not valid JSON, and it is
    // served unchanged nevertheless.
    admin("/admin/profile", {{"file", "malformed_truncated.json"}});
    EXPECT_EQ(exchange("/mulitConfigV2_1", configRequest()), readFile(kProfiles / "malformed_truncated.json"));

    // Changes every kind of setting and leaves faults unused, so that the reset has something to
    // undo in each of them. Its answer is the new state.
    admin("/admin/fault", {{"kind", "empty"}, {"count", 5}});
    admin("/admin/redeem_policy", {{"accept", false}, {"message", "no"}});
    admin("/admin/clock", {{"timestamp", 5}});
    const Json state = admin("/admin/reset", Json::object());
    EXPECT_EQ(state["profile"], "full.json");
    EXPECT_EQ(state["clock"], "real");
    EXPECT_TRUE(state["redeemPolicy"]["accept"].get<bool>());
    EXPECT_TRUE(state["faults"].empty());
    EXPECT_EQ(exchange("/mulitConfigV2_1", configRequest()), readFile(kProfiles / "full.json"));
    // The reset also emptied the list: two configurations were served before it, but only the one
    // after it is counted.
    EXPECT_EQ(adminGet("/admin/requests")["config"].size(), 1u);
}

TEST_F(ServerTest, ProfileNamesCannotLeaveTheProfilesFolder) {
    struct Case {
        Json body;
        int status;
    };
    // Separators, dots alone, an empty name, a percent sign, another extension, a wrong type or a
    // missing member make the name itself unacceptable and give 400. Only a well formed name
    // without a file gets as far as 404.
    const Case cases[] = {
        {{{"name", "../full"}}, 400},        {{{"file", "/etc/passwd"}}, 400},  {{{"file", "sub/full.json"}}, 400},
        {{{"name", ".."}}, 400},             {{{"name", ""}}, 400},             {{{"name", "a\\b"}}, 400},
        {{{"file", "full.json.bak"}}, 400},  {{{"name", "full%2Fx"}}, 400},     {{{"name", 42}}, 400},
        {{{"other", "full"}}, 400},          {{{"name", "no_such_profile"}}, 404},
    };
    for (const auto& c : cases) admin("/admin/profile", c.body, c.status);
    EXPECT_EQ(adminGet("/admin/state")["profile"], "full.json");
}

TEST_F(ServerTest, AdminAnswersOnlyItsOwnHostAndJsonBodies) {
    // The request does reach the server over loopback, but under another host name, as it would
    // from a web page whose name resolves to this machine. The Host header is what tells the two
    // apart.
    httplib::Headers forged = {{"Host", "rebound.example:80"}};
    auto r = client_->Get("/admin/requests", forged);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    // The body would be a valid command; its content type alone leads to 415, and the last check
    // shows that the policy was not changed.
    auto form = client_->Post("/admin/redeem_policy", R"({"accept":false})", "text/plain");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 415);
    admin("/admin/redeem_policy", Json::array(), 400);
    EXPECT_TRUE(adminGet("/admin/state")["redeemPolicy"]["accept"].get<bool>());
}

TEST(ServerOptions, LoopbackPeersAndKeys) {
    // The peer is compared with a few exact texts, one of them the IPv4 address in its IPv6 form.
    // Other addresses of the loopback network do not count, nor does the name "localhost".
    for (const char* a : {"127.0.0.1", "::1", "::ffff:127.0.0.1"}) EXPECT_TRUE(rewardserver::isLoopbackPeer(a)) << a;
    for (const char* a : {"", "10.0.0.1", "192.168.1.2", "127.0.0.10", "0.0.0.0", "::ffff:10.0.0.1", "localhost"})
        EXPECT_FALSE(rewardserver::isLoopbackPeer(a)) << a;

    // A key has exactly 16 letters and digits. The refused ones have 15 or 17 characters, or the
    // right length with a "!" or a space among them.
    EXPECT_TRUE(rewardserver::isValidKey("Ts9vQ2mX7pL4rB8n"));
    for (const char* k : {"", "short", "Ts9vQ2mX7pL4rB8", "Ts9vQ2mX7pL4rB8nX", "Ts9vQ2mX7pL4rB8!", "Ts9vQ2mX7pL4rB 8"})
        EXPECT_FALSE(rewardserver::isValidKey(k)) << k;
}

TEST(ServerOptions, KeyFromTheSettingsFile) {
    char tmpl[] = "/tmp/quintile-rs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    auto write = [&](const char* name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which writes and closes
        // the file before its path is handed on.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    std::string why;
    EXPECT_EQ(rewardserver::keyFromSettingsFile(write("ok.json", R"({"rewardServerUrl":"http://127.0.0.1:1","rewardKey":"Ts9vQ2mX7pL4rB8n"})"), &why),
              "Ts9vQ2mX7pL4rB8n");
    // No key, a key that is not text, a broken document and a file that does not exist.
    for (const auto& path : {write("none.json", R"({"rewardServerUrl":"x"})"), write("number.json", R"({"rewardKey":42})"),
                             write("bad.json", "{rewardKey"), (dir / "missing.json").string()}) {
        // Emptied each time, so that a reason left from the previous path cannot pass for a new
        // one.
        why.clear();
        EXPECT_FALSE(rewardserver::keyFromSettingsFile(path, &why).has_value()) << path;
        EXPECT_FALSE(why.empty());
    }
    fs::remove_all(dir);
}

TEST(ServerOptions, CreateRefusesABadKeyOrMissingFiles) {
    ServerOptions o;
    // One character short. Each step below repairs the previous mistake and makes the next, so
    // only one thing is wrong at a time.
    o.key = "Ts9vQ2mX7pL4rB8";
    o.configFile = (kProfiles / "full.json").string();
    o.dbPath = "/tmp/unused.db";
    std::string why;
    EXPECT_FALSE(RewardServer::create(o, &why));
    EXPECT_EQ(why.find(o.key), std::string::npos) << "the reason repeats the key";
    o.key = kKey;
    o.configFile = (kProfiles / "no_such.json").string();
    EXPECT_FALSE(RewardServer::create(o, &why));
    o.configFile = (kProfiles / "full.json").string();
    // SQLite creates a missing database file but not the folder for it, so opening fails.
    o.dbPath = "/nonexistent-dir/redeem.db";
    EXPECT_FALSE(RewardServer::create(o, &why));
}

// The shipped profiles: full.json exercises every part of the configuration model, and each
// malformed variant breaks the one rule its name says.
TEST(Profiles, FullCoversEveryEventThrottlePickConditionAndRule) {
    const Json doc = Json::parse(readFile(kProfiles / "full.json"), nullptr, false);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc["isSuccess"], true);
    std::map<std::string, std::string> eventCurrency;
    // Collects every name the profile uses, so that the checks at the end can compare whole sets:
    // a kind that is missing and one that is new both show up.
    std::set<std::string> throttles, picks, cashRules, coinRules;
    bool adCondition = false;
    for (const auto& c : doc["data"]["mulit_currency"]) {
        const std::string currency = c["currency"];
        // Flags, values and parameters are text in this format, even where they hold numbers or
        // booleans.
        ASSERT_TRUE(c["is_float"].is_string());
        cashRules.insert(c["cash_rule"]["name"].get<std::string>());
        for (const auto& p : c["cash_rule"]["params"]) ASSERT_TRUE(p["param"].is_string());
        for (const auto& rule : c["pop_rules"]) {
            ASSERT_TRUE(rule["param"].is_string());
            // Keyed by event, so an event listed under two currencies would keep only the later
            // one.
            eventCurrency[rule["event"].get<std::string>()] = currency;
            throttles.insert(rule["name"].get<std::string>());
            picks.insert(rule["pick_condition"].get<std::string>());
            // Not every rule names a coin rule. The missing ones add an empty string to the set,
            // which is why coinRules is searched for two names below and not compared as a whole.
            coinRules.insert(rule.value("coin_rule_name", std::string()));
        }
        ASSERT_FALSE(c["item_configs"].empty());
        for (const auto& item : c["item_configs"]) {
            ASSERT_TRUE(item["value"].is_string());
            for (const auto& cond : item["item_conditions"]) {
                ASSERT_TRUE(cond["param"].is_string());
                if (cond["name"] == "show_ad_number") adCondition = true;
            }
        }
    }
    // Sixteen events with the currency each belongs to. The comparison is exact, so an event added
    // to full.json has to be added here too.
    const std::map<std::string, std::string> expected = {
        {"MergePP", "PayPal"}, {"ComboPP", "PayPal"}, {"ComboAM", "Amazon"}, {"LevelPP", "PayPal"},
        {"LevelAM", "Amazon"}, {"WheelPP", "PayPal"}, {"WheelAM", "Amazon"}, {"FreePP", "PayPal"},
        {"FreeAM", "Amazon"},  {"CountPP", "PayPal"}, {"CountAM", "Amazon"}, {"SignPP", "PayPal"},
        {"OnlineAM", "Amazon"}, {"FlyAM", "Amazon"},  {"FixTaskPP", "PayPal"}, {"ProgressPP", "PayPal"},
    };
    EXPECT_EQ(eventCurrency, expected);
    EXPECT_EQ(throttles, (std::set<std::string>{"event_with_rate", "event_with_interval", "event_with_cooldown"}));
    EXPECT_EQ(picks, (std::set<std::string>{"ad", "direct", "double", "nopop"}));
    EXPECT_EQ(cashRules, (std::set<std::string>{"cost_total", "rand_cost_total"}));
    EXPECT_TRUE(coinRules.count("fixed_coin") && coinRules.count("rand_coin"));
    EXPECT_TRUE(adCondition);
}

TEST(Profiles, ClosedAndMalformedVariantsBreakWhatTheirNamesSay) {
    // Parses without exceptions, so broken text becomes a discarded value that the checks can ask
    // about.
    auto parse = [](const char* name) { return Json::parse(readFile(kProfiles / name), nullptr, false); };
    // A currency name consists of letters, digits and underscores and is not empty. The cast is
    // needed because isalnum is undefined for negative char values.
    auto currencyOk = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    };
    EXPECT_EQ(parse("closed.json"), Json({{"isSuccess", false}}));
    EXPECT_TRUE(parse("malformed_truncated.json").is_discarded());
    EXPECT_TRUE(parse("malformed_not_object.json").is_array());
    const Json missing = parse("malformed_missing_data.json");
    EXPECT_TRUE(missing["isSuccess"].get<bool>() && !missing.contains("data"));
    // The one wrong type: is_float is a number here, where full.json has text.
    EXPECT_TRUE(parse("malformed_types.json")["data"]["mulit_currency"][0]["is_float"].is_number());
    EXPECT_EQ(parse("malformed_nan_amount.json")["data"]["mulit_currency"][0]["item_configs"][0]["value"], "NaN");
    bool badName = false;
    // Held in a variable because the loop refers to a part of the document; the temporary from
    // parse() would be destroyed before the first round.
    const Json badCurrency = parse("malformed_bad_currency.json");
    for (const auto& c : badCurrency["data"]["mulit_currency"]) badName = badName || !currencyOk(c["currency"].get<std::string>());
    EXPECT_TRUE(badName);
    // The same rule applied to the good profile, which shows that it does not simply reject
    // everything.
    const Json full = parse("full.json");
    for (const auto& c : full["data"]["mulit_currency"]) EXPECT_TRUE(currencyOk(c["currency"].get<std::string>()));
}

}  // namespace
