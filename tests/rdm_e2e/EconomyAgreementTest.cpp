// The economy simulator against the game itself: a simulated player's days are played again,
// action by action at the same moments, through the headless binary against the local reward
// server, with the same seeds. The boards, the lives, the balances and the watched videos before
// every action, and the engine's answer to every collect question, must be the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "RewardServerFixture.h"
#include "SimPlayer.h"
#include "Simulation.h"
#include "support/GameProcess.h"
#include "platform/engine/WallClock.h"
#include "support/Quintile.h"

using nlohmann::json;
using economy::SimAction;
using rdme2e::Server;
using testsupport::GameProcess;
using testsupport::TempDir;

namespace {

using Kind = SimAction::Kind;

// Gives the text that the driver's clock command takes as its local time. prepare and session both
// convert through here, so the day before and each launch are worked out in the same way.
std::string isoOf(int64_t epoch) {
    const engine::LocalDateTime d = engine::localFromEpoch(epoch, 0);
    return d.iso();
}

// The result is spliced into widget names, as in "PopupBooster" + "Hammer", so the spelling must
// match the game's widgets as well as read well in a trace.
const char* boosterName(BoosterType b) {
    switch (b) {
        case BoosterType::NumberUp: return "NumberUp";
        case BoosterType::Rearrange: return "Rearrange";
        case BoosterType::Hammer: return "Hammer";
        case BoosterType::None: break;
    }
    return "None";
}

std::string describe(const SimAction& a) {
    std::ostringstream o;
    static const char* names[] = {"launch", "tap", "buy booster", "booster", "collect", "watch", "close", "take gift",
                                  "game-over double", "game-over no thanks", "open daily", "sign", "claim online",
                                  "open wheel", "spin free", "spin ad", "close wheel", "open mission", "withdraw",
                                  "restore", "close mission", "tap gift box", "tap strip", "quit"};
    // The label is picked by the enum's numeric value, so the table must keep the order and length
    // of SimAction::Kind. A kind inserted in the middle shifts the labels after it, and one
    // without a label reads past the end.
    o << names[static_cast<int>(a.kind)] << " at " << a.at;
    if (a.row >= 0) o << " (" << a.row << "," << a.col << ")";
    if (a.kind == Kind::Booster || a.kind == Kind::BuyBooster) o << " " << boosterName(a.booster);
    return o.str();
}

json cmd(const std::string& name) { return {{"cmd", name}}; }
json click(const std::string& name) { return {{"cmd", "click"}, {"name", name}}; }

// The engine's answers as the game's log shows them, in order: the event, and the refusal's
// reason ("" for an accepted answer).
struct Answer {
    std::string event, reason;
};
// Walks the log once. A line with the ask marker starts a new answer with an empty reason, and a
// later refusal line fills that reason in. The order of the lines is the only link between the
// two.
std::vector<Answer> answersInLog(const std::string& log) {
    std::vector<Answer> out;
    std::istringstream in(log);
    std::string line;
    const std::string ask = "==showCollectWithEvent== ", fail = "fail to pop.reason is:";
    while (std::getline(in, line)) {
        if (size_t p = line.find(ask); p != std::string::npos) {
            const std::string rest = line.substr(p + ask.size());
            // The event is what stands between the first and the last separator. For a made-up
            // rest of "A : merge : 3", a is 1 and b is 9, so substr(4, 5) gives "merge". With one
            // separator or none, the whole rest is taken as the event.
            const size_t a = rest.find(" : "), b = rest.rfind(" : ");
            out.push_back({a != std::string::npos && b > a ? rest.substr(a + 3, b - a - 3) : rest, ""});
        } else if (size_t f = line.find(fail); f != std::string::npos && !out.empty()) {
            // The refusal goes to the latest question. A second one before the next question
            // replaces the first, and one that comes before any question is skipped by the
            // condition above.
            out.back().reason = line.substr(f + fail.size());
        }
    }
    return out;
}

// The reason compared: a cool-down's refusal names the seconds of the clock, which the game
// reads a frame or two apart from the simulator; only its kind is compared.
std::string comparable(const std::string& reason) {
    // rfind with position 0 tests for a prefix. Reasons without this prefix are returned whole and
    // so must match to the last character. The caller passes both sides through here, or a
    // shortened reason would meet a full one.
    return reason.rfind("block by time", 0) == 0 ? economy::reasonKind(reason) : reason;
}

// Plays the recorded actions through one game process per launch. All processes share dir_, so
// what one run stores is there for the next; prepare must therefore come first and the sessions
// must follow in recorded order. The server is held by reference and has to outlive the replay.
class Replay {
public:
    Replay(Server& s, const std::string& dataDir) : server_(s), dir_(dataDir) {}

