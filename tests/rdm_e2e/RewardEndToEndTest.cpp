// The game's reward engine against the local reward server, through the headless binary.
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <memory>

#include "RewardServerFixture.h"
#include "support/Quintile.h"

using nlohmann::json;
using testsupport::runQuintile;
using testsupport::TempDir;
using rdme2e::Server;
using rdme2e::kKey;

namespace {

// Boots, waits for the game scene and the engine, then answers the snapshot.
json bootAndSnapshot(const std::string& dataDir, const std::vector<std::string>& flags, double seconds = 3,
                     int* exitCode = nullptr) {
    auto r = runQuintile(dataDir,
                         {R"({"cmd":"until","what":"scene:Game","timeout":6})",
                          R"({"cmd":"advance","seconds":)" + std::to_string(seconds) + "}", R"({"cmd":"state"})"},
                         flags);
    if (exitCode) *exitCode = r.exitCode;
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.answers.size(), 3u) << r.stderrText;
    for (auto& a : r.answers) EXPECT_TRUE(a.value("ok", false)) << a.dump();
    return r.answers.empty() ? json() : r.answers.back();
}

TEST(RewardEndToEnd, FullProfileOpensTheCashFeatures) {
    Server s;
    TempDir d;
    json st = bootAndSnapshot(d.path, s.flags());
    EXPECT_EQ(st["rdm"]["status"], "RDM_OPEN");
    EXPECT_EQ(st["rdm"]["enabled"], true);
    EXPECT_EQ(st["board"]["isRdmEnabled"], true);
    json req = s.requests();
    ASSERT_EQ(req["config"].size(), 1u);
    EXPECT_EQ(req["config"][0]["orderOk"], true) << req["config"][0].dump();
    EXPECT_EQ(req["config"][0]["contentType"], "text/plain");
    EXPECT_TRUE(std::filesystem::exists(d.path + "/rdm_config.dat"));
    // The key never reaches a log.
    EXPECT_EQ(testsupport::readFile(d.path + "/quintile.log").find(kKey), std::string::npos);
}

TEST(RewardEndToEnd, ClosedProfileKeepsThemOff) {
    Server s("closed.json");
    TempDir d;
    json st = bootAndSnapshot(d.path, s.flags());
    EXPECT_EQ(st["rdm"]["status"], "RDM_CLOSE");
    EXPECT_EQ(st["rdm"]["enabled"], false);
}

TEST(RewardEndToEnd, ServerDownWithoutACopyTriesThreeTimesThenCloses) {
    Server s;
    TempDir d;
    s.admin("/admin/fault", {{"kind", "status"}, {"status", 503}, {"count", 10}, {"path", "/mulitConfigV2_1"}});
    json early = bootAndSnapshot(d.path, s.flags(), 1);
    EXPECT_EQ(early["rdm"]["status"], "INITING");
    EXPECT_EQ(s.configRequests(), 1u);
    TempDir d2;
    json st = bootAndSnapshot(d2.path, s.flags(), 40);
    EXPECT_EQ(st["rdm"]["status"], "RDM_CLOSE");
    EXPECT_EQ(st["rdm"]["enabled"], false);
    EXPECT_EQ(s.configRequests(), 1u + 3u);  // three attempts for the second run, no fourth
}

TEST(RewardEndToEnd, StoredCopyOpensWhenTheServerFails) {
    Server s;
    TempDir d;
    ASSERT_EQ(bootAndSnapshot(d.path, s.flags())["rdm"]["status"], "RDM_OPEN");
    std::string copy = testsupport::readFile(d.path + "/rdm_config.dat");
    ASSERT_FALSE(copy.empty());
    for (const char* kind : {"status", "wrongkey", "nonjson"}) {
        SCOPED_TRACE(kind);
        s.admin("/admin/fault", {{"kind", kind}, {"status", 500}, {"count", 1}, {"path", "/mulitConfigV2_1"}});
        size_t before = s.configRequests();
        json st = bootAndSnapshot(d.path, s.flags());
        EXPECT_EQ(st["rdm"]["status"], "RDM_OPEN");
        EXPECT_EQ(s.configRequests(), before + 1);  // one attempt, then the copy
        EXPECT_EQ(testsupport::readFile(d.path + "/rdm_config.dat"), copy);  // a bad answer never replaces it
    }
}

TEST(RewardEndToEnd, EveryInjectedFaultLeavesTheGameRunning) {
    Server s;
    for (const char* kind : {"status", "delay", "drop", "empty", "nonbase64", "wrongkey", "nonjson"}) {
        SCOPED_TRACE(kind);
        TempDir d;
        json fault = {{"kind", kind}, {"count", 3}, {"status", 502}, {"path", "/mulitConfigV2_1"}};
        if (std::string(kind) == "delay") fault["seconds"] = 16;  // past the 15 s time-out
        s.admin("/admin/fault", fault);
        auto r = runQuintile(d.path,
                             {R"({"cmd":"until","what":"scene:Game","timeout":6})", R"({"cmd":"until","what":"idle","timeout":5})",
                              R"({"cmd":"tap","row":2,"col":2})", R"({"cmd":"advance","seconds":80})", R"({"cmd":"state"})"},
                             s.flags());
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        ASSERT_EQ(r.answers.size(), 5u);
        for (auto& a : r.answers) EXPECT_TRUE(a.value("ok", false)) << a.dump();
        json st = r.answers.back();
        // Three attempts of at most 15 s, 10 s apart, all fit in the 80 s: the engine has decided.
        // The transport never sends a POST again on its own, so a dropped one stays dropped.
        EXPECT_EQ(st["rdm"]["status"], "RDM_CLOSE");
        EXPECT_EQ(st["rdm"]["cash"]["PayPal"], 0.0);
        EXPECT_EQ(st["scene"], "Game");
        s.admin("/admin/reset", json::object());
    }
}

}  // namespace
