// A game played on after the process ends, end to end through the headless binary: quit and
// start again, records that cannot be played on, the switch, and SIGKILLs at random instants.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "support/GameProcess.h"
#include "board/BoardRules.h"
#include "support/Quintile.h"

using nlohmann::json;
using testsupport::GameProcess;
using testsupport::TempDir;

namespace {

std::string cmd(const json& j) { return j.dump(); }
// Chains on a board of low numbers can run on for a minute of game time.
const std::string kUntilIdle = cmd({{"cmd", "until"}, {"what", "idle"}, {"timeout", 300}});
const std::string kState = cmd({{"cmd", "state"}});
const std::string kPrefs = cmd({{"cmd", "prefs"}, {"store", "encrypted"}});
// The wall clock is set first in every run, so that nothing in a run depends on the real date.
const std::string kClock = cmd({{"cmd", "clock"}, {"local", "2026-06-01T12:00:00"}});
std::string tapAt(int r, int c) { return cmd({{"cmd", "tap"}, {"row", r}, {"col", c}}); }

std::vector<std::string> flagsFor(uint64_t seed, std::vector<std::string> more = {}) {
    std::vector<std::string> f = {"--seed", std::to_string(seed), "--no-reward-server"};
    f.insert(f.end(), more.begin(), more.end());
    return f;
}

// A fresh data folder with no tutorial or rating prompt over the board, and boosters to spare.
void prepare(const std::string& dir) {
    auto r = testsupport::runQuintile(
        dir, {cmd({{"cmd", "set_pref"}, {"store", "plain"}, {"key", "tut_gameplay"}, {"type", "int"}, {"value", 1}}),
              cmd({{"cmd", "set_pref"}, {"store", "plain"}, {"key", "rating_already_rated"}, {"type", "int"}, {"value", 1}}),
              cmd({{"cmd", "set_pref"}, {"store", "encrypted"}, {"key", "booster_NumberUp"}, {"type", "int"}, {"value", 100000}}),
              cmd({{"cmd", "set_pref"}, {"store", "encrypted"}, {"key", "booster_Rearrange"}, {"type", "int"}, {"value", 100000}}),
              cmd({{"cmd", "set_pref"}, {"store", "encrypted"}, {"key", "booster_Hammer"}, {"type", "int"}, {"value", 100000}})},
        {"--no-reward-server"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
}

board::Grid gridOf(const json& board) {
    board::Grid g{};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) g[r][c] = board["numbers"][r][c].get<int>();
    return g;
}

// What a player sees of a game and what the next turn plays with.
json gameOf(const json& board) {
    json g;
    for (const char* k : {"numbers", "score", "bestScore", "scoreMultiplier", "life", "currentReached", "currentSpawnRange",
                          "swapCount", "rdmCellCount"})
        g[k] = board[k];
    return g;
}

// The tile a hint would point at, or a tile picked by rng when no tap can merge.
board::Place pickTap(const json& board, std::mt19937& rng, bool preferHint = true) {
    board::SearchWork w;
    if (preferHint)
        if (auto p = board::findTipCell(gridOf(board), w)) return *p;
    return {static_cast<int>(rng() % 5), static_cast<int>(rng() % 5)};
}

std::optional<std::string> recordIn(const json& prefsAnswer) {
    const json& v = prefsAnswer["values"];
    if (!v.is_object() || !v.contains("saved_game")) return std::nullopt;
    return v["saved_game"].get<std::string>();
}

bool storesOpenedCleanly(const std::string& stderrPath, std::string* why) {
    std::ifstream in(stderrPath);
    for (std::string line; std::getline(in, line);)
        if (line.find("[ERROR]") != std::string::npos || line.find("key file") != std::string::npos ||
            line.find("saved game ignored") != std::string::npos) {
            *why = line;
            return false;
        }
    return true;
}

class ResumeEndToEnd : public testing::Test {
protected:
    TempDir dir, logs;
    std::string errPath(const std::string& name) const { return logs.path + "/" + name + ".txt"; }
};

TEST_F(ResumeEndToEnd, QuitAndStartAgainPlaysOnAndTheNextTapsGiveWhatTheyWouldHaveWithoutTheRestart) {
    TempDir other;
    prepare(dir.path);
    prepare(other.path);
    std::mt19937 rng(5);
    constexpr int kTurns = 9, kQuitAfter = 5;
    // Chosen on the uninterrupted game, each with the board after it; replayed on the other.
    std::vector<std::vector<std::string>> turns;
    std::vector<json> boards;
    {
        GameProcess g(dir.path, errPath("uninterrupted"), flagsFor(7));
        g.ask(kClock);
        ASSERT_TRUE(g.ask(kUntilIdle)["ok"].get<bool>());
        json board = g.ask(kState)["board"];
        for (int t = 0; t < kTurns && board["life"].get<int>() > 1; ++t) {
            std::vector<std::string> turn;
            // Drops queued by a script outlive the quit; the turns after it draw the rest.
            if (t == kQuitAfter) turn.push_back(cmd({{"cmd", "queue_drops"}, {"numbers", {3, 1, 2, 3}}}));
            const board::Place p = pickTap(board, rng);
            turn.push_back(tapAt(p.row, p.col));
            turn.push_back(kUntilIdle);
            for (const auto& line : turn) ASSERT_TRUE(g.ask(line)["ok"].get<bool>()) << line << " on " << board.dump();
            board = g.ask(kState)["board"];
            turns.push_back(turn);
            boards.push_back(board);
        }
        EXPECT_EQ(g.finish(), 0);
    }
    ASSERT_EQ(turns.size(), static_cast<size_t>(kTurns));

    auto play = [&](GameProcess& g, int from, int to) {
        for (int t = from; t < to; ++t) {
            for (const auto& line : turns[t]) ASSERT_TRUE(g.ask(line)["ok"].get<bool>());
            EXPECT_EQ(gameOf(g.ask(kState)["board"]), gameOf(boards[t])) << "turn " << t;
        }
    };
    {
        GameProcess g(other.path, errPath("before-quit"), flagsFor(7));
        g.ask(kClock);
        ASSERT_TRUE(g.ask(kUntilIdle)["ok"].get<bool>());
        play(g, 0, kQuitAfter + 1);
        EXPECT_TRUE(g.ask(cmd({{"cmd", "quit"}}))["ok"].get<bool>());
        EXPECT_EQ(g.finish(), 0);
    }
    GameProcess g(other.path, errPath("after-quit"), flagsFor(7));
    g.ask(kClock);
    ASSERT_TRUE(g.ask(kUntilIdle)["ok"].get<bool>());
    const json resumed = g.ask(kState)["board"];
    EXPECT_TRUE(resumed["resumed"].get<bool>());
    EXPECT_EQ(gameOf(resumed), gameOf(boards[kQuitAfter])) << "the same numbers, score, lives, multiplier and spawn range";
    play(g, kQuitAfter + 1, kTurns);  // the next taps, as without the restart
    EXPECT_EQ(g.finish(), 0);
}

TEST_F(ResumeEndToEnd, ARecordOfAnotherVersionGivesANewDealWithALogLine) {
    prepare(dir.path);
    std::string record;
    {
        GameProcess g(dir.path, errPath("first"), flagsFor(3));
        ASSERT_TRUE(g.ask(kUntilIdle)["ok"].get<bool>());
        ASSERT_TRUE(g.ask(tapAt(0, 0))["ok"].get<bool>());
        ASSERT_TRUE(g.ask(kUntilIdle)["ok"].get<bool>());
        auto r = recordIn(g.ask(kPrefs));
        ASSERT_TRUE(r);
        json j = json::parse(*r);
        j["version"] = 2;
        EXPECT_TRUE(g.ask(cmd({{"cmd", "set_pref"}, {"store", "encrypted"}, {"key", "saved_game"}, {"type", "string"}, {"value", j.dump()}}))["ok"]
                        .get<bool>());
        EXPECT_EQ(g.finish(), 0);
    }
    GameProcess g(dir.path, errPath("second"), flagsFor(3));
    ASSERT_TRUE(g.ask(kUntilIdle)["ok"].get<bool>());
    const json b = g.ask(kState)["board"];
    EXPECT_FALSE(b["resumed"].get<bool>());
    EXPECT_EQ(b["swapCount"], 0);
    EXPECT_EQ(b["life"], 5);
    EXPECT_FALSE(recordIn(g.ask(kPrefs)));
    EXPECT_EQ(g.finish(), 0);
    EXPECT_NE(testsupport::readFile(errPath("second")).find("saved game ignored (version 2, this build reads version 1)"),
              std::string::npos);
}

TEST_F(ResumeEndToEnd, TheFlagAndTheSettingSwitchItOff) {
    prepare(dir.path);
    auto playATurn = [&](const std::string& name, std::vector<std::string> more) {
        GameProcess g(dir.path, errPath(name), flagsFor(3, std::move(more)));
        g.ask(kUntilIdle);
        const bool resumed = g.ask(kState)["board"]["resumed"].get<bool>();
        g.ask(tapAt(0, 0));
        g.ask(kUntilIdle);
        const bool saved = recordIn(g.ask(kPrefs)).has_value();
        EXPECT_EQ(g.finish(), 0);
        return std::make_pair(resumed, saved);
    };
    EXPECT_EQ(playATurn("on", {}), std::make_pair(false, true));
    EXPECT_EQ(playATurn("flag", {"--no-resume"}), std::make_pair(false, false)) << "a new deal, and nothing kept";
    EXPECT_EQ(playATurn("on-again", {}), std::make_pair(false, true));
    EXPECT_EQ(playATurn("resumed", {}), std::make_pair(true, true));

    const std::string settings = dir.path + "/quintile.json";
    json s = json::parse(testsupport::readFile(settings));
    EXPECT_EQ(s["resumeGame"], true) << "on by default, written on first run";
    s["resumeGame"] = false;
    std::ofstream(settings) << s.dump(2);
    EXPECT_EQ(playATurn("setting", {}), std::make_pair(false, false));
}

TEST_F(ResumeEndToEnd, GameOverAndTheNoThanksButtonLeaveNoSavedGame) {
    prepare(dir.path);
    {
        GameProcess g(dir.path, errPath("game"), flagsFor(3));
        ASSERT_TRUE(g.ask(kUntilIdle)["ok"].get<bool>());
        json spaced = json::array();
        for (int r = 0; r < 5; ++r) {
            json row = json::array();
            for (int c = 0; c < 5; ++c) row.push_back(100 + 10 * (r * 5 + c));
            spaced.push_back(row);
        }
        ASSERT_TRUE(g.ask(cmd({{"cmd", "set_board"}, {"numbers", spaced}}))["ok"].get<bool>());
        for (int miss = 0; miss < 4; ++miss) {
            ASSERT_TRUE(g.ask(tapAt(0, 0))["ok"].get<bool>());
            ASSERT_TRUE(g.ask(kUntilIdle)["ok"].get<bool>());
        }
        EXPECT_TRUE(recordIn(g.ask(kPrefs)));
        ASSERT_TRUE(g.ask(tapAt(0, 0))["ok"].get<bool>());
        ASSERT_TRUE(g.ask(cmd({{"cmd", "until"}, {"what", "popup:PopupGameOver"}, {"timeout", 5}}))["ok"].get<bool>());
        EXPECT_FALSE(recordIn(g.ask(kPrefs))) << "game over";
        ASSERT_TRUE(g.ask(cmd({{"cmd", "click"}, {"name", "PopupGameOver/ButtonNoThank"}}))["ok"].get<bool>());
        ASSERT_TRUE(g.ask(kUntilIdle)["ok"].get<bool>());
        EXPECT_FALSE(recordIn(g.ask(kPrefs))) << "the new deal";
        EXPECT_EQ(g.finish(), 0);
    }
    GameProcess g(dir.path, errPath("next"), flagsFor(3));
    ASSERT_TRUE(g.ask(kUntilIdle)["ok"].get<bool>());
    EXPECT_FALSE(g.ask(kState)["board"]["resumed"].get<bool>());
    EXPECT_EQ(g.finish(), 0);
}

// --- SIGKILL at random instants ---------------------------------------------------------------
//
// Each round plays a script twice from the same data: first command by command on a copy (the
// reference, which also chooses the moves: hinted taps, misses, boosters, cash tiles set on the
// board), then all at once on the real folder, SIGKILLed after a random delay. Runs are
// deterministic (seed, virtual time, wall clock set), so the killed run's answers must match
// the reference's, and the record can only have changed at the end of an action. The next
// round's start must then show the record of the last action the killed run answered for, or
// of the one in flight, and a start with no record must be a new deal.

struct Action {
    size_t settledAnswer = 0;  // index of the answer by which the action's record change is made
    std::optional<std::string> record;  // the record once the action is done
};

struct RoundPlan {
    std::vector<std::string> script;
    std::vector<json> answers;  // the reference's, one per script line
    std::vector<Action> actions;  // [0]: the start
    double seconds = 0;           // the reference's run time from its first answer
};

class Reference {
public:
    Reference(GameProcess& g, RoundPlan& plan) : g_(g), plan_(plan) {}
    json ask(const std::string& line) {
        plan_.script.push_back(line);
        json a = g_.ask(line);
        plan_.answers.push_back(a);
        return a;
    }
    size_t lastAnswer() const { return plan_.answers.size() - 1; }

private:
    GameProcess& g_;
    RoundPlan& plan_;
};

// Plays 1 to `maxActions` actions on g, choosing them from what the board shows.
RoundPlan playReference(GameProcess& g, std::mt19937& rng, int maxActions) {
    RoundPlan plan;
    Reference ref(g, plan);
    ref.ask(kClock);
    const auto t0 = std::chrono::steady_clock::now();
    Action start;
    ref.ask(kUntilIdle);
    start.settledAnswer = ref.lastAnswer();
    start.record = recordIn(ref.ask(kPrefs));
    json board = ref.ask(kState)["board"];
    plan.actions.push_back(start);

    const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxActions));
    for (int k = 0; k < n && !board.is_null(); ++k) {
        Action a;
        const unsigned roll = rng() % 100;
        if (roll < 6) {
            ref.ask(cmd({{"cmd", "click"}, {"name", "ButtonBoosterRearrange"}}));
            ref.ask(cmd({{"cmd", "click"}, {"name", "IconBoosterConfirmRearrange"}}));
        } else if (roll < 10) {
            ref.ask(cmd({{"cmd", "click"}, {"name", "ButtonBoosterHammer"}}));
            ref.ask(cmd({{"cmd", "click"}, {"name", "IconBoosterConfirmHammer"}}));
        } else if (roll < 16) {
            ref.ask(cmd({{"cmd", "click"}, {"name", "ButtonBoosterNumberUp"}}));
            const board::Place p = pickTap(board, rng, false);
            ref.ask(tapAt(p.row, p.col));
        } else {
            if (roll < 26) {
                // A cash tile of either kind somewhere on the board, from the next turn on saved.
                json numbers = board["numbers"];
                numbers[rng() % 5][rng() % 5] = rng() % 2 ? board::CELL_PP_NUMBER : board::CELL_AM_NUMBER;
                ref.ask(cmd({{"cmd", "set_board"}, {"numbers", numbers}}));
                board["numbers"] = numbers;
            }
            const board::Place p = pickTap(board, rng, roll < 80);
            ref.ask(tapAt(p.row, p.col));
        }
        // The action is over once the board accepts taps again. When it does not within a turn's
        // time, it is game over (say no thanks), a long chain (wait for it) or something covers
        // the board (back out of it). Its record is written before the last of these answers.
        if (!ref.ask(cmd({{"cmd", "until"}, {"what", "idle"}, {"timeout", 10}}))["ok"].get<bool>()) {
            const json s = ref.ask(kState);
            const bool gameOver = s["popups"].is_array() &&
                                  std::find(s["popups"].begin(), s["popups"].end(), "PopupGameOver") != s["popups"].end();
            if (gameOver) ref.ask(cmd({{"cmd", "click"}, {"name", "PopupGameOver/ButtonNoThank"}}));
            else if (s["popups"].is_array() && !s["popups"].empty()) ref.ask(cmd({{"cmd", "back"}}));
            ref.ask(cmd({{"cmd", "until"}, {"what", "idle"}, {"timeout", 300}}));
        }
        a.settledAnswer = ref.lastAnswer();
        a.record = recordIn(ref.ask(kPrefs));
        board = ref.ask(kState)["board"];
        plan.actions.push_back(a);
    }
    plan.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return plan;
}

