/*
 * Checks the profile linter from two sides: through lintProfile in process, and through the
 * simulator's --lint option as a child process. Most of the work is done by a table of small
 * edits, each applied to a fresh copy of the full profile and expected to yield a finding with a
 * given severity, path and message. Exit codes tie both sides together: 0 for no findings that
 * matter, 1 when the worst is a warning, 2 for an error or an unreadable file. The helpers return
 * references into the document, so an assignment through them is the edit itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "ConfigLint.h"
#include "support/Quintile.h"

using economy::LintFinding;
using economy::lintProfile;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

const fs::path kProfiles = fs::path(QUINTILE_SOURCE_DIR) / "tools/reward_server/profiles";

Json fullProfile() { return Json::parse(testsupport::readFile((kProfiles / "full.json").string())); }

// Indices must exist in the profile: on a non-const document, operator[] adds what is absent as
// null instead of failing, and the edit would then test something else.
Json& currency(Json& doc, int i) { return doc["data"]["mulit_currency"][static_cast<size_t>(i)]; }
Json& rule(Json& doc, int c, int r) { return currency(doc, c)["pop_rules"][static_cast<size_t>(r)]; }
// Goes down to the tier's "param" string, not the object around it, so a case can assign or swap
// the text directly.
Json& tier(Json& doc, int c, int t) { return currency(doc, c)["cash_rule"]["params"][static_cast<size_t>(t)]["param"]; }

// The rule of an event in the full profile (PayPal is currency 0, Amazon 1).
Json& ruleOf(Json& doc, const std::string& event) {
    // Only the first two currencies are searched, and the first match wins.
    for (int c = 0; c < 2; ++c)
        for (auto& r : currency(doc, c)["pop_rules"])
            if (r.value("event", "") == event) return r;
    // A renamed event in full.json stops the test with its name here, since there is no rule to
    // return a reference to.
    throw std::runtime_error("no rule for " + event);
}

struct BrokenProfile {
    const char* what;
    // Edits the copy in place. Cases that need a named event use ruleOf; the others address a rule
    // or tier by position.
    std::function<void(Json&)> breakIt;
    LintFinding::Severity severity;
    // Relative to the currency list; the loop puts "$.data.mulit_currency" in front, so
    // "[0].pop_rules[0].name" becomes a full path.
    const char* path;     // where the finding must be
    const char* message;  // a part of its message
};

// One-letter names keep each row of the case table on one line.
const LintFinding::Severity E = LintFinding::Severity::Error;
const LintFinding::Severity W = LintFinding::Severity::Warning;

}  // namespace

TEST(ConfigLint, ShippedProfilesPassOrFailAsTheyShould) {
    EXPECT_EQ(lintProfile(testsupport::readFile((kProfiles / "full.json").string())).exitCode(), 0)
        << lintProfile(testsupport::readFile((kProfiles / "full.json").string())).toText();
    EXPECT_EQ(lintProfile(testsupport::readFile((kProfiles / "closed.json").string())).exitCode(), 1);
    int malformed = 0;
    for (const auto& e : fs::directory_iterator(kProfiles)) {
        // rfind with position 0 can match only at the start, so this skips names that do not begin
        // with "malformed".
        if (e.path().filename().string().rfind("malformed", 0) != 0) continue;
        ++malformed;
        auto report = lintProfile(testsupport::readFile(e.path().string()));
        EXPECT_EQ(report.exitCode(), 2) << e.path() << "\n" << report.toText();
    }
    // The exact count keeps the loop from passing on an empty or moved folder. It has to change
    // along with the set of malformed files.
    EXPECT_EQ(malformed, 6);
}

TEST(ConfigLint, FindsEachFaultAtItsPath) {
    // The paths depend on the order of rules in full.json: MergePP is rule 0, ComboPP 1, LevelPP 2
    // and FreePP 4, so reordering that file breaks rows here. When two entries collide, the
    // finding sits on the earlier one: renaming WheelPP to MergePP reports rule 0 as shadowed, and
    // a second PayPal reports currency 0 as replaced. An event without a rule has no entry of its
    // own, so its path is the whole pop_rules list.
    const BrokenProfile cases[] = {
        {"unknown rule kind", [](Json& d) { rule(d, 0, 0)["name"] = "event_with_rat"; }, E, "[0].pop_rules[0].name", "unknown rule"},
        {"unknown pick condition", [](Json& d) { rule(d, 0, 0)["pick_condition"] = "dbl"; }, E, "[0].pop_rules[0].pick_condition", "unknown pick condition"},
        {"missing param", [](Json& d) { rule(d, 0, 1).erase("param"); }, E, "[0].pop_rules[1].param", "is missing"},
        {"negative rate", [](Json& d) { ruleOf(d, "MergePP")["param"] = "-1"; }, E, "[0].pop_rules[0].param", "whole number"},
        {"rate above 100", [](Json& d) { ruleOf(d, "MergePP")["param"] = "150"; }, W, "[0].pop_rules[0].param", "same as 100"},
        {"interval of 0", [](Json& d) { ruleOf(d, "ComboPP")["param"] = "0"; }, W, "[0].pop_rules[1].param", "interval below 1"},
        {"cool-down of 0", [](Json& d) { ruleOf(d, "LevelPP")["param"] = "0"; }, W, "[0].pop_rules[2].param", "cool-down below 1"},
        {"fixed amount not a number", [](Json& d) { ruleOf(d, "FreePP")["coin_num"] = "abc"; }, E, "[0].pop_rules[4].coin_num", "not a number"},
        {"fixed coin above every tier under cost_total", [](Json& d) { ruleOf(d, "FreePP")["coin_num"] = "0.8"; }, W, "[0].pop_rules[4].coin_num", "never pays"},
        {"event the game never raises", [](Json& d) { ruleOf(d, "MergePP")["event"] = "MegaPP"; }, W, "[0].pop_rules[0].event", "never raises"},
        {"game event no rule answers", [](Json& d) { ruleOf(d, "SignPP")["event"] = "MegaPP"; }, W, "[0].pop_rules", "no rule answers \"SignPP\""},
        {"event of the other currency", [](Json& d) { ruleOf(d, "ComboAM")["event"] = "ComboPP"; }, W, "[1].pop_rules[0].event", "never for Amazon"},
        {"two rules for one event", [](Json& d) { ruleOf(d, "WheelPP")["event"] = "MergePP"; }, W, "[0].pop_rules[0]", "shadowed by"},
        {"unknown cash rule", [](Json& d) { currency(d, 0)["cash_rule"]["name"] = "total"; }, E, "[0].cash_rule.name", "unknown cash rule"},
        {"tier not three numbers", [](Json& d) { tier(d, 0, 1) = "20;0.1;0.4"; }, E, "[0].cash_rule.params[1].param", "minAmount,randMin,randMax"},
        {"tiers out of order", [](Json& d) { std::swap(tier(d, 0, 1), tier(d, 0, 2)); }, W, "[0].cash_rule.params[2].param", "out of order"},
        {"tiers overlapping", [](Json& d) { tier(d, 0, 2) = "20,0.02,0.1"; }, W, "[0].cash_rule.params[2].param", "overlaps"},
        {"gap below the first tier", [](Json& d) { tier(d, 1, 0) = "1,0.2,0.6"; }, W, "[1].cash_rule.params[0].param", "gap"},
        {"item price no tier reaches", [](Json& d) { tier(d, 0, 4) = "195,0,0"; }, W, "[0].item_configs[3].value", "no tier can reach"},
        {"item price not an amount", [](Json& d) { currency(d, 1)["item_configs"][0]["value"] = "five"; }, E, "[1].item_configs[0].value", "not an amount"},
        {"duplicate currency", [](Json& d) { currency(d, 1)["currency"] = "PayPal"; }, W, "[0]", "replaced by"},
    };
    for (const auto& c : cases) {
        // Parsed anew for each case, so one edit cannot leak into the next.
        Json doc = fullProfile();
        c.breakIt(doc);
        const auto report = lintProfile(doc.dump());
        const std::string path = "$.data.mulit_currency" + std::string(c.path);
        // One edit may cause several findings; renaming an event, for example, also leaves the old
        // one unanswered. It is enough that one finding matches in severity, path and message.
        bool found = false;
        for (const auto& f : report.findings)
            found = found || (f.severity == c.severity && f.path == path && f.message.find(c.message) != std::string::npos);
        EXPECT_TRUE(found) << c.what << ": expected at " << path << "\n" << report.toText();
        // The exit code is stricter than the search above: a warning case must give 1, so it fails
        // if its edit also raises an error.
        EXPECT_EQ(report.exitCode(), c.severity == E ? 2 : 1) << c.what << "\n" << report.toText();
    }
}

TEST(ConfigLint, ReportsEveryStructuralFaultNotOnlyTheFirst) {
    Json doc = fullProfile();
    currency(doc, 0).erase("is_float");
    // A JSON number in place of the string that the other rows assign to "param".
    rule(doc, 1, 2)["param"] = 3;
    currency(doc, 1)["cash_rule"].erase("params");
    const auto report = lintProfile(doc.dump());
    std::vector<std::string> paths;
    for (const auto& f : report.findings)
        if (f.severity == E) paths.push_back(f.path);
    // Compares the whole list, so order counts too: currency 0 first, then within currency 1 the
    // rules before the cash rule. Warnings were filtered out above.
    EXPECT_EQ(paths, (std::vector<std::string>{"$.data.mulit_currency[0].is_float", "$.data.mulit_currency[1].pop_rules[2].param",
                                               "$.data.mulit_currency[1].cash_rule.params"}));
}

TEST(ConfigLint, CommandLineExitCodesAndJson) {
    // Runs the simulator through the shell and reads its standard output to the end before pclose,
    // so a long report cannot block the child on a full pipe. Standard error is dropped, which
    // keeps the text parseable as JSON.
    auto run = [](const std::string& args, std::string* out = nullptr) {
        std::string cmd = std::string(QUINTILE_SIM_BIN) + " " + args + " 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        std::string text;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        int status = pclose(p);
        if (out) *out = text;
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(run("--lint " + (kProfiles / "full.json").string()), 0);
    EXPECT_EQ(run("--lint " + (kProfiles / "closed.json").string()), 1);
    std::string out;
    // The JSON report is still printed when the exit code signals errors.
    EXPECT_EQ(run("--json --lint " + (kProfiles / "malformed_nan_amount.json").string(), &out), 2);
    const Json j = Json::parse(out);
    EXPECT_EQ(j["findings"][0]["path"], "$.data.mulit_currency[0].item_configs[0].value");
    EXPECT_EQ(run("--lint /no/such/file.json"), 2);
}