    // The first launch of the installation only stores what a returning player has seen: the
    // tutorials and the rating prompt, which the simulator does not play.
    void prepare(int64_t firstEpoch) {
        setServerClock(firstEpoch);  // the mission starts at this first launch
        GameProcess g(dir_, dir_ + "/prepare.err", server_.flags());
        // Its online time is stored under the day before the player's first.
        EXPECT_TRUE(g.ask(json{{"cmd", "clock"}, {"local", isoOf(firstEpoch - 86400)}}.dump()).value("ok", false));
        for (const char* key : {"tut_gameplay", "tut_free_pp", "rating_already_rated"})
            EXPECT_TRUE(g.ask(json{{"cmd", "set_pref"}, {"store", "plain"}, {"key", key}, {"type", "int"}, {"value", 1}}.dump())
                            .value("ok", false));
        // The reply to quit is not checked here; the exit code below decides whether the run ended
        // properly.
        g.ask(cmd("quit").dump());
        EXPECT_EQ(g.finish(), 0);
    }

    // Plays the actions in [from, to), where from must be a launch because its seed and epoch set
    // up the run. Each action goes through the same order: move time on, wait until the board is
    // ready, compare the screen with the record, then act. Comparing after acting would test the
    // wrong moment, since the record holds the state before the action.
    void session(const std::vector<SimAction>& actions, size_t from, size_t to, int index) {
        const SimAction& launch = actions[from];
        // The seed comes from the recorded launch, so each process gets the one the simulator used
        // for that session. Without it the boards would part at the first comparison.
        std::vector<std::string> flags = {"--reward-server", server_.url(), "--reward-key", rdme2e::kKey, "--seed",
                                          std::to_string(launch.seed)};
        // The server's clock follows the simulator's, so that the mission counts its days alike.
        setServerClock(launch.epoch);
        // The index in the file name keeps each session's error output apart from that of the
        // others.
        GameProcess g(dir_, dir_ + "/session" + std::to_string(index) + ".err", flags);
        ASSERT_TRUE(g.running());
        EXPECT_TRUE(g.ask(json{{"cmd", "ads"}, {"rewarded", "complete"}, {"interstitial", "close"}}.dump()).value("ok", false));
        const json game = g.ask(json{{"cmd", "until"}, {"what", "scene:Game"}, {"timeout", 20}}.dump());
        ASSERT_TRUE(game.value("ok", false)) << game.dump();
        // Action times count from the moment the Game scene is up, not from the process start.
        // With an origin of 2.4, an action at 10 is due at 12.4 on the game's own time.
        origin_ = game["time"].get<double>();
        now_ = origin_;
        EXPECT_TRUE(g.ask(json{{"cmd", "clock"}, {"local", isoOf(launch.epoch)}}.dump()).value("ok", false));
        for (size_t i = from; i < to; ++i) {
            const SimAction& a = actions[i];
            SCOPED_TRACE("session " + std::to_string(index) + ", " + describe(a));
            // A booster recorded at 20 has its button pressed at 19.5 and is confirmed at 20. The
            // screen is therefore compared at 19.5, before the booster is armed.
            const double lead = a.kind == Kind::Booster ? 0.5 : 0;  // the booster's button, then its confirmation
            advanceTo(g, origin_ + a.at - lead);
            if (a.kind != Kind::Launch) awaitReady(g, a);
            expectScreen(g, a);
            // A failed ASSERT in a helper only leaves that helper. This check ends the session, as
            // further actions on a board that already differs would only add misleading failures.
            if (::testing::Test::HasFatalFailure()) return;
            perform(g, a);
            if (::testing::Test::HasFatalFailure()) return;
        }
        EXPECT_EQ(g.finish(), 0);
    }

    // The longest wait in seconds over all sessions so far; session resets the origin and the
    // current time but not this value.
    double latest() const { return latest_; }

