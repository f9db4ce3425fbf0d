// Redeems of the headless game against the local reward server: every fault the server can
// inject, kills at random instants, and the checks made before anything is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <random>
#include <string>
#include <thread>

#include "RewardServerFixture.h"
#include "support/GameProcess.h"
#include "support/Quintile.h"

using nlohmann::json;
using LocalRewardServer = rdme2e::Server;
using testsupport::GameProcess;
using testsupport::TempDir;

namespace {

constexpr double kItemValue = 10;  // PayPal item 0 of the full profile, "PayPal10"
const std::string kRedeemItem =
    R"({"cmd":"rdm","redeem":{"currency":"PayPal","item":0,"account":"player@example.com"}})";

std::string addCash(double amount) {
    return json{{"cmd", "rdm"}, {"add_cash", {{"currency", "PayPal"}, {"amount", amount}}}}.dump();
}

// A new game (no resumed board) started and waited for until its engine is open.
struct Game {
    GameProcess p;
    Game(const std::string& dataDir, const LocalRewardServer& s) : p(dataDir, dataDir + "/stderr.txt", flags(s)) {
        EXPECT_TRUE(until("scene:Game", 10));
        EXPECT_TRUE(until("rdm:open", 10));
    }
    static std::vector<std::string> flags(const LocalRewardServer& s) {
        auto f = s.flags();
        f.push_back("--no-resume");
        return f;
    }
    bool until(const std::string& what, double gameSeconds) {
        return ok(json{{"cmd", "until"}, {"what", what}, {"timeout", gameSeconds}}.dump());
    }
    bool ok(const std::string& command) {
        const json a = p.ask(command);
        return a.is_object() && a.value("ok", false);
    }
    json rdm() { return p.ask(R"({"cmd":"state"})")["rdm"]; }
    std::string reviewIds() {
        json v = p.ask(R"({"cmd":"prefs","store":"plain"})")["values"];
        return v.contains("RDM_review_ids") ? v["RDM_review_ids"].get<std::string>() : "";
    }
};

size_t count(const std::string& s, char c) { return static_cast<size_t>(std::count(s.begin(), s.end(), c)); }

// The server's rows for one request id: {rows, accepted rows}.
std::pair<int, int> rowsFor(LocalRewardServer& s, const std::string& requestId) {
    int rows = 0, accepted = 0;
    for (const auto& r : s.redeems())
        if (r["requestId"] == requestId) {
            ++rows;
            if (r["accepted"].get<bool>()) ++accepted;
        }
    return {rows, accepted};
}

int acceptedRows(LocalRewardServer& s) {
    int n = 0;
    for (const auto& r : s.redeems()) n += r["accepted"].get<bool>() ? 1 : 0;
    return n;
}

}  // namespace

