// The meta rewards played through the headless binary against the local reward server, with
// the device clock moved by `clock local` and the server clock by its admin endpoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RewardServerFixture.h"
#include "support/Quintile.h"

using nlohmann::json;
using rdme2e::Server;
using testsupport::runQuintile;
using testsupport::TempDir;

namespace {

json cmd(const char* name) { return {{"cmd", name}}; }
json clockAt(const std::string& local) { return {{"cmd", "clock"}, {"local", local}}; }
json advance(double s) { return {{"cmd", "advance"}, {"seconds", s}}; }
json click(const std::string& name) { return {{"cmd", "click"}, {"name", name}}; }
json texts(const std::string& under) { return {{"cmd", "texts"}, {"under", under}}; }
json untilPopup(const std::string& id) { return {{"cmd", "until"}, {"what", "popup:" + id}, {"timeout", 10}}; }
json untilIdle() { return {{"cmd", "until"}, {"what", "idle"}, {"timeout", 30}}; }
json setBoard(json numbers) { return {{"cmd", "set_board"}, {"numbers", std::move(numbers)}}; }
json queueDrops(json numbers) { return {{"cmd", "queue_drops"}, {"numbers", std::move(numbers)}}; }
json tap(int r, int c) { return {{"cmd", "tap"}, {"row", r}, {"col", c}}; }
// play() sends setup prefs ahead of the boot lines, so they are stored before the game scene is
// waited for. The store is "plain" or "encrypted"; kPrefs reads back the encrypted one.
json prefInt(const char* store, const std::string& key, int v) {
    return {{"cmd", "set_pref"}, {"store", store}, {"key", key}, {"type", "int"}, {"value", v}};
}
const json kState = cmd("state");
const json kPrefs = {{"cmd", "prefs"}, {"store", "encrypted"}};

// A returning player's boot at a given local time: no gameplay tutorial, the game scene, idle,
// and a second for the engine to open.
std::vector<json> boot(const std::string& localTime) {
    // The clock goes first so that everything after it runs under the requested date. The whole
    // boot takes about 5.1 s of run time, a figure the online reward test subtracts to land on 90
    // s.
    return {clockAt(localTime),
            prefInt("plain", "tut_gameplay", 1),
            prefInt("plain", "free_card_pp", 1),
            prefInt("plain", "free_card_am", 1),
            {{"cmd", "until"}, {"what", "scene:Game"}, {"timeout", 6}},
            untilIdle(),
            advance(1)};
}

// The steps of one run after the boot. add() answers the step's index in Played.
struct Steps {
    std::vector<json> list;
    // Indices into list, counted from the first step after the boot. play() shifts them by the
    // number of setup and boot lines when it matches them to answers.
    std::vector<size_t> mayFail;
    size_t add(json c) {
        list.push_back(std::move(c));
        return list.size() - 1;
    }
    size_t addMayFail(json c) {
        // The size is read before the push, so it equals the index add() is about to return: with
        // 4 steps in the list, 4 is noted and the new step gets index 4. Such a step may also
        // succeed, so the test has to check its answer itself.
        mayFail.push_back(list.size());
        return add(std::move(c));
    }
    // A braced group gives back no index, so a step whose answer is read later is added on its
    // own.
    void add(std::initializer_list<json> cs) {
        for (const json& c : cs) add(c);
    }
    // A direct award shows the card reward popup over the screen: collect it.
    void collectCard() {
        add({untilPopup("PopupCardReward"), advance(0.6), click("PopupCardReward/ButtonCollect"), advance(2.5)});
    }
    size_t state() { return add(kState); }
};

struct Played {
    std::vector<json> answers;  // of the steps after the boot
    std::string log;
    // Throws std::out_of_range when the run gave fewer answers than steps, so a run cut short ends
    // the test instead of reading past the end.
    const json& at(size_t i) const { return answers.at(i); }
    // The index must be that of a state step: operator[] on a const json needs the key to be
    // present. The same holds for cash().
    json meta(size_t i) const { return answers.at(i)["meta"]; }
    double cash(size_t i, const char* currency) const { return answers.at(i)["rdm"]["cash"][currency].get<double>(); }
    // How many times the reward engine was asked about the event.
    int asked(const std::string& event) const {
        int n = 0;
        // The separators on both sides keep a longer event name that merely contains this one from
        // being counted. The count covers the whole log file.
        for (size_t p = log.find(" : " + event + " : "); p != std::string::npos; p = log.find(" : " + event + " : ", p + 1)) ++n;
        return n;
    }
};

// Runs setup (before the boot), the boot, then the steps; every command must succeed except
// those the steps allow to fail.
Played play(Server& s, const std::string& dataDir, const std::string& localTime, const std::vector<json>& setup,
            const Steps& steps) {
    std::vector<std::string> lines;
    for (const json& c : setup) lines.push_back(c.dump());
    for (const json& c : boot(localTime)) lines.push_back(c.dump());
    // With 2 setup lines and the 7 of the boot, offset is 9, so answer 9 belongs to step 0.
    const size_t offset = lines.size();
    for (const json& c : steps.list) lines.push_back(c.dump());
    auto r = runQuintile(dataDir, lines, s.flags());
    // These are EXPECT and not ASSERT because gtest's fatal checks need a function returning void.
    // Carrying on also lets the loop below name the commands that failed.
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.answers.size(), lines.size()) << r.stderrText;
    Played p;
    for (size_t i = 0; i < r.answers.size(); ++i) {
        const bool mayFail =
            i >= offset && std::find(steps.mayFail.begin(), steps.mayFail.end(), i - offset) != steps.mayFail.end();
        if (!mayFail) {
            // A missing "ok" counts as a failure here. Where a test wants a refusal it asks for
            // value("ok", true), so that a missing "ok" counts as success and fails the check;
            // either way the answer must be explicit.
            EXPECT_TRUE(r.answers[i].value("ok", false)) << lines[i] << " -> " << r.answers[i].dump();
        }
        if (i >= offset) p.answers.push_back(r.answers[i]);
    }
    p.log = testsupport::readFile(dataDir + "/quintile.log");
    return p;
}