    // The server's clock follows the simulator's from a launch on (its boot comes first).
    void setServerClock(int64_t boardStartEpoch) {
        // Both callers do this before they start the game process, so the boot already finds the
        // new time on the server. A launch at 1000 sets the server to 997 and lets it run on from
        // there.
        const json r = server_.admin("/admin/clock", {{"timestamp", boardStartEpoch - 3}, {"running", true}});
        EXPECT_TRUE(r.value("ok", false)) << r.dump();
    }

private:
    // The simulator adds the durations of a turn's steps up; the game's screen may take a few
    // frames more (the coin fly-out's shots fly as far as their tiles are). The player acts on a
    // board that has settled, in the game as in the simulator.
    void awaitReady(GameProcess& g, const SimAction& a) {
        const double before = now_;
        // After the last life the board stays locked behind the game-over popup.
        const bool over = a.kind == Kind::GameOverDouble || a.kind == Kind::GameOverNoThanks;
        const json r = g.ask(json{{"cmd", "until"}, {"what", over ? "popup:PopupGameOver" : "idle"}, {"timeout", MAX_LATE}}.dump());
        ASSERT_TRUE(r.value("ok", false)) << "the board was not ready within " << MAX_LATE << " s of the simulator's moment";
        // Waiting moves the game's time on, so it is read back here. The wait is not added to
        // origin_, so the next action is still due at its recorded moment and small delays do not
        // add up over a session.
        now_ = r["time"].get<double>();
        latest_ = std::max(latest_, now_ - before);
    }
    // In seconds. A longer wait fails the replay instead of letting the game drift away from the
    // recorded times.
    static constexpr double MAX_LATE = 2;

    // Takes a target time, while the driver's command takes a duration: from 12.0 to 12.5 it sends
    // 0.5. If an earlier wait has already passed the target, nothing is sent, since time cannot go
    // back; the small tolerance absorbs rounding.
    void advanceTo(GameProcess& g, double t) {
        if (t <= now_ + 1e-9) return;
        const json r = g.ask(json{{"cmd", "advance"}, {"seconds", t - now_}}.dump());
        ASSERT_TRUE(r.value("ok", false)) << r.dump();
        now_ = r["time"].get<double>();
    }

    void expectScreen(GameProcess& g, const SimAction& a) {
        if (a.kind == Kind::Launch) return;
        const json s = g.ask(cmd("state").dump());
        ASSERT_TRUE(s.value("ok", false)) << s.dump();
        const json& b = s["board"];
        ASSERT_TRUE(b.is_object()) << s.dump();
        json grid = json::array();
        for (const auto& row : a.grid) grid.push_back(row);
        // Fatal, unlike the checks below: once the numbers differ, the recorded row and column no
        // longer mean the same tile. Lives, balances and popups are only expected, so one run can
        // report several differences at once.
        ASSERT_EQ(b["numbers"], grid) << "the boards part";
        EXPECT_EQ(b["life"], a.life);
        // Compared as exact doubles without a tolerance, so the game and the simulator must also
        // agree in how they add and round amounts.
        EXPECT_EQ(s["rdm"]["cash"]["PayPal"].get<double>(), a.cash[economy::PAYPAL]) << "credited PayPal cash";
        EXPECT_EQ(s["rdm"]["cash"]["Amazon"].get<double>(), a.cash[economy::AMAZON]) << "credited Amazon cash";
        EXPECT_EQ(s["rdm"]["showAdNumber"], a.videos);
        // Checked in both directions: the card must be open for these three answers and must not
        // be open before any other action. The game-over popup below is held to the same rule.
        const bool card = a.kind == Kind::Collect || a.kind == Kind::Watch || a.kind == Kind::Close;
        const auto popups = s["popups"].get<std::vector<std::string>>();
        const bool shown = std::find(popups.begin(), popups.end(), "PopupCardReward") != popups.end();
        EXPECT_EQ(shown, card) << s["popups"].dump();
        if (a.kind == Kind::Tap || a.kind == Kind::Booster) {
            EXPECT_EQ(b["cellState"], "Idle");
        }
        const bool over = std::find(popups.begin(), popups.end(), "PopupGameOver") != popups.end();
        EXPECT_EQ(over, a.kind == Kind::GameOverDouble || a.kind == Kind::GameOverNoThanks) << s["popups"].dump();
    }

    // A failure here returns only to perform, which may still send its remaining commands; session
    // stops after that. Answers that carry a time update now_, which keeps later calls of
    // advanceTo correct.
    void expectOk(GameProcess& g, const json& c) {
        const json r = g.ask(c.dump());
        ASSERT_TRUE(r.value("ok", false)) << c.dump() << " -> " << r.dump();
        if (r.contains("time")) now_ = r["time"].get<double>();
    }