void copyFolder(const std::string& from, const std::string& to) {
    std::filesystem::remove_all(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

// The start a kill left: the board of the record, or a new deal when there is none.
void expectStartMatches(const json& board, const std::optional<std::string>& record, const std::string& where) {
    ASSERT_TRUE(board.is_object()) << where;
    if (!record) {
        EXPECT_FALSE(board["resumed"].get<bool>()) << where;
        EXPECT_EQ(board["swapCount"], 0) << where;
        EXPECT_EQ(board["score"], 0) << where;
        EXPECT_EQ(board["life"], 5) << where;
        EXPECT_EQ(board["currentReached"], 4) << where;
        return;
    }
    const json r = json::parse(*record);
    EXPECT_TRUE(board["resumed"].get<bool>()) << where;
    for (const char* k : {"numbers", "score", "scoreMultiplier", "life", "currentReached", "currentSpawnRange", "swapCount"})
        EXPECT_EQ(board[k], r[k]) << where << " " << k;
    EXPECT_GE(board["bestScore"].get<int>(), r["bestScore"].get<int>()) << where;
}

int killRounds() {
    const char* env = std::getenv("QUINTILE_RESUME_KILLS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 25;
}

TEST_F(ResumeEndToEnd, SigkillAtRandomInstantsShowsTheLastSettledTurnOrANewDeal) {
    const int rounds = killRounds();
    prepare(dir.path);
    std::mt19937 rng(20261224);
    const std::string scratch = logs.path + "/reference-data";
    // Where the kills landed: the start showed the record from before the action in flight, the
    // one it made, or a new deal (no record either way).
    int showedEarlier = 0, showedInFlight = 0, newDeals = 0, boot = 0, afterScript = 0, resumes = 0;
    std::vector<std::optional<std::string>> allowed = {std::nullopt};
    for (int round = 0; round <= rounds; ++round) {
        const std::string where = "round " + std::to_string(round);
        copyFolder(dir.path, scratch);
        const uint64_t seed = 1000 + static_cast<uint64_t>(round);
        GameProcess ref(scratch, errPath("reference"), flagsFor(seed));
        const RoundPlan plan = playReference(ref, rng, 8);
        ASSERT_EQ(ref.finish(), 0) << where;
        std::string why;
        ASSERT_TRUE(storesOpenedCleanly(errPath("reference"), &why)) << where << ": " << why;

        // The start after the last kill: one of the records it allowed, and the board to match.
        const auto& startRecord = plan.actions[0].record;
        if (std::find(allowed.begin(), allowed.end(), startRecord) == allowed.end()) {
            std::string expected;
            for (const auto& a : allowed) expected += "\n  " + a.value_or("(none)");
            FAIL() << where << ": the start shows " << startRecord.value_or("no record")
                   << "\nwhere the last kill left one of:" << expected;
        }
        if (round > 0) {
            if (!startRecord) ++newDeals;
            else if (allowed.size() > 1 && startRecord == allowed.back()) ++showedInFlight;
            else ++showedEarlier;
        }
        expectStartMatches(plan.answers[plan.actions[0].settledAnswer + 2]["board"], startRecord, where);
        resumes += startRecord ? 1 : 0;
        if (round == rounds) break;

        // The same script on the real folder, killed at a random instant.
        GameProcess victim(dir.path, errPath("victim"), flagsFor(seed));
        std::string all;
        for (const auto& line : plan.script) all += line + "\n";
        all.pop_back();
        victim.send(all);
        // Mostly while it plays, timed from its first answer; now and then while it starts.
        std::vector<json> answered;
        const bool duringStart = rng() % 10 == 0;
        if (!duringStart)
            if (auto first = victim.next()) answered.push_back(*first);
        const double delay = std::uniform_real_distribution<double>(0, duringStart ? 0.02 : plan.seconds * 0.7)(rng);
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        for (json& a : victim.kill()) answered.push_back(std::move(a));
        ASSERT_LE(answered.size(), plan.answers.size()) << where;
        for (size_t i = 0; i < answered.size(); ++i)
            ASSERT_EQ(answered[i], plan.answers[i]) << where << ": the killed run went another way at answer " << i;

        ASSERT_TRUE(storesOpenedCleanly(errPath("victim"), &why)) << where << ": " << why;

        // The record now is that of the last action answered for, or of the one in flight. A
        // start (action 0) changes none: it resumes the record, or deals when there is none.
        const size_t got = answered.size();
        if (std::getenv("QUINTILE_RESUME_VERBOSE"))
            std::cerr << where << ": reference " << plan.seconds * 1000 << " ms, killed after " << delay * 1000 << " ms, "
                      << got << " of " << plan.answers.size() << " answers\n";
        if (got <= plan.actions[0].settledAnswer) {
            ++boot;
            allowed = {startRecord};
        } else {
            size_t done = 0;
            while (done + 1 < plan.actions.size() && plan.actions[done + 1].settledAnswer < got) ++done;
            allowed = {plan.actions[done].record};
            if (done + 1 < plan.actions.size()) allowed.push_back(plan.actions[done + 1].record);
            else ++afterScript;
        }
    }
    std::cout << rounds << " kills: " << boot << " during start-up, " << afterScript << " after the whole script; "
              << showedEarlier << " starts showed the last action answered for, " << showedInFlight
              << " the action in flight, " << newDeals << " a new deal; " << resumes << " starts resumed a game\n";
    RecordProperty("kills", rounds);
    RecordProperty("showedInFlight", showedInFlight);
}

}  // namespace