// --- daily reward ------------------------------------------------------------------------------

TEST(MetaEndToEnd, SignInOnceADayForSevenDays) {
    // The first sign-in comes within the last minute before midnight and the second just after
    // 00:01, about two minutes apart by the device clock. The next day's reward therefore has to
    // follow the calendar date, not 24 elapsed hours.
    Server s;
    TempDir d;
    Steps st;
    const size_t start = st.state();
    st.add({click("ButtonDailyReward"), untilPopup("PopupDailyReward"), advance(0.6)});
    const size_t today = st.add(texts("PopupDailyReward/ILvDailyReward1"));
    st.add(click("ButtonSignDailyReward"));
    const size_t twice = st.addMayFail(click("ButtonSignDailyReward"));
    st.collectCard();
    const size_t signed1 = st.state();
    st.add({click("ButtonDailyReward"), advance(0.6), click("ButtonSigned")});
    const size_t toast = st.state();
    const size_t again = st.addMayFail(click("ButtonSignDailyReward"));
    st.add({click("PopupDailyReward/ButtonClose"), advance(1), clockAt("2026-12-25T00:01:00"), click("ButtonDailyReward"),
            advance(0.6), click("ButtonSignDailyReward")});
    st.collectCard();
    const size_t signed2 = st.state();
    // This date lies before both sign-ins. A rule that only asked for a date different from the
    // last one would offer the button here.
    st.add({clockAt("2026-12-21T10:00:00"), click("ButtonDailyReward"), advance(0.6)});
    const size_t setBack = st.addMayFail(click("ButtonSignDailyReward"));
    const size_t end = st.state();
    Played p = play(s, d.path, "2026-12-24T23:59:00", {}, st);
    EXPECT_EQ(p.at(start)["rdm"]["enabled"], true);
    EXPECT_EQ(p.meta(start)["dailyRewardAvailable"], true);
    EXPECT_EQ(p.at(today)["texts"].value("TextToday", ""), "TODAY") << "day 1 is today";
    EXPECT_FALSE(p.at(twice).value("ok", true)) << "the popup closes with the first press";
    EXPECT_EQ(p.meta(signed1)["signedDay"], 1);
    EXPECT_DOUBLE_EQ(p.cash(signed1, "PayPal"), 0.2) << "SignPP paid once";
    EXPECT_EQ(p.at(toast)["toast"], "You've signed today, comeback tomorrow");
    EXPECT_FALSE(p.at(again).value("ok", true)) << "no sign button on the same day";
    EXPECT_EQ(p.meta(signed2)["signedDay"], 2) << "00:01 offers the next sign-in";
    EXPECT_DOUBLE_EQ(p.cash(signed2, "PayPal"), 0.4);
    EXPECT_FALSE(p.at(setBack).value("ok", true)) << "a clock set back yields nothing";
    EXPECT_EQ(p.asked("SignPP"), 2);
    EXPECT_DOUBLE_EQ(p.cash(end, "PayPal"), 0.4);

    // Days 3 to 7 in later runs; afterwards never a sign button again.
    for (int day = 3; day <= 7; ++day) {
        // All runs share d, so each one continues from the stored day. Day 3 runs on 2026-12-26
        // and day 7 on 2026-12-30, each one date after the sign-in before it.
        SCOPED_TRACE(day);
        Steps q;
        q.add({click("ButtonDailyReward"), advance(0.6), click("ButtonSignDailyReward")});
        q.collectCard();
        const size_t after = q.state();
        Played r = play(s, d.path, "2026-12-" + std::to_string(23 + day) + "T09:00:00", {}, q);
        EXPECT_EQ(r.meta(after)["signedDay"], day);
    }
    Steps f;
    // With seven days signed, ButtonSigned still answers, but its toast differs from the same-day
    // one checked above. That tells "all claimed" apart from "come back tomorrow", even though
    // this run is on a fresh date.
    f.add({click("ButtonDailyReward"), advance(0.6)});
    const size_t none = f.addMayFail(click("ButtonSignDailyReward"));
    f.add(click("ButtonSigned"));
    const size_t last = f.state();
    Played done = play(s, d.path, "2027-01-02T09:00:00", {}, f);
    EXPECT_FALSE(done.at(none).value("ok", true));
    EXPECT_EQ(done.at(last)["toast"], "You've claimed all rewards");
    EXPECT_EQ(done.meta(last)["signedDay"], 7);
}