    void perform(GameProcess& g, const SimAction& a) {
        switch (a.kind) {
            case Kind::Launch: break;
            case Kind::Tap: expectOk(g, {{"cmd", "tap"}, {"row", a.row}, {"col", a.col}}); break;
            case Kind::BuyBooster: {
                const std::string shop = std::string("PopupBooster") + boosterName(a.booster);
                expectOk(g, click(std::string("ButtonBooster") + boosterName(a.booster)));
                expectOk(g, {{"cmd", "until"}, {"what", "popup:" + shop}, {"timeout", 1}});
                expectOk(g, click(shop + "/ButtonBuy"));
                // The purchase ends only when no popup is left, so the next action does not meet a
                // shop that is still closing.
                expectOk(g, {{"cmd", "until"}, {"what", "no-popup"}, {"timeout", 1}});
                break;
            }
            case Kind::Booster:
                expectOk(g, click(std::string("ButtonBooster") + boosterName(a.booster)));
                // Passes the lead that session left before the button press, so the confirmation
                // falls on the recorded moment.
                advanceTo(g, origin_ + a.at);
                // NumberUp needs a target and is confirmed by tapping the recorded cell; the other
                // boosters are confirmed by their own icon.
                if (a.booster == BoosterType::NumberUp) {
                    expectOk(g, {{"cmd", "tap"}, {"row", a.row}, {"col", a.col}});
                } else {
                    expectOk(g, click(std::string("IconBoosterConfirm") + boosterName(a.booster)));
                }
                break;
            case Kind::Collect: expectOk(g, click("PopupCardReward/ButtonCollect")); break;
            case Kind::Watch: expectOk(g, click("PopupCardReward/ButtonCollectAd")); break;
            case Kind::Close: expectOk(g, click("PopupCardReward/Close")); break;
            case Kind::TakeGift: expectOk(g, click("FlyingGift")); break;
            case Kind::GameOverDouble: expectOk(g, click("PopupGameOver/ButtonX2Reward")); break;
            case Kind::GameOverNoThanks: expectOk(g, click("PopupGameOver/ButtonNoThank")); break;
            case Kind::OpenDaily: expectOk(g, click("ButtonDailyReward")); break;
            case Kind::Sign: expectOk(g, click("ButtonSignDailyReward")); break;
            case Kind::ClaimOnline: expectOk(g, click("ButtonClaimOnlineReward")); break;
            case Kind::OpenWheel: expectOk(g, click("DailyWheelMeta")); break;
            case Kind::SpinFree: expectOk(g, click("ButtonSpinFree")); break;
            case Kind::SpinAd: expectOk(g, click("ButtonSpinAd")); break;
            case Kind::CloseWheel: expectOk(g, click("PopupWheelBonus/ButtonClose")); break;
            case Kind::OpenMission: expectOk(g, click("ThreeDaysMissionMeta")); break;
            case Kind::Withdraw: expectOk(g, click("ButtonWithdraw")); break;
            case Kind::Restore:
                expectOk(g, click("ButtonWithdrawUncompleted"));
                expectOk(g, {{"cmd", "until"}, {"what", "popup:DialogTwoButton"}, {"timeout", 1}});
                // now_ was refreshed by the wait above, so the 0.6 s count from the dialog's
                // appearance and not from the first click.
                advanceTo(g, now_ + 0.6);
                expectOk(g, click("DialogTwoButton/ButtonRight"));
                break;
            case Kind::CloseMission: expectOk(g, click("Popup3DayMission/ButtonClose")); break;
            case Kind::TapGiftBox: expectOk(g, click("ButtonGift")); break;
            case Kind::TapStrip: expectOk(g, click("NumberRewardUIDirector/Item")); break;
            case Kind::Quit: expectOk(g, cmd("quit")); break;
        }
    }