// One redeem per fault on "/submitV2_1": pending while the answer is missing, then settled
// by the same request once the network is back (in the same run, or at the next start).
TEST(RedeemEndToEnd, EveryFaultEndsWithOneRowAndOneDeductionOrNoneOfEither) {
    struct Case {
        const char* name;
        json fault;       // null: no fault
        bool refuse;      // the server's policy refuses
        bool restart;     // the network comes back only after the game has been closed
        bool paid;        // one accepted row and one deduction, else none of either
        const char* first;  // the first outcome the player hears of
    } cases[] = {
        {"status 503", {{"kind", "status"}, {"status", 503}}, false, false, true, "pending"},
        {"status 500 then a restart", {{"kind", "status"}, {"status", 500}}, false, true, true, "pending"},
        {"delay past the time-out", {{"kind", "delay"}, {"seconds", 16}}, false, false, true, "pending"},
        {"drop", {{"kind", "drop"}}, false, false, true, "pending"},
        {"drop then a restart", {{"kind", "drop"}}, false, true, true, "pending"},
        {"empty", {{"kind", "empty"}}, false, false, true, "pending"},
        {"nonbase64", {{"kind", "nonbase64"}}, false, false, true, "pending"},
        {"wrongkey", {{"kind", "wrongkey"}}, false, true, true, "pending"},
        {"nonjson", {{"kind", "nonjson"}}, false, false, true, "pending"},
        {"wrongkey on a refusal", {{"kind", "wrongkey"}}, true, false, false, "pending"},
        {"status 400", {{"kind", "status"}, {"status", 400}}, false, false, false, "refused"},
        {"refused", nullptr, true, false, false, "refused"},
    };
    LocalRewardServer s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.admin("/admin/reset", json::object());
        if (c.refuse) s.admin("/admin/redeem_policy", {{"accept", false}, {"message", "not today"}});
        if (!c.fault.is_null()) {
            json f = c.fault;
            f["path"] = "/submitV2_1";
            f["count"] = 1;
            s.admin("/admin/fault", f);
        }
        const size_t rowsBefore = s.redeems().size();
        const int acceptedBefore = acceptedRows(s);
        TempDir d;
        std::string requestId;
        {
            Game g(d.path, s);
            ASSERT_TRUE(g.ok(addCash(12.5)));
            json sent = g.p.ask(kRedeemItem);
            ASSERT_TRUE(sent["ok"].get<bool>()) << sent.dump();
            ASSERT_TRUE(sent["sent"].get<bool>());
            requestId = sent["requestId"].get<std::string>();
            g.p.ask(R"({"cmd":"advance","seconds":20})");  // past the 15 s time-out
            json rdm = g.rdm();
            EXPECT_EQ(rdm["lastRedeem"]["result"], c.first) << rdm.dump();
            EXPECT_DOUBLE_EQ(rdm["cash"]["PayPal"].get<double>(), 12.5) << "nothing deducted before an answer";
            if (std::string(c.first) == "pending") {
                EXPECT_EQ(rdm["lastRedeem"]["msg"], "Your cash-out is being confirmed");
                EXPECT_EQ(rdm["pending"]["requestId"], requestId);
            } else {
                EXPECT_TRUE(rdm["pending"].is_null());
            }
            if (!c.restart) {
                g.p.ask(R"({"cmd":"advance","seconds":35})");  // the retry, 30 s after the answer
                EXPECT_TRUE(g.until("rdm:settled", 5));
            }
            EXPECT_EQ(g.p.finish(), 0);
        }
        Game g(d.path, s);  // the next start asks for a pending redeem at once
        ASSERT_TRUE(g.until("rdm:settled", 5));
        json rdm = g.rdm();
        const auto [rows, accepted] = rowsFor(s, requestId);
        EXPECT_EQ(accepted, c.paid ? 1 : 0);
        EXPECT_LE(rows, 1) << "never two rows for one request";
        EXPECT_DOUBLE_EQ(rdm["cash"]["PayPal"].get<double>(), c.paid ? 12.5 - kItemValue : 12.5);
        EXPECT_EQ(count(g.reviewIds(), ','), c.paid ? 1u : 0u) << g.reviewIds();
        EXPECT_EQ(acceptedRows(s) - acceptedBefore, c.paid ? 1 : 0);
        EXPECT_LE(s.redeems().size() - rowsBefore, 1u);
        EXPECT_EQ(g.p.finish(), 0);
    }
}