TEST(MetaEndToEnd, OnlineStepsCountTodaysEarlierRuns) {
    Server s;
    TempDir d;
    // 3 minutes stored today and 90 s of this run: 30 s to the first step.
    Steps st;
    // The boot has already used about 5.1 s, so this brings the run's time to about 90 s.
    st.add(advance(90 - 5.1));
    const size_t at90 = st.state();
    st.add({click("ButtonDailyReward"), advance(0.5)});
    const size_t shown = st.add(texts("PopupDailyReward/Countdown"));
    const size_t early = st.addMayFail(click("ButtonClaimOnlineReward"));
    // or_last_online_date is the date written as a yyyymmdd integer. It has to match the run's own
    // date for the stored 180 s to count towards today.
    Played p = play(s, d.path, "2026-12-24T12:00:00",
                    {prefInt("encrypted", "or_online_time", 180), prefInt("encrypted", "or_last_online_date", 20261224)}, st);
    const double t = p.at(at90)["time"].get<double>();
    ASSERT_NEAR(t, 90, 1) << "the boot took longer than expected";
    // The first step is due at 300 s, and 300 - 180 stored leaves 120 s for this run. A time of
    // 90.2 gives 120 - 90 = 30 and the label "00:30". Working from the measured time lets a
    // slightly shorter or longer boot shift the expected label too.
    const int left = 120 - static_cast<int>(t);
    const std::string expected = "00:" + std::string(left < 10 ? "0" : "") + std::to_string(left);
    EXPECT_EQ(p.at(shown)["texts"].value("TextTimeLeftToNextOR", ""), expected);
    EXPECT_FALSE(p.at(early).value("ok", true)) << "not claimable yet";

    // That run's seconds were stored at quit.
    Steps q;
    const size_t prefs = q.add(kPrefs);
    Played stored = play(s, d.path, "2026-12-24T13:00:00", {}, q);
    // A lower bound and not an exact value, because the first run went on past the 90 s mark
    // before it quit.
    EXPECT_GE(stored.at(prefs)["values"].value("or_online_time", 0), 180 + 90);

    // 4 minutes stored and 90 s of this run: the first step at once.
    Steps c;
    // 240 s stored plus 90 s of this run is 330 s, past the 300 s of the first step. The last
    // online date is not set again: the first run's setup stored 20261224 and this run is on the
    // same day.
    c.add({advance(90 - 5.1), click("ButtonDailyReward"), advance(0.5), click("ButtonClaimOnlineReward")});
    c.collectCard();
    const size_t claimed = c.state();
    const size_t claimedPrefs = c.add(kPrefs);
    Played one = play(s, d.path, "2026-12-24T14:00:00", {prefInt("encrypted", "or_online_time", 240)}, c);
    EXPECT_EQ(one.meta(claimed)["onlineClaimedIndex"], 0);
    EXPECT_DOUBLE_EQ(one.cash(claimed, "Amazon"), 0.3) << "OnlineAM paid once";
    EXPECT_EQ(one.at(claimedPrefs)["values"].value("or_claim_date", 0), 20261224);

    // All four claimed: the claimed state until the next day.
    Steps r;
    // or_claimed_index counts from 0, as the claim above showed, so the 3 in this run's setup
    // means that the fourth step is claimed.
    r.add({click("ButtonDailyReward"), advance(0.5)});
    const size_t claimedState = r.add(texts("ButtonClaimedOR"));
    const size_t noClaim = r.addMayFail(click("ButtonClaimOnlineReward"));
    // The popup is closed and opened again after the clock moves, so the texts below come from a
    // popup opened under the new date.
    r.add({clockAt("2026-12-25T00:00:30"), click("PopupDailyReward/ButtonClose"), advance(1), click("ButtonDailyReward"),
           advance(0.5)});
    // Reading the texts is expected to fail: that is how the test sees that the claimed button is
    // gone.
    const size_t nextDay = r.addMayFail(texts("ButtonClaimedOR"));
    const size_t countdown = r.add(texts("PopupDailyReward/Countdown"));
    Played all = play(s, d.path, "2026-12-24T15:00:00",
                      {prefInt("encrypted", "or_online_time", 3600), prefInt("encrypted", "or_claimed_index", 3)}, r);
    EXPECT_EQ(all.at(claimedState)["texts"].value("Label", ""), "CLAIMED");
    EXPECT_FALSE(all.at(noClaim).value("ok", true));
    EXPECT_FALSE(all.at(nextDay).value("ok", true)) << "a new day starts over";
    EXPECT_EQ(all.at(countdown)["texts"].value("TextNextCaption", ""), "Next reward in");
}

