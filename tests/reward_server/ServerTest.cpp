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

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;
using rewardserver::RewardServer;
using rewardserver::ServerOptions;

const std::string kKey = "Ts9vQ2mX7pL4rB8n";  // a key for these tests only
const fs::path kProfiles = fs::path(QUINTILE_SOURCE_DIR) / "tools/reward_server/profiles";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string seal(const std::string& text, const std::string& key = kKey) {
    return platform::base64Encode(*platform::crypto::aes128EcbEncrypt(key, text));
}

std::optional<std::string> unseal(const std::string& body) {
    auto cipher = platform::base64DecodeToString(body);
    if (!cipher) return std::nullopt;
    return platform::crypto::aes128EcbDecrypt(kKey, *cipher);
}

Json configRequest() {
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
    j["achievement"]["RDM_open_times"] = "3";
    j["achievement"]["RDM_cash_amount_PayPal"] = "12.5";
    return j;
}

struct Row {
    std::string account;
    bool accepted;
    std::string reviewId, message, fault;
};

std::vector<Row> storedRows(const fs::path& db) {
    std::vector<Row> rows;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return rows;
    }
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(h, "SELECT account, accepted, review_id, message, answer_fault FROM redeem_requests ORDER BY id", -1, &q,
                       nullptr);
    auto text = [&](int i) {
        const auto* p = sqlite3_column_text(q, i);
        return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
    };
    while (q && sqlite3_step(q) == SQLITE_ROW) rows.push_back({text(0), sqlite3_column_int(q, 1) != 0, text(2), text(3), text(4)});
    sqlite3_finalize(q);
    sqlite3_close(h);
    return rows;
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quintile-rs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        startServer();
    }

    void TearDown() override {
        client_.reset();
        if (server_) server_->stop();
        server_.reset();
        fs::remove_all(dir_);
    }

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

    httplib::Result post(const std::string& path, const std::string& body) { return client_->Post(path.c_str(), body, "text/plain"); }
    httplib::Result postSealed(const std::string& path, const Json& doc) { return post(path, seal(doc.dump())); }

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
    std::optional<std::string> exchange(const std::string& path, const Json& doc) {
        auto r = postSealed(path, doc);
        if (!r || r->status != 200) return std::nullopt;
        return unseal(r->body);
    }

    fs::path dir_;
    std::unique_ptr<RewardServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(ServerTest, ConfigAnswersTheProfileSealedWithTheKey) {
    auto r = postSealed("/mulitConfigV2_1", configRequest());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain");
    auto text = unseal(r->body);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, readFile(kProfiles / "full.json"));

    const Json got = adminGet("/admin/requests");
    ASSERT_EQ(got["config"].size(), 1u);
    const Json& entry = got["config"][0];
    EXPECT_TRUE(entry["valid"].get<bool>());
    EXPECT_TRUE(entry["orderOk"].get<bool>());
    EXPECT_EQ(entry["contentType"], "text/plain");
    EXPECT_EQ(entry["body"], configRequest());
    EXPECT_EQ(entry["profile"], "full.json");
}

TEST_F(ServerTest, ReportsMembersSentOutOfOrder) {
    Json shuffled;
    for (const char* name : {"system", "gameId", "packageName", "deviceId", "idfa", "channel", "appVersion"})
        shuffled[name] = configRequest()[name];
    ASSERT_TRUE(exchange("/mulitConfigV2_1", shuffled).has_value());
    Json submit = submitRequest("a@example.com");
    std::swap(submit["cashInfo"]["email"], submit["cashInfo"]["paypalAccount"]);  // same values, keys keep place
    Json cash;
    for (const char* name : {"paypalAccount", "amount", "email", "itemName", "itemValue", "itemCurrency"})
        cash[name] = submit["cashInfo"][name];
    submit["cashInfo"] = cash;
    ASSERT_TRUE(exchange("/submitV2_1", submit).has_value());

    const Json got = adminGet("/admin/requests");
    EXPECT_FALSE(got["config"][0]["orderOk"].get<bool>());
    EXPECT_FALSE(got["submit"][0]["orderOk"].get<bool>());
}