    Server& server_;
    std::string dir_;
    // origin_ and now_ are seconds on the running game's own time and start afresh in each
    // session.
    double origin_ = 0, now_ = 0, latest_ = 0;
};

// The test's table fills this by position, so a new or moved field means changing each row there
// too.
struct Scenario {
    const char* what;
    uint64_t seed;
    double missShare, boosterShare;
    bool metas;  // the daily reward, wheel, gift boxes and mission played
    int days;
    double sessionMinutes;
    std::vector<Kind> mustHappen;  // the run is worth comparing only if these happened
};

// Simulates first and records each action and collect question, then replays the record session by
// session, and finally compares the questions in the game's log with the recorded ones. Server and
// data folder are local, so scenarios do not share stored state.
void playBothWays(const Scenario& sc) {
    SCOPED_TRACE(sc.what);
    Server server;
    std::string why;
    const auto config = economy::loadProfile(std::string(QUINTILE_SOURCE_DIR) + "/tools/reward_server/profiles/full.json", &why);
    ASSERT_TRUE(config) << why;

    // Days of two short sessions each.
    economy::PlayerModel m;
    m.sessionsPerDay = 2;
    m.sessionMinutes = sc.sessionMinutes;
    m.tapsPerMinute = 30;
    m.watchShare = 0.5;
    m.missShare = sc.missShare;
    m.boosterShare = sc.boosterShare;
    m.videoSeconds = 4;
    m.interstitialSeconds = 2;
    m.dailyReward = m.wheel = m.giftBoxes = m.mission = sc.metas;
    std::map<std::string, economy::EventTally> tallies;
    economy::SimRecord record;
    // play fills the record through the pointer; the replay and the comparisons below read nothing
    // but that record.
    economy::SimPlayer(*config, m, sc.seed, 1767571200, tallies, &record).play(sc.days);

    auto count = [&](Kind k) { return std::count_if(record.actions.begin(), record.actions.end(), [k](const SimAction& a) { return a.kind == k; }); };
    // Guards against a comparison that passes because the interesting actions never came up, for
    // example after a change to the model or a seed. It is not fatal, so the replay still runs;
    // the message shows the kind's numeric value.
    for (Kind k : sc.mustHappen) EXPECT_GT(count(k), 0) << static_cast<int>(k);

    TempDir data;
    Replay replay(server, data.path);
    replay.prepare(record.actions.front().epoch);
    int index = 0;
    // Cuts the record at each launch. For launch, tap, quit, launch, tap, quit the ranges are [0,
    // 3) and [3, 6). The loop header has no increment because i jumps to end.
    for (size_t i = 0; i < record.actions.size();) {
        size_t end = i + 1;
        while (end < record.actions.size() && record.actions[end].kind != Kind::Launch) ++end;
        replay.session(record.actions, i, end, index++);
        // The next session would start from the data of a run that has already gone wrong, so the
        // scenario ends here.
        if (::testing::Test::HasFatalFailure()) return;
        i = end;
    }

    const std::vector<Answer> game = answersInLog(testsupport::readFile(data.path + "/quintile.log"));
    // Fatal because the loop below uses one index for both lists. It also catches a question that
    // only one side asked, which would shift the pairs after it.
    ASSERT_EQ(game.size(), record.questions.size()) << "collect questions asked";
    for (size_t i = 0; i < game.size(); ++i) {
        const economy::SimQuestion& q = record.questions[i];
        EXPECT_EQ(game[i].event, q.event) << "question " << i;
        EXPECT_EQ(comparable(game[i].reason), comparable(q.reason)) << "question " << i << " (" << q.event << ")";
    }
    std::printf("%s: %zu actions, %zu collect questions; the game's board settled at most %.3f s after the simulator's\n",
                sc.what, record.actions.size(), record.questions.size(), replay.latest());
}

}  // namespace

// Each scenario aims at different actions through its shares, seed and list of required kinds. The
// first asks for 2 days of 2 sessions, so 4 launches are replayed; the third asks for 3 days and
// gets 6.
TEST(EconomyAgreement, SimulatedPlayerDaysPlayTheSameThroughTheGame) {
    const Scenario scenarios[] = {
        {"a careful player: cash tiles, every card answer, flying gifts", 7, 0.05, 0.02, false, 2, 2,
         {Kind::Watch, Kind::Close, Kind::Collect, Kind::TakeGift}},
        {"a careless player: slips, game overs, all three boosters", 4, 0.6, 0.25, false, 2, 2,
         {Kind::Booster, Kind::BuyBooster, Kind::GameOverDouble, Kind::GameOverNoThanks, Kind::Watch, Kind::Close}},
        {"the meta rewards: sign-in, online steps, wheel, gift boxes, number strip, mission", 3, 0.05, 0.02, true, 3, 5,
         {Kind::Sign, Kind::ClaimOnline, Kind::SpinFree, Kind::TapGiftBox, Kind::TapStrip}},
    };
    // A fatal failure returns only from playBothWays, so the remaining scenarios still run and
    // report under their own trace.
    for (const Scenario& sc : scenarios) playBothWays(sc);
}