// --- missions ----------------------------------------------------------------------------------

TEST(MetaEndToEnd, MissionProgressRestoreAndWithdraw) {
    Server s;
    TempDir d;
    const json merge9s = {{1, 2, 3, 4, 5}, {6, 7, 1, 2, 3}, {4, 5, 6, 7, 1}, {2, 3, 4, 5, 6}, {9, 9, 8, 1, 2}};
    const json merge10s = {{1, 2, 3, 4, 5}, {6, 7, 1, 2, 3}, {4, 5, 6, 7, 1}, {2, 3, 4, 5, 6}, {10, 10, 9, 1, 2}};
    Steps st;
    // Rows and columns count from 0, so tap(4, 2) hits the 8 next to the two 9s. It becomes a 9,
    // the three 9s merge into one 10, and the two queued numbers fill the two emptied cells. The
    // second board does the same one number higher, with 10, 10 and 9. Waiting for idle in between
    // keeps the new board from being set during the first merge.
    st.add({setBoard(merge9s), queueDrops({11, 13}), tap(4, 2), advance(0.5), untilIdle(), setBoard(merge10s),
            queueDrops({11, 13}), tap(4, 2), advance(0.5), untilIdle()});
    const size_t merged = st.state();
    const size_t progress = st.add(kPrefs);
    Played p = play(s, d.path, "2026-12-24T10:00:00", {}, st);
    EXPECT_EQ(p.meta(merged)["missionDay"], 0);
    EXPECT_EQ(p.at(progress)["values"].value("task_progressCombine100", 0), 1) << "three 9s into a 10";
    EXPECT_FALSE(p.at(progress)["values"].contains("task_progressCombine120")) << "10s into an 11 count nothing";

    // Day 2 with day 0 incomplete and day 1 complete, by both clocks: restore day 0 for a video.
    s.admin("/admin/clock", {{"offset", 2 * 86400 + 3600}});
    Steps r;
    const size_t day2 = r.state();
    // The ad result is set before the dialog is reached, because its right button starts the video
    // that pays for the restore.
    r.add({{{"cmd", "ads"}, {"rewarded", "complete"}}, click("ThreeDaysMissionMeta"), untilPopup("Popup3DayMission"),
           advance(0.6), click("ButtonWithdrawUncompleted"), untilPopup("DialogTwoButton"), advance(0.6)});
    const size_t dialog = r.add(texts("DialogTwoButton"));
    r.add({click("DialogTwoButton/ButtonRight"), advance(3)});
    const size_t restored = r.state();
    // The three prefs complete day 1, while the single merge counted in the first run leaves day 0
    // short. Day 0 is then the one there is to restore.
    Played rs = play(s, d.path, "2026-12-26T11:00:00",
                     {prefInt("encrypted", "task_progressCombine121", 10), prefInt("encrypted", "task_progressOpenChest1", 10),
                      prefInt("encrypted", "task_progressSpinWheel1", 10)},
                     r);
    EXPECT_EQ(rs.meta(day2)["missionDay"], 2);
    EXPECT_EQ(rs.at(dialog)["texts"].value("TextTitle", ""), "Restore Tasks");
    EXPECT_EQ(rs.meta(restored)["missionDay"], 0);

    // Later, by both clocks: the restored day is still the current one, with about a day to go.
    s.admin("/admin/clock", {{"offset", 2 * 86400 + 3900}});
    Steps b;
    const size_t later = b.state();
    b.add({click("ThreeDaysMissionMeta"), untilPopup("Popup3DayMission"), advance(0.6)});
    const size_t group = b.add(texts("GroupDailyTask0"));
    Played back = play(s, d.path, "2026-12-26T11:05:00", {}, b);
    EXPECT_EQ(back.meta(later)["missionDay"], 0);
    const std::string left = back.at(group)["texts"].value("TextTimeLeft", "");
    EXPECT_TRUE(left.rfind("23:5", 0) == 0) << left;

    // Every task done: withdraw pays "FixTaskPP" once, then the icon says it is finished.
    std::vector<json> done;
    // Three tasks for each of the three days, the last digit of the key being the day. 99 is far
    // above the 10 that was enough for the day 1 tasks.
    for (const char* k : {"Combine100", "RainbowBlast0", "OpenChest0", "Combine121", "OpenChest1", "SpinWheel1", "Combine152",
                          "RainbowBlast2", "SpinWheel2"})
        done.push_back(prefInt("encrypted", std::string("task_progress") + k, 99));
    // Both clocks are now more than 24 hours past the restore: the server by 24 h 5 min, the
    // device by 25 h.
    s.admin("/admin/clock", {{"offset", 3 * 86400 + 3900}});
    Steps w;
    w.add({click("ThreeDaysMissionMeta"), untilPopup("Popup3DayMission"), advance(0.6), click("ButtonWithdraw")});
    // The second press is sent before the card is collected, the moment at which a repeated payout
    // could slip in. It would show as a count of 2 for "FixTaskPP".
    const size_t twice = w.addMayFail(click("ButtonWithdraw"));
    w.collectCard();
    const size_t paid = w.state();
    w.add(click("ThreeDaysMissionMeta"));
    const size_t finished = w.state();
    Played wd = play(s, d.path, "2026-12-27T12:00:00", done, w);
    EXPECT_FALSE(wd.at(twice).value("ok", true));
    EXPECT_EQ(wd.asked("FixTaskPP"), 1);
    EXPECT_GT(wd.cash(paid, "PayPal"), 0.0);
    EXPECT_EQ(wd.meta(paid)["missionDone"], true);
    EXPECT_EQ(wd.at(finished)["toast"], "You've finished this mission");
}

