// quintile-sim: operator tools for a reward configuration.
//   quintile-sim --lint PROFILE [--json]
//       findings with their JSON paths; exit 0 clean, 1 warnings, 2 errors
//   quintile-sim --config PROFILE --players N --days D --seed S [--json FILE] [--plot out.svg|out.png]
//       simulated players through days of play; the report on stdout (and as JSON)
#include <CLI/CLI.hpp>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ConfigLint.h"
#include "Plot.h"
#include "Simulation.h"

namespace {

// Leaves out untouched when the file cannot be opened. Binary mode hands over the bytes unchanged,
// so the linter sees the line ends as they are in the file.
bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Keeps what follows the last '/': "conf/a.json" gives "a.json", and a path without a slash comes
// back whole.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An unreadable file gives 2, the same code as a profile with errors. Findings go to stdout and
// the read failure to stderr, so piped JSON is not mixed with messages.
int lint(const std::string& file, bool asJson) {
    std::string text;
    if (!readWhole(file, text)) {
        std::cerr << "quintile-sim: cannot read " << file << "\n";
        return 2;
    }
    const economy::LintReport report = economy::lintProfile(text);
    if (asJson) std::cout << report.toJson().dump(2) << "\n";
    else std::cout << report.toText();
    return report.exitCode();
}

}  // namespace

// Linting is handled first and returns on its own. Otherwise the model, the plot target and the
// profile are checked, in that order, before the simulation starts, since a run can be long.
// Failures reported by this function give exit code 2.
int main(int argc, char** argv) {
    CLI::App app{"Quintile operator tools: economy simulator and reward-configuration linter"};
    std::string lintFile, configFile, jsonOut, plotOut;
    economy::SimOptions o;
    // A reference into o, so the options bound to m below end up in the model that simulate
    // receives.
    economy::PlayerModel& m = o.model;
    bool noBoosters = false, noDaily = false, noWheel = false, noGifts = false, noMission = false;

    auto* lintOpt = app.add_option("--lint", lintFile, "lint a configuration profile");
    auto* configOpt = app.add_option("--config", configFile, "simulate players under this configuration profile");
    lintOpt->excludes(configOpt);
    app.add_option("--players", o.players, "simulated players")->check(CLI::Range(1, 10000000));
    app.add_option("--days", o.days, "days each player plays")->check(CLI::Range(1, 3650));
    app.add_option("--seed", o.seed, "seed: the same seed gives the same report");
    app.add_option("--json", jsonOut, "write the report as JSON to this file (- for stdout); with --lint, a flag: the findings as JSON");
    app.add_option("--plot", plotOut, "with --config: draw the balances and the cash per event (.svg or .png)");
    app.add_option("--sessions", m.sessionsPerDay, "sessions a day");
    app.add_option("--session-minutes", m.sessionMinutes, "mean length of a session, minutes");
    app.add_option("--taps-per-minute", m.tapsPerMinute, "taps a minute while the board is ready");
    app.add_option("--watch-share", m.watchShare, "share of offered rewarded videos watched, 0..1");
    app.add_option("--miss-share", m.missShare, "share of taps that go to any tile instead of a merging one, 0..1");
    app.add_option("--video-seconds", m.videoSeconds, "length of one rewarded video");
    app.add_flag("--no-boosters", noBoosters, "never use boosters");
    app.add_option("--booster-share", m.boosterShare, "share of turns spending a booster though a merge is there, 0..1");
    app.add_flag("--no-daily-reward", noDaily, "never sign in or claim the online steps");
    app.add_flag("--no-wheel", noWheel, "never spin the wheel");
    app.add_flag("--no-gift-boxes", noGifts, "never open the gift boxes");
    app.add_flag("--no-mission", noMission, "never withdraw the three-day mission");
    // The linter's own form, where --json is a flag: --lint PROFILE [--json].
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--lint") {
            // Scans from the first argument again, so --json may also stand before --lint. The
            // argument after --lint is taken as the profile whatever it looks like, and a repeated
            // --lint replaces the earlier one.
            bool json = false;
            std::string file;
            for (int k = 1; k < argc; ++k) {
                const std::string a = argv[k];
                if (a == "--json") json = true;
                else if (a == "--lint" && k + 1 < argc) file = argv[++k];
            }
            if (file.empty()) {
                std::cerr << "quintile-sim: --lint needs a profile\n";
                return 2;
            }
            return lint(file, json);
        }
    // Returns from main by itself for --help and for arguments that do not parse.
    CLI11_PARSE(app, argc, argv);
    if (configFile.empty()) {
        std::cerr << "quintile-sim: give --config PROFILE (or --lint PROFILE)\n" << app.help();
        return 2;
    }
    // The command line has "off" switches while the model stores "on" values. The inversion has to
    // wait until parsing has filled the flags, and it replaces the model's own defaults for these
    // five.
    m.boosters = !noBoosters;
    m.dailyReward = !noDaily;
    m.wheel = !noWheel;
    m.giftBoxes = !noGifts;
    m.mission = !noMission;
    if (const std::string why = m.check(); !why.empty()) {
        std::cerr << "quintile-sim: " << why << "\n";
        return 2;
    }
    // Tested before the run, so an unusable plot name is reported at once and not after all
    // players have been played.
    if (!plotOut.empty()) {
        if (const std::string why = economy::plotTargetProblem(plotOut); !why.empty()) {
            std::cerr << "quintile-sim: " << why << "\n";
            return 2;
        }
    }

    std::string why;
    auto config = economy::loadProfile(configFile, &why);
    if (!config) {
        std::cerr << "quintile-sim: " << why;
        return 2;
    }
    // The report shows the file name without its directories, so it reads the same wherever the
    // profile is kept.
    o.profileName = baseName(configFile);
    const auto t0 = std::chrono::steady_clock::now();
    const economy::Report report = economy::simulate(*config, o);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The time differs from run to run, so it goes to stderr and leaves stdout identical for
    // identical options.
    std::cerr << "quintile-sim: " << report.playerDays << " player-days in " << seconds << " s\n";

    // Printed before any file is written, so the figures are not lost if the JSON or the plot
    // fails.
    std::cout << report.toText();
    if (!jsonOut.empty()) {
        const std::string text = report.toJson().dump(2) + "\n";
        // With "-" the JSON follows the text table on the same stdout.
        if (jsonOut == "-") {
            std::cout << text;
        } else {
            std::ofstream out(jsonOut, std::ios::binary);
            // A file that did not open leaves the stream in a failed state, so this one test also
            // covers the open.
            if (!(out << text)) {
                std::cerr << "quintile-sim: cannot write " << jsonOut << "\n";
                return 2;
            }
        }
    }
    if (!plotOut.empty()) {
        std::string err;
        if (!economy::plotReport(report, plotOut, &err)) {
            std::cerr << "quintile-sim: " << err << "\n";
            return 2;
        }
    }
    return 0;
}
