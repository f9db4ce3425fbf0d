/*
 * Runs the economy simulation on edited reward profiles and compares the resulting reports with
 * each other, instead of with stored figures. The in-process tests go through one helper that
 * fixes players, days and seed, so two runs differ only in the profile or in the option a test
 * tunes. On top of that come sums that must agree inside a single report. The last test drives the
 * command-line tool, with its table, JSON and plot files and the inputs it refuses.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "Simulation.h"
#include "support/Quintile.h"

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

const fs::path kProfiles = fs::path(QUINTILE_SOURCE_DIR) / "tools/reward_server/profiles";

Json fullProfile() { return Json::parse(testsupport::readFile((kProfiles / "full.json").string())); }

// Returns a reference into doc, so an assignment through it changes the profile for later runs.
// All currencies are searched in order and the first match wins.
Json& ruleOf(Json& doc, const std::string& event) {
    for (auto& c : doc["data"]["mulit_currency"])
        for (auto& r : c["pop_rules"])
            if (r.value("event", "") == event) return r;
    throw std::runtime_error("no rule for " + event);
}

// A short run: CI time stays small, and the knobs' effects are far above its noise.
economy::Report run(const Json& doc, std::function<void(economy::SimOptions&)> tune = nullptr) {
    // The edited document goes through text and the parser again, so a run uses the profile as it
    // would be read from a file.
    auto config = RdmConfig::Parse(doc.dump());
    EXPECT_TRUE(config);
    economy::SimOptions o;
    o.profileName = "test";
    // 40 players over 2 days make the 80 player-days that TheReportAddsUp counts on; change these
    // together with that test.
    o.players = 40;
    o.days = 2;
    o.seed = 3;
    // Applied last, so a test can override any of the defaults above.
    if (tune) tune(o);
    return economy::simulate(*config, o);
}

// Points into the report's own list, so the report must outlive the result. Returns nullptr when
// no event has that name.
const economy::EventFigure* eventOf(const economy::Report& r, const std::string& name) {
    for (const auto& e : r.events)
        if (e.name == name) return &e;
    return nullptr;
}

// An absent event and one that paid nothing both read as 0. A test that cares about the difference
// must ask eventOf as well.
double cashOf(const economy::Report& r, const std::string& name) {
    const auto* e = eventOf(r, name);
    return e ? e->tally.cash : 0;
}

}  // namespace

TEST(Simulation, TheSameSeedGivesTheSameReportAndAnotherSeedAnother) {
    const Json doc = fullProfile();
    const std::string first = run(doc).toJson().dump();
    // A second run in the same process must not be affected by state left over from the first.
    EXPECT_EQ(run(doc).toJson().dump(), first);
    EXPECT_EQ(run(doc).toText(), run(doc).toText());
    EXPECT_NE(run(doc, [](economy::SimOptions& o) { o.seed = 4; }).toJson().dump(), first);
}

TEST(Simulation, TheReportAddsUp) {
    const economy::Report r = run(fullProfile());
    EXPECT_EQ(r.playerDays, 80);
    double events = 0;
    for (const auto& e : r.events) {
        events += e.tally.cash;
        long refused = 0;
        // Refusals are kept per reason. Added up, they must account for each request that was not
        // accepted: 10 asked and 7 accepted leaves 3 refused.
        for (const auto& [reason, n] : e.tally.refused) refused += n;
        EXPECT_EQ(e.tally.accepted + refused, e.tally.asked) << e.name;
        EXPECT_LE(e.tally.videosWatched, e.tally.videosOffered) << e.name;
    }
    const double total = r.currencies[0].totalCash + r.currencies[1].totalCash;
    EXPECT_GT(total, 0);
    // The same cash summed along two routes, by event and by currency. The tolerance covers
    // rounding from adding in a different order.
    EXPECT_NEAR(events, total, 1e-6);
    EXPECT_NEAR(r.currencies[0].cashPerPlayerDay.mean * 80, r.currencies[0].totalCash, 1e-6);
    // As an example, 50 paid over 400 videos is 125 per 1000.
    EXPECT_NEAR(r.payoutPer1000Videos, total / static_cast<double>(r.videos) * 1000, 1e-9);
    for (const auto& c : r.currencies) {
        // Fatal on purpose, since the lines below index both days.
        ASSERT_EQ(c.balanceByDay.size(), 2u);
        EXPECT_LE(c.balanceByDay[0].p10, c.balanceByDay[0].p50);
        EXPECT_LE(c.balanceByDay[0].p50, c.balanceByDay[0].p90);
        EXPECT_LE(c.balanceByDay[0].p50, c.balanceByDay[1].p50) << "balances only grow: nobody redeems";
    }
    // The free cards are paid once per installation.
    EXPECT_EQ(eventOf(r, "FreePP")->tally.accepted, 40);
    // One payment of 0.5 for each of the 40 players, 20 in all, although the run lasts two days.
    EXPECT_DOUBLE_EQ(cashOf(r, "FreePP"), 40 * 0.5);
}

TEST(Simulation, KnobsMoveTheFiguresTheRightWay) {
    {
        Json doc = fullProfile();
        ruleOf(doc, "MergePP")["param"] = "100";
        const economy::Report always = run(doc);
        ruleOf(doc, "MergePP")["param"] = "0";
        const economy::Report never = run(doc);
        EXPECT_GT(cashOf(always, "MergePP"), 0);
        EXPECT_EQ(cashOf(never, "MergePP"), 0) << "a rate of 0 removes the event's cash";
        // cashOf would also give 0 if the event had vanished. This makes sure it is still asked
        // for and listed, with nothing accepted.
        ASSERT_NE(eventOf(never, "MergePP"), nullptr);
        EXPECT_EQ(eventOf(never, "MergePP")->tally.accepted, 0);
    }
    {
        // The first PayPal tier pays 0.3 to 0.8 until a balance of 20; capped at 0.4 instead.
        Json doc = fullProfile();
        // Must run before the next line edits the same document.
        const economy::Report wide = run(doc);
        // With an even spread, the middle of the range falls from 0.55 to 0.35, a gap wide enough
        // to show in a run this short.
        doc["data"]["mulit_currency"][0]["cash_rule"]["params"][0]["param"] = "0,0.3,0.4";
        const economy::Report capped = run(doc);
        EXPECT_LT(capped.currencies[0].balanceByDay[0].p50, wide.currencies[0].balanceByDay[0].p50);
        EXPECT_LT(capped.currencies[0].cashPerPlayerDay.mean, wide.currencies[0].cashPerPlayerDay.mean);
    }
    {
        const Json doc = fullProfile();
        // Both runs share profile and seed, so the watch share is the one input that differs.
        const economy::Report few = run(doc, [](economy::SimOptions& o) { o.model.watchShare = 0.2; });
        const economy::Report many = run(doc, [](economy::SimOptions& o) { o.model.watchShare = 0.8; });
        EXPECT_GT(many.videosPerPlayerDay.mean, few.videosPerPlayerDay.mean);
        EXPECT_GT(many.currencies[0].totalCash + many.currencies[1].totalCash,
                  few.currencies[0].totalCash + few.currencies[1].totalCash);
    }
}

TEST(Simulation, AClosedConfigurationPaysNothing) {
    const Json doc = Json::parse(testsupport::readFile((kProfiles / "closed.json").string()));
    const economy::Report r = run(doc);
    EXPECT_EQ(r.currencies[0].totalCash + r.currencies[1].totalCash, 0);
    EXPECT_EQ(r.videos, 0);
    // No rules means no events at all, unlike a rate of 0, where the event stays in the report.
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.currencies[0].neverReachShare, 0) << "no item is configured: nothing to reach";
}

TEST(Simulation, CommandLineReportPlotAndRefusals) {
    testsupport::TempDir dir;
    // Hides the run function above for the rest of this test: from here on, run starts the tool
    // and returns its exit code.
    auto run = [](const std::string& args, std::string* out = nullptr) {
        // Under the leak checker: the plot's libraries keep their caches to the end.
        const std::string cmd = "LSAN_OPTIONS=suppressions=" + (fs::path(QUINTILE_SOURCE_DIR) / "tests/economy/plot.lsan.supp").string() +
                                " " + std::string(QUINTILE_SIM_BIN) + " " + args + " 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        std::string text;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        const int status = pclose(p);
        if (out) *out = text;
        return WEXITSTATUS(status);
    };
    const std::string full = (kProfiles / "full.json").string();
    std::string table;
    // Fatal, because the checks below read the files this command writes.
    ASSERT_EQ(run("--config " + full + " --players 5 --days 1 --seed 9 --json " + dir.path + "/r.json --plot " + dir.path +
                      "/r.svg",
                  &table),
              0);
    EXPECT_NE(table.find("cash / player-day"), std::string::npos) << table;
    EXPECT_NE(table.find("MergePP"), std::string::npos) << table;
    const Json j = Json::parse(testsupport::readFile(dir.path + "/r.json"));
    EXPECT_EQ(j["players"], 5);
    EXPECT_TRUE(j["currencies"]["PayPal"]["cashPerPlayerDay"].contains("p99"));
    EXPECT_NE(testsupport::readFile(dir.path + "/r.svg").find("<svg"), std::string::npos);
    ASSERT_EQ(run("--config " + full + " --players 2 --days 1 --plot " + dir.path + "/r.png"), 0);
    // A PNG starts with one non-text byte, so the letters sit at positions 1 to 3.
    EXPECT_EQ(testsupport::readFile(dir.path + "/r.png").substr(1, 3), "PNG");

    EXPECT_EQ(run("--config " + (kProfiles / "malformed_truncated.json").string()), 2) << "the engine would not open on it";
    EXPECT_EQ(run("--config /no/such/profile.json"), 2);
    // A share is a fraction, so 1.5 is out of range. The refusals here all use exit code 2,
    // whether the fault lies in the profile, an option, the plot's extension or its folder.
    EXPECT_EQ(run("--config " + full + " --watch-share 1.5"), 2);
    EXPECT_EQ(run("--config " + full + " --plot " + dir.path + "/r.pdf"), 2);
    EXPECT_EQ(run("--config " + full + " --plot /no/such/folder/r.svg"), 2);
    EXPECT_EQ(run("--lint " + full), 0) << "the linter stays";
}