// The device clock moves five minutes between the two runs and the server clock 49 hours. 176,400
// s hold two whole days of 86,400 s, so day 2 can only come from the server; the device clock
// would still give day 0.
TEST(MetaEndToEnd, TheMissionDayFollowsTheServerClockWhenItIsKnown) {
    Server s;
    TempDir d;
    const int64_t t0 = 1'900'000'000;
    s.admin("/admin/clock", {{"timestamp", t0}, {"running", true}});
    // The server time and the configuration are asked for at once, and the mission takes the
    // server clock only when its time is in when the gate is computed: hold the configuration
    // back a little in both runs so that it is.
    const json slowConfig = {{"kind", "delay"}, {"seconds", 0.5}, {"path", "/mulitConfigV2_1"}, {"count", 1}};
    s.admin("/admin/fault", slowConfig);
    Steps a;
    const size_t first = a.state();
    const size_t prefs = a.add(kPrefs);
    Played p = play(s, d.path, "2026-12-24T10:00:00", {}, a);
    EXPECT_EQ(p.meta(first)["missionDay"], 0);
    // The second run measures from the server start time stored here, so without it the rest of
    // the test would say nothing about the server clock.
    ASSERT_TRUE(p.at(prefs)["values"].contains("date_start_3daymission_stime"));
    // Two days and an hour later by the server; the device clock says the same day.
    s.admin("/admin/clock", {{"timestamp", t0 + 2 * 86400 + 3600}, {"running", true}});
    // The fault has a count of 1 and was meant for the first run, so it is posted again for this
    // one.
    s.admin("/admin/fault", slowConfig);
    Steps b;
    const size_t later = b.state();
    Played q = play(s, d.path, "2026-12-24T10:05:00", {}, b);
    EXPECT_EQ(q.meta(later)["missionDay"], 2);
}