TEST_F(ServerTest, RequestsThatDoNotOpenAnswer400AndAreNotStored) {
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
        auto r = post(c.path, c.body);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, 400) << c.name;
    }
    EXPECT_TRUE(storedRows(db()).empty());
    const Json got = adminGet("/admin/requests");
    for (const auto& e : got["config"]) EXPECT_FALSE(e["valid"].get<bool>());
    // The server keeps answering after all of them.
    EXPECT_TRUE(exchange("/mulitConfigV2_1", configRequest()).has_value());
}

TEST_F(ServerTest, AcceptedRedeemAnswersReviewIdAndServerTimeAndIsStoredOnce) {
    admin("/admin/clock", {{"timestamp", 1700000000}});
    auto first = exchange("/submitV2_1", submitRequest("one@example.com"));
    auto second = exchange("/submitV2_1", submitRequest("two@example.com"));
    ASSERT_TRUE(first && second);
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
    EXPECT_EQ(listed["redeems"][0]["receivedAt"], 1700000000);
}

TEST_F(ServerTest, RedeemPolicyRefusesWithItsMessageUntilAcceptedAgain) {
    admin("/admin/redeem_policy", {{"accept", false}, {"message", "daily limit reached"}});
    auto refused = exchange("/submitV2_1", submitRequest("r@example.com"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, R"({"isSuccess":false,"msg":"daily limit reached"})");

    admin("/admin/redeem_policy", {{"accept", true}});
    auto accepted = exchange("/submitV2_1", submitRequest("r@example.com"));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(Json::parse(*accepted)["isSuccess"], true);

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
    auto after = exchange("/submitV2_1", submitRequest("after@example.com"));
    ASSERT_TRUE(after);
    EXPECT_EQ(Json::parse(*after)["data"]["reviewId"], "rv2");
    const auto rows = storedRows(db());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].account, "before@example.com");
}

TEST_F(ServerTest, TimestampIsPlainJsonInMillisecondsOfTheServerClock) {
    auto now = [&] {
        auto r = client_->Get("/timestamp");
        EXPECT_TRUE(r && r->status == 200);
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

    int64_t before = systemMs();
    int64_t got = now();
    EXPECT_GE(got, before);
    EXPECT_LE(got, systemMs());

    admin("/admin/clock", {{"timestampMs", 5999}});
    EXPECT_EQ(now(), 5999);
    admin("/admin/clock", {{"timestamp", 1700000000}});
    EXPECT_EQ(now(), 1700000000000);

    admin("/admin/clock", {{"offset", 86400}});
    before = systemMs();
    got = now();
    EXPECT_GE(got, before + 86400000);
    EXPECT_LE(got, systemMs() + 86400000);

    admin("/admin/clock", {{"timestamp", 1000}, {"running", true}});
    EXPECT_GE(now(), 1000000);
    EXPECT_LT(now(), before);

    admin("/admin/clock", {{"real", true}});
    before = systemMs();
    EXPECT_GE(now(), before);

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
         if (text) {
             EXPECT_NE(*text, normal);
         }
     }},
    {"nonjson",
     [](const httplib::Result& r, const std::string&) {
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 200);
         auto text = unseal(r->body);
         ASSERT_TRUE(text.has_value());
         EXPECT_FALSE(Json::accept(*text));
     }},
};

TEST_F(ServerTest, EachFaultHoldsForItsCountThenAnswersAreNormalAgain) {
    const std::string normal = readFile(kProfiles / "full.json");
    for (const auto& c : kAnswerFaults) {
        SCOPED_TRACE(c.kind);
        admin("/admin/fault", {{"kind", c.kind}, {"count", 2}, {"status", 502}, {"path", "/mulitConfigV2_1"}});
        // The fault is for the configuration only: the clock answers normally meanwhile.
        auto time = client_->Get("/timestamp");
        ASSERT_TRUE(time);
        EXPECT_TRUE(Json::parse(time->body, nullptr, false).contains("timestamp"));
        for (int i = 0; i < 2; ++i) c.check(postSealed("/mulitConfigV2_1", configRequest()), normal);
        auto text = exchange("/mulitConfigV2_1", configRequest());
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, normal);
    }
    const Json got = adminGet("/admin/requests");
    ASSERT_EQ(got["config"].size(), std::size(kAnswerFaults) * 3);
    EXPECT_EQ(got["config"][0]["fault"], "status");
    EXPECT_TRUE(got["config"][2]["fault"].is_null());
    EXPECT_TRUE(adminGet("/admin/state")["faults"].empty());
}