TEST(RedeemEndToEnd, LocalRefusalsSendNothing) {
    LocalRewardServer s;
    TempDir d;
    Game g(d.path, s);
    ASSERT_TRUE(g.ok(addCash(5)));
    struct Case {
        const char* name;
        std::string command;
        const char* message;
    } cases[] = {
        {"price above the balance", kRedeemItem, "Your balance is too low for this cash-out"},
        {"zero balance", R"({"cmd":"rdm","redeem":{"currency":"Amazon","item":"all","account":"player@example.com"}})",
         "You have no cash to redeem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json a = g.p.ask(c.command);
        EXPECT_TRUE(a["ok"].get<bool>());
        EXPECT_FALSE(a["sent"].get<bool>());
        g.p.ask(R"({"cmd":"frames","count":2})");
        json rdm = g.rdm();
        EXPECT_EQ(rdm["lastRedeem"]["result"], "local");
        EXPECT_EQ(rdm["lastRedeem"]["msg"], c.message);
    }
    EXPECT_EQ(s.submitRequests(), 0u);

    // One redeem whose answer is lost: no second one while it is pending.
    s.admin("/admin/fault", {{"kind", "drop"}, {"path", "/submitV2_1"}});
    ASSERT_TRUE(g.p.ask(R"({"cmd":"rdm","redeem":{"currency":"PayPal","item":"all","account":"player@example.com"}})")["sent"]
                    .get<bool>());
    g.p.ask(R"({"cmd":"advance","seconds":1})");
    EXPECT_EQ(g.rdm()["lastRedeem"]["result"], "pending");
    ASSERT_TRUE(g.ok(addCash(20)));
    EXPECT_FALSE(g.p.ask(kRedeemItem)["sent"].get<bool>());
    g.p.ask(R"({"cmd":"frames","count":2})");
    EXPECT_EQ(g.rdm()["lastRedeem"]["msg"], "Your previous cash-out is still being confirmed");
    EXPECT_EQ(s.submitRequests(), 1u);
    EXPECT_EQ(g.p.finish(), 0);
}

// The watched-ad count gates cash-out stages: a kill right after the video paid keeps it.
TEST(RedeemEndToEnd, AKillRightAfterAPaidVideoKeepsTheWatchedAdCount) {
    LocalRewardServer s;
    TempDir d;
    {
        Game g(d.path, s);
        ASSERT_TRUE(g.until("idle", 10));
        ASSERT_TRUE(g.ok(R"({"cmd":"ads","rewarded":"complete"})"));
        ASSERT_TRUE(g.ok(R"({"cmd":"click","name":"UIDirectorDiamond"})"));
        ASSERT_TRUE(g.until("popup:PopupDiamondStore", 5));
        ASSERT_TRUE(g.ok(R"({"cmd":"click","name":"PopupDiamondStore/ButtonPurchase"})"));
        int seen = 0;
        for (int i = 0; i < 300 && seen == 0; ++i) {
            g.p.ask(R"({"cmd":"frames","count":1})");
            seen = g.rdm()["showAdNumber"].get<int>();
        }
        ASSERT_EQ(seen, 1);
        g.p.kill();
    }
    Game g(d.path, s);
    EXPECT_EQ(g.rdm()["showAdNumber"], 1);
    EXPECT_EQ(g.p.finish(), 0);
}

// Kills at random instants of a redeem (before, while and after it is recorded and sent),
// each followed by a start with the server healthy: accepted rows always equal deductions.
// scripts/kill-redeem runs the same loop 200 times.
TEST(RedeemEndToEnd, KillsDuringARedeemNeverPayTwiceNorDeductWithoutARow) {
    const int iterations = [] {
        const char* n = std::getenv("QUINTILE_KILL_LOOP_ITERATIONS");
        return n ? std::max(1, std::atoi(n)) : 25;
    }();
    LocalRewardServer s;
    TempDir d;
    std::mt19937 rng(20251224);
    double added = 0;
    auto check = [&](Game& g, int round) {
        SCOPED_TRACE("after kill " + std::to_string(round));
        ASSERT_TRUE(g.until("rdm:settled", 10));
        const size_t deductions = count(g.reviewIds(), ',');
        const double cash = g.rdm()["cash"]["PayPal"].get<double>();
        EXPECT_EQ(static_cast<int>(deductions), acceptedRows(s));
        EXPECT_NEAR(cash, added - kItemValue * static_cast<double>(deductions), 1e-6);
    };
    int kills = 0, replayed = 0, stored = 0;
    for (int i = 0; i < iterations; ++i) {
        Game g(d.path, s);
        check(g, i);
        if (HasFatalFailure()) return;
        if (g.rdm()["cash"]["PayPal"].get<double>() < kItemValue) {
            ASSERT_TRUE(g.ok(addCash(100)));
            added += 100;
        }
        // Now and then the answer is held back, so some kills land while it is on its way.
        if (rng() % 3 == 0)
            s.admin("/admin/fault", {{"kind", "delay"}, {"seconds", (rng() % 200) / 1000.0}, {"path", "/submitV2_1"}});
        g.p.send(kRedeemItem);
        g.p.send(R"({"cmd":"advance","seconds":3})");
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
        g.p.kill();
        ++kills;
        const json submits = s.requests()["submit"];
        for (const auto& e : submits) {
            if (e.value("replayed", false)) ++replayed;
            else if (e.value("stored", false)) ++stored;
        }
        s.admin("/admin/reset", json::object());
    }
    RecordProperty("kills", kills);
    RecordProperty("answersRepeated", replayed);  // a kill came after the server's answer, before its use
    RecordProperty("rowsStored", stored);
    Game g(d.path, s);
    check(g, kills);
    EXPECT_GT(acceptedRows(s), 0) << "some redeems went through";
    EXPECT_EQ(g.p.finish(), 0);
}