// --- the wheel -------------------------------------------------------------------------------

TEST(MetaEndToEnd, TheWheelSpinsFreeOnceADayThenForVideos) {
    Server s;
    TempDir d;
    Steps st;
    st.add({click("DailyWheelMeta"), untilPopup("PopupWheelBonus"), advance(1.6)});
    const size_t ready = st.state();
    st.add(click("ButtonSpinFree"));
    const size_t spinning = st.state();
    const size_t freeAgain = st.addMayFail(click("ButtonSpinFree"));
    // Unlike the second free spin, this click must be accepted; the state after it then shows that
    // it changed nothing.
    st.add(click("ButtonSpinAd"));
    const size_t tapped = st.state();
    st.add(advance(13));
    const size_t landed = st.state();
    Played p = play(s, d.path, "2026-12-24T22:00:00", {}, st);
    auto slots = p.meta(ready)["wheelSlots"].get<std::vector<int>>();
    // The expected counts are two, two and four. The four in 60 to 399 are diamond amounts, and
    // their lower end is what the diamond prize is checked against after landing.
    EXPECT_EQ(std::count(slots.begin(), slots.end(), -1), 2);
    EXPECT_EQ(std::count(slots.begin(), slots.end(), -2), 2);
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(), [](int v) { return v >= 60 && v <= 399; }), 4);
    EXPECT_EQ(p.meta(ready)["wheelStatus"], "Ready");
    EXPECT_EQ(p.meta(spinning)["wheelStatus"], "Spinning");
    EXPECT_EQ(p.meta(spinning)["wheelSpinLeft"], 0);
    EXPECT_FALSE(p.at(freeAgain).value("ok", true)) << "the free spin is gone";
    EXPECT_EQ(p.meta(tapped)["wheelStatus"], "Spinning") << "a tap while it turns does nothing";
    // The prize: diamonds straight away, or cash through the collect flow (a card to collect).
    const bool cashPrize = p.meta(landed)["wheelStatus"] == "EndSpin";
    if (cashPrize) {
        EXPECT_EQ(p.at(landed)["popups"].back(), "PopupCardReward");
        EXPECT_EQ(p.asked("WheelPP") + p.asked("WheelAM"), 1);
    } else {
        EXPECT_GE(p.at(landed)["diamonds"].get<int>(), 60);
        EXPECT_EQ(p.meta(landed)["wheelStatus"], "Ready");
    }

    // Until midnight the button is the video spin; after it the free spin is back.
    Steps n;
    // The run starts at 23:59:30 on the day whose free spin is used up. The half minute leaves
    // room for the boot and for opening the popup before the date changes.
    n.add({click("DailyWheelMeta"), untilPopup("PopupWheelBonus"), advance(1.6)});
    const size_t before = n.add(texts("PopupWheelBonus/NodeButtonSpin"));
    n.add({clockAt("2026-12-25T00:00:05"), click("PopupWheelBonus/ButtonClose"), advance(1), click("DailyWheelMeta"),
           advance(1.6)});
    const size_t midnight = n.state();
    const size_t after = n.add(texts("PopupWheelBonus/NodeButtonSpin"));
    Played q = play(s, d.path, "2026-12-24T23:59:30", {}, n);
    EXPECT_NE(q.at(before)["texts"].dump().find("SPIN"), std::string::npos);
    // "SPIN" is also part of "FREE SPIN", so the check above would pass for either button. This
    // one rules out the free spin.
    EXPECT_EQ(q.at(before)["texts"].dump().find("FREE SPIN"), std::string::npos);
    EXPECT_EQ(q.meta(midnight)["wheelSpinLeft"], 1);
    EXPECT_NE(q.at(after)["texts"].dump().find("FREE SPIN"), std::string::npos);
}