TEST_F(ServerTest, FaultWithoutPathHitsTheNextExchangeOfAnyKind) {
    admin("/admin/fault", {{"kind", "nonjson"}});
    auto r = client_->Get("/timestamp");
    ASSERT_TRUE(r);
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
    impatient.set_read_timeout(0, 300000);
    EXPECT_FALSE(impatient.Post("/mulitConfigV2_1", seal(configRequest().dump()), "text/plain"));
    EXPECT_TRUE(exchange("/mulitConfigV2_1", configRequest()).has_value());
    // TearDown's stop() returns without waiting out the 600 s.
}

TEST_F(ServerTest, AnswerFaultsOnRedeemStillStoreTheRequestButStatusFaultsDoNot) {
    admin("/admin/fault", {{"kind", "status"}, {"path", "/submitV2_1"}});
    admin("/admin/fault", {{"kind", "wrongkey"}, {"path", "/submitV2_1"}});
    admin("/admin/fault", {{"kind", "drop"}, {"path", "/submitV2_1"}});
    EXPECT_EQ(postSealed("/submitV2_1", submitRequest("status@example.com"))->status, 503);
    EXPECT_EQ(postSealed("/submitV2_1", submitRequest("wrongkey@example.com"))->status, 200);
    EXPECT_FALSE(postSealed("/submitV2_1", submitRequest("drop@example.com")));
    ASSERT_TRUE(exchange("/submitV2_1", submitRequest("normal@example.com")));

    const auto rows = storedRows(db());
    ASSERT_EQ(rows.size(), 3u);
    std::set<std::string> accounts;
    for (const auto& r : rows) accounts.insert(r.account);
    EXPECT_EQ(accounts, (std::set<std::string>{"wrongkey@example.com", "drop@example.com", "normal@example.com"}));
    EXPECT_EQ(rows[0].fault, "wrongkey");
    EXPECT_EQ(rows[1].fault, "drop");
    EXPECT_EQ(rows[2].fault, "");
    EXPECT_EQ(adminGet("/admin/requests")["submit"].size(), 4u);
}

TEST_F(ServerTest, BadFaultRequestsAreRefused) {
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
    EXPECT_TRUE(adminGet("/admin/state")["faults"].empty());
}

TEST_F(ServerTest, ProfileSwapServesTheFileAsItIsAndResetRestoresTheFirst) {
    admin("/admin/profile", {{"name", "closed"}});
    EXPECT_EQ(exchange("/mulitConfigV2_1", configRequest()), readFile(kProfiles / "closed.json"));
    admin("/admin/profile", {{"file", "malformed_truncated.json"}});
    EXPECT_EQ(exchange("/mulitConfigV2_1", configRequest()), readFile(kProfiles / "malformed_truncated.json"));

    admin("/admin/fault", {{"kind", "empty"}, {"count", 5}});
    admin("/admin/redeem_policy", {{"accept", false}, {"message", "no"}});
    admin("/admin/clock", {{"timestamp", 5}});
    const Json state = admin("/admin/reset", Json::object());
    EXPECT_EQ(state["profile"], "full.json");
    EXPECT_EQ(state["clock"], "real");
    EXPECT_TRUE(state["redeemPolicy"]["accept"].get<bool>());
    EXPECT_TRUE(state["faults"].empty());
    EXPECT_EQ(exchange("/mulitConfigV2_1", configRequest()), readFile(kProfiles / "full.json"));
    EXPECT_EQ(adminGet("/admin/requests")["config"].size(), 1u);
}

TEST_F(ServerTest, ProfileNamesCannotLeaveTheProfilesFolder) {
    struct Case {
        Json body;
        int status;
    };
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
    httplib::Headers forged = {{"Host", "rebound.example:80"}};
    auto r = client_->Get("/admin/requests", forged);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    auto form = client_->Post("/admin/redeem_policy", R"({"accept":false})", "text/plain");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 415);
    admin("/admin/redeem_policy", Json::array(), 400);
    EXPECT_TRUE(adminGet("/admin/state")["redeemPolicy"]["accept"].get<bool>());
}