// --- gift boxes and the number strip ------------------------------------------------------------

TEST(MetaEndToEnd, GiftBoxesTakeTurnsAndPayOnATap) {
    Server s;
    TempDir d;
    // Samples every quarter of a second from 25 s to 37 s into the run: the PayPal box came up
    // when the gate opened, a few seconds into it.
    Steps st;
    const size_t first = st.state();
    st.add(advance(20));
    std::vector<size_t> samples;
    for (int i = 0; i < 48; ++i) {
        st.add(advance(0.25));
        samples.push_back(st.state());
    }
    // Both clicks have to be answered with success, so the single payout is proved by the event
    // count and not by a refused tap.
    st.add({click("ButtonGift"), click("ButtonGift"), advance(1)});
    const size_t paid = st.state();
    const size_t prefs = st.add(kPrefs);
    Played p = play(s, d.path, "2026-12-24T10:00:00", {}, st);
    EXPECT_EQ(p.meta(first)["giftCurrent"], "PayPal") << "the gate is open: the PayPal box is up";
    // Works back to when the box came up, from a countdown that runs out 31 s later. If the first
    // state is at 5.1 s and reads 28, the box appeared at 5.1 - 3 = 2.1 s and should open near
    // 33.1 s, inside the sampled stretch.
    const double appeared = p.at(first)["time"].get<double>() - (31 - p.meta(first)["giftCountdown"].get<int>());
    size_t opened = 0;
    // Starts at 1 so that a sample before the opening exists and 0 can mean "not found". If the
    // box were already open in sample 0, opened would be 1 and the "Closed" check below would
    // fail.
    for (size_t k = 1; k < samples.size() && !opened; ++k)
        if (p.meta(samples[k])["giftPhase"] == "Open") opened = k;
    ASSERT_GT(opened, 0u) << "the box opened within the samples";
    const json before = p.meta(samples[opened - 1]);
    EXPECT_EQ(before["giftPhase"], "Closed");
    EXPECT_EQ(before["giftCountdown"], 0) << "the last second before opening reads 00:00";
    // The countdown shows whole seconds, which blurs the start by up to 1 s, and the samples are
    // 0.25 s apart. The tolerance of 1.3 s has room for both.
    EXPECT_NEAR(p.at(samples[opened])["time"].get<double>() - appeared, 31, 1.3);

    EXPECT_EQ(p.asked("CountPP"), 1) << "one payout for two taps";
    EXPECT_GT(p.cash(paid, "PayPal"), 0.0) << "a plain count-up: no card to collect";
    EXPECT_EQ(p.meta(paid)["giftCurrent"], "Amazon") << "the Amazon box follows the payout";
    EXPECT_EQ(p.at(prefs)["values"].value("task_progressOpenChest0", 0), 1);
}