TEST(ServerOptions, LoopbackPeersAndKeys) {
    for (const char* a : {"127.0.0.1", "::1", "::ffff:127.0.0.1"}) EXPECT_TRUE(rewardserver::isLoopbackPeer(a)) << a;
    for (const char* a : {"", "10.0.0.1", "192.168.1.2", "127.0.0.10", "0.0.0.0", "::ffff:10.0.0.1", "localhost"})
        EXPECT_FALSE(rewardserver::isLoopbackPeer(a)) << a;

    EXPECT_TRUE(rewardserver::isValidKey("Ts9vQ2mX7pL4rB8n"));
    for (const char* k : {"", "short", "Ts9vQ2mX7pL4rB8", "Ts9vQ2mX7pL4rB8nX", "Ts9vQ2mX7pL4rB8!", "Ts9vQ2mX7pL4rB 8"})
        EXPECT_FALSE(rewardserver::isValidKey(k)) << k;
}

TEST(ServerOptions, KeyFromTheSettingsFile) {
    char tmpl[] = "/tmp/quintile-rs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    std::string why;
    EXPECT_EQ(rewardserver::keyFromSettingsFile(write("ok.json", R"({"rewardServerUrl":"http://127.0.0.1:1","rewardKey":"Ts9vQ2mX7pL4rB8n"})"), &why),
              "Ts9vQ2mX7pL4rB8n");
    for (const auto& path : {write("none.json", R"({"rewardServerUrl":"x"})"), write("number.json", R"({"rewardKey":42})"),
                             write("bad.json", "{rewardKey"), (dir / "missing.json").string()}) {
        why.clear();
        EXPECT_FALSE(rewardserver::keyFromSettingsFile(path, &why).has_value()) << path;
        EXPECT_FALSE(why.empty());
    }
    fs::remove_all(dir);
}

TEST(ServerOptions, CreateRefusesABadKeyOrMissingFiles) {
    ServerOptions o;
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
    std::set<std::string> throttles, picks, cashRules, coinRules;
    bool adCondition = false;
    for (const auto& c : doc["data"]["mulit_currency"]) {
        const std::string currency = c["currency"];
        ASSERT_TRUE(c["is_float"].is_string());
        cashRules.insert(c["cash_rule"]["name"].get<std::string>());
        for (const auto& p : c["cash_rule"]["params"]) ASSERT_TRUE(p["param"].is_string());
        for (const auto& rule : c["pop_rules"]) {
            ASSERT_TRUE(rule["param"].is_string());
            eventCurrency[rule["event"].get<std::string>()] = currency;
            throttles.insert(rule["name"].get<std::string>());
            picks.insert(rule["pick_condition"].get<std::string>());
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
    auto parse = [](const char* name) { return Json::parse(readFile(kProfiles / name), nullptr, false); };
    auto currencyOk = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    };
    EXPECT_EQ(parse("closed.json"), Json({{"isSuccess", false}}));
    EXPECT_TRUE(parse("malformed_truncated.json").is_discarded());
    EXPECT_TRUE(parse("malformed_not_object.json").is_array());
    const Json missing = parse("malformed_missing_data.json");
    EXPECT_TRUE(missing["isSuccess"].get<bool>() && !missing.contains("data"));
    EXPECT_TRUE(parse("malformed_types.json")["data"]["mulit_currency"][0]["is_float"].is_number());
    EXPECT_EQ(parse("malformed_nan_amount.json")["data"]["mulit_currency"][0]["item_configs"][0]["value"], "NaN");
    bool badName = false;
    const Json badCurrency = parse("malformed_bad_currency.json");
    for (const auto& c : badCurrency["data"]["mulit_currency"]) badName = badName || !currencyOk(c["currency"].get<std::string>());
    EXPECT_TRUE(badName);
    const Json full = parse("full.json");
    for (const auto& c : full["data"]["mulit_currency"]) EXPECT_TRUE(currencyOk(c["currency"].get<std::string>()));
}

}  // namespace