TEST(MetaEndToEnd, TheNumberStripShowsForTheRewardNumbersOnly) {
    Server s;
    TempDir d;
    const json to9 = {{1, 2, 3, 4, 5}, {6, 7, 1, 2, 3}, {4, 5, 6, 7, 1}, {2, 3, 4, 5, 6}, {8, 8, 7, 1, 2}};
    const json to10 = {{1, 2, 3, 4, 5}, {6, 7, 1, 2, 3}, {4, 5, 6, 7, 1}, {2, 3, 4, 5, 6}, {9, 9, 8, 1, 2}};
    // The rating prompt asks at 9; it is read at start, so answered in a run before.
    play(s, d.path, "2026-12-24T09:00:00", {prefInt("plain", "rating_already_rated", 1)}, Steps{});
    Steps st;
    // The 7 at row 4, column 2 becomes an 8 and the three 8s merge into a 9. The state is read a
    // fixed 1.6 s after the tap and not at idle, so that it catches what is on screen shortly
    // after the merge.
    st.add({setBoard(to9), queueDrops({11, 13}), tap(4, 2), advance(1.6)});
    const size_t at9 = st.state();
    // Idle is awaited before the board is replaced, so the merge into 9 is over. The merge into 10
    // is then read after a fixed time as well.
    st.add({untilIdle(), setBoard(to10), queueDrops({11, 13}), tap(4, 2), advance(1.8)});
    const size_t at10 = st.state();
    Played p = play(s, d.path, "2026-12-24T10:00:00", {}, st);
    EXPECT_EQ(p.meta(at9)["numberStrip"]["shown"], false) << "9 is not a reward number";
    EXPECT_EQ(p.meta(at10)["numberStrip"]["shown"], true);
    EXPECT_DOUBLE_EQ(p.meta(at10)["numberStrip"]["bar"].get<double>(), 0.5);
    EXPECT_EQ(p.meta(at10)["numberStrip"]["marked"], json::array({10}));
}

}  // namespace
