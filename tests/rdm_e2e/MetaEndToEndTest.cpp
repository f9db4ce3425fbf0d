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
json prefInt(const char* store, const std::string& key, int v) {
    return {{"cmd", "set_pref"}, {"store", store}, {"key", key}, {"type", "int"}, {"value", v}};
}
const json kState = cmd("state");
const json kPrefs = {{"cmd", "prefs"}, {"store", "encrypted"}};

// A returning player's boot at a given local time: no gameplay tutorial, the game scene, idle,
// and a second for the engine to open.
std::vector<json> boot(const std::string& localTime) {
    return {clockAt(localTime),
            prefInt("plain", "tut_gameplay", 1),
            prefInt("plain", "free_card_pp", 1),
            prefInt("plain", "free_card_am", 1),
            {{"cmd", "until"}, {"what", "scene:Game"}, {"timeout", 6}},
            untilIdle(),
            advance(1)};
}

struct Played {
    std::vector<json> answers;  // of the steps after the boot
    std::string log;
    const json& at(size_t i) const { return answers.at(i); }
    const json& last() const { return answers.back(); }
    json meta(size_t i) const { return answers.at(i)["meta"]; }
};

// Runs setup (before the boot), the boot, then the steps; every command must succeed except
// the steps listed in mayFail.
Played play(Server& s, const std::string& dataDir, const std::string& localTime, const std::vector<json>& setup,
            const std::vector<json>& steps, std::vector<size_t> mayFail = {}) {
    std::vector<std::string> lines;
    for (const json& c : setup) lines.push_back(c.dump());
    for (const json& c : boot(localTime)) lines.push_back(c.dump());
    const size_t offset = lines.size();
    for (const json& c : steps) lines.push_back(c.dump());
    auto r = runQuintile(dataDir, lines, s.flags());
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.answers.size(), lines.size()) << r.stderrText;
    Played p;
    for (size_t i = 0; i < r.answers.size(); ++i) {
        const bool mayFailHere = i >= offset && std::find(mayFail.begin(), mayFail.end(), i - offset) != mayFail.end();
        if (!mayFailHere) {
            EXPECT_TRUE(r.answers[i].value("ok", false)) << lines[i] << " -> " << r.answers[i].dump();
        }
        if (i >= offset) p.answers.push_back(r.answers[i]);
    }
    p.log = testsupport::readFile(dataDir + "/quintile.log");
    return p;
}

int collects(const json& state, const char* event) { return state["meta"]["collects"].value(event, 0); }

// --- daily reward ------------------------------------------------------------------------------

TEST(MetaEndToEnd, SignInOnceADayForSevenDays) {
    Server s;
    TempDir d;
    Played p = play(s, d.path, "2026-12-24T23:59:00", {},
                    {kState, click("ButtonDailyReward"), untilPopup("PopupDailyReward"), advance(0.6),
                     texts("PopupDailyReward/ILvDailyReward1"),                                                    // 4
                     click("ButtonSignDailyReward"), advance(1), kState,                                           // 7
                     click("ButtonDailyReward"), advance(0.6), click("ButtonSigned"), kState,                      // 11
                     click("ButtonSignDailyReward"),                                                                // 12: none
                     click("PopupDailyReward/ButtonClose"), advance(1), clockAt("2026-12-25T00:01:00"),
                     click("ButtonDailyReward"), advance(0.6), click("ButtonSignDailyReward"), advance(1), kState,  // 20
                     clockAt("2026-12-21T10:00:00"), click("ButtonDailyReward"), advance(0.6),
                     click("ButtonSignDailyReward"), kState},                                                      // 24, 25
                    {12, 24});
    EXPECT_EQ(p.at(0)["rdm"]["enabled"], true);
    EXPECT_EQ(p.meta(0)["dailyRewardAvailable"], true);
    EXPECT_EQ(p.at(4)["texts"].value("TextToday", ""), "TODAY") << "day 1 is today";
    EXPECT_EQ(p.meta(7)["signedDay"], 1);
    EXPECT_EQ(collects(p.at(7), "SignPP"), 1);
    EXPECT_EQ(p.at(11)["toast"], "You've signed today, comeback tomorrow");
    EXPECT_FALSE(p.at(12).value("ok", true)) << "no sign button on the same day";
    EXPECT_EQ(p.meta(20)["signedDay"], 2) << "00:01 offers the next sign-in";
    EXPECT_EQ(collects(p.at(20), "SignPP"), 2);
    EXPECT_FALSE(p.at(24).value("ok", true)) << "a clock set back yields nothing";
    EXPECT_EQ(collects(p.at(25), "SignPP"), 2);

    // Days 3 to 7 in later runs; afterwards never a sign button again.
    for (int day = 3; day <= 7; ++day) {
        SCOPED_TRACE(day);
        Played q = play(s, d.path, "2026-12-" + std::to_string(23 + day) + "T09:00:00", {},
                        {click("ButtonDailyReward"), advance(0.6), click("ButtonSignDailyReward"), advance(1), kState});
        EXPECT_EQ(q.meta(4)["signedDay"], day);
    }
    Played after = play(s, d.path, "2027-01-02T09:00:00", {},
                        {click("ButtonDailyReward"), advance(0.6), click("ButtonSignDailyReward"), click("ButtonSigned"), kState},
                        {2});
    EXPECT_FALSE(after.at(2).value("ok", true));
    EXPECT_EQ(after.at(4)["toast"], "You've claimed all rewards");
    EXPECT_EQ(after.meta(4)["signedDay"], 7);
}

TEST(MetaEndToEnd, OnlineStepsCountTodaysEarlierRuns) {
    Server s;
    TempDir d;
    // 3 minutes stored today and 90 s of this run: 30 s to the first step.
    Played p = play(s, d.path, "2026-12-24T12:00:00",
                    {prefInt("encrypted", "or_online_time", 180), prefInt("encrypted", "or_last_online_date", 20261224)},
                    {advance(90 - 5.1), kState, click("ButtonDailyReward"), advance(0.5),
                     texts("PopupDailyReward/Countdown"), click("ButtonClaimOnlineReward")},
                    {5});
    const double t = p.at(0)["time"].get<double>();
    ASSERT_NEAR(t, 90, 1) << "the boot took longer than expected";
    const int left = 120 - static_cast<int>(t);
    const std::string expected = "00:" + std::string(left < 10 ? "0" : "") + std::to_string(left);
    EXPECT_EQ(p.at(4)["texts"].value("TextTimeLeftToNextOR", ""), expected);
    EXPECT_FALSE(p.at(5).value("ok", true)) << "not claimable yet";

    // That run's seconds were stored at quit.
    Played q = play(s, d.path, "2026-12-24T13:00:00", {}, {kPrefs});
    EXPECT_GE(q.at(0)["values"].value("or_online_time", 0), 180 + 90);

    // 4 minutes stored and 90 s of this run: the first step at once.
    Played c = play(s, d.path, "2026-12-24T14:00:00", {prefInt("encrypted", "or_online_time", 240)},
                    {advance(90 - 5.1), click("ButtonDailyReward"), advance(0.5), click("ButtonClaimOnlineReward"), advance(1),
                     kState, kPrefs});
    EXPECT_EQ(collects(c.at(5), "OnlineAM"), 1);
    EXPECT_EQ(c.meta(5)["onlineClaimedIndex"], 0);
    EXPECT_EQ(c.at(6)["values"].value("or_claim_date", 0), 20261224);

    // All four claimed: the claimed state until the next day.
    Played r = play(s, d.path, "2026-12-24T15:00:00",
                    {prefInt("encrypted", "or_online_time", 3600), prefInt("encrypted", "or_claimed_index", 3)},
                    {click("ButtonDailyReward"), advance(0.5), texts("ButtonClaimedOR"), click("ButtonClaimOnlineReward"),
                     clockAt("2026-12-25T00:00:30"), click("PopupDailyReward/ButtonClose"), advance(1),
                     click("ButtonDailyReward"), advance(0.5), texts("ButtonClaimedOR"), texts("PopupDailyReward/Countdown")},
                    {3, 9});
    EXPECT_EQ(r.at(2)["texts"].value("Label", ""), "CLAIMED");
    EXPECT_FALSE(r.at(3).value("ok", true));
    EXPECT_FALSE(r.at(9).value("ok", true)) << "a new day starts over";
    EXPECT_EQ(r.at(10)["texts"].value("TextNextCaption", ""), "Next reward in");
}

// --- missions ----------------------------------------------------------------------------------

TEST(MetaEndToEnd, MissionProgressRestoreAndWithdraw) {
    Server s;
    TempDir d;
    const json merge9s = {{1, 2, 3, 4, 5}, {6, 7, 1, 2, 3}, {4, 5, 6, 7, 1}, {2, 3, 4, 5, 6}, {9, 9, 8, 1, 2}};
    const json merge10s = {{1, 2, 3, 4, 5}, {6, 7, 1, 2, 3}, {4, 5, 6, 7, 1}, {2, 3, 4, 5, 6}, {10, 10, 9, 1, 2}};
    Played p = play(s, d.path, "2026-12-24T10:00:00", {},
                    {setBoard(merge9s), queueDrops({11, 13}), tap(4, 2), advance(0.5), untilIdle(), setBoard(merge10s),
                     queueDrops({11, 13}), tap(4, 2), advance(0.5), untilIdle(), kState, kPrefs});
    EXPECT_EQ(p.meta(10)["missionDay"], 0);
    EXPECT_EQ(p.at(11)["values"].value("task_progressCombine100", 0), 1) << "three 9s into a 10";
    EXPECT_FALSE(p.at(11)["values"].contains("task_progressCombine120")) << "10s into an 11 count nothing";

    // Day 2 with day 0 incomplete and day 1 complete, by both clocks: restore day 0 for a video.
    s.admin("/admin/clock", {{"offset", 2 * 86400 + 3600}});
    Played r = play(s, d.path, "2026-12-26T11:00:00",
                    {prefInt("encrypted", "task_progressCombine121", 10), prefInt("encrypted", "task_progressOpenChest1", 10),
                     prefInt("encrypted", "task_progressSpinWheel1", 10)},
                    {kState, {{"cmd", "ads"}, {"rewarded", "complete"}}, click("ThreeDaysMissionMeta"),
                     untilPopup("Popup3DayMission"), advance(0.6), click("ButtonWithdrawUncompleted"),
                     untilPopup("DialogTwoButton"), advance(0.6), texts("DialogTwoButton"), click("DialogTwoButton/ButtonRight"),
                     advance(3), kState});
    EXPECT_EQ(r.meta(0)["missionDay"], 2);
    EXPECT_EQ(r.at(8)["texts"].value("TextTitle", ""), "Restore Tasks");
    EXPECT_EQ(r.meta(11)["missionDay"], 0);
    // Later, by both clocks: the restored day is still the current one.
    s.admin("/admin/clock", {{"offset", 2 * 86400 + 3900}});
    Played back = play(s, d.path, "2026-12-26T11:05:00", {},
                       {kState, click("ThreeDaysMissionMeta"), untilPopup("Popup3DayMission"), advance(0.6),
                        texts("GroupDailyTask0")});
    EXPECT_EQ(back.meta(0)["missionDay"], 0) << "the restored day is the current one";
    const std::string left = back.at(4)["texts"].value("TextTimeLeft", "");
    EXPECT_TRUE(left.rfind("23:5", 0) == 0) << left;

    // Every task done: withdraw pays "FixTaskPP" once, then the icon says it is finished.
    std::vector<json> done;
    for (const char* k : {"Combine100", "RainbowBlast0", "OpenChest0", "Combine121", "OpenChest1", "SpinWheel1", "Combine152",
                          "RainbowBlast2", "SpinWheel2"})
        done.push_back(prefInt("encrypted", std::string("task_progress") + k, 99));
    s.admin("/admin/clock", {{"offset", 3 * 86400 + 3900}});
    Played w = play(s, d.path, "2026-12-27T12:00:00", done,
                    {click("ThreeDaysMissionMeta"), untilPopup("Popup3DayMission"), advance(0.6), click("ButtonWithdraw"),
                     click("ButtonWithdraw"), advance(1), kState, click("ThreeDaysMissionMeta"), kState},
                    {4});
    EXPECT_EQ(collects(w.at(6), "FixTaskPP"), 1);
    EXPECT_EQ(w.meta(6)["missionDone"], true);
    EXPECT_EQ(w.at(8)["toast"], "You've finished this mission");
}

TEST(MetaEndToEnd, TheMissionDayFollowsTheServerClockWhenItIsKnown) {
    Server s;
    TempDir d;
    const int64_t t0 = 1'900'000'000;
    s.admin("/admin/clock", {{"timestamp", t0}, {"running", true}});
    Played first = play(s, d.path, "2026-12-24T10:00:00", {}, {kState, kPrefs});
    EXPECT_EQ(first.meta(0)["missionDay"], 0);
    ASSERT_TRUE(first.at(1)["values"].contains("date_start_3daymission_stime"));
    // Two days and an hour later by the server; the device clock says the same day.
    s.admin("/admin/clock", {{"timestamp", t0 + 2 * 86400 + 3600}, {"running", true}});
    Played later = play(s, d.path, "2026-12-24T10:05:00", {}, {kState});
    EXPECT_EQ(later.meta(0)["missionDay"], 2);
}

// --- the wheel -------------------------------------------------------------------------------

TEST(MetaEndToEnd, TheWheelSpinsFreeOnceADayThenForVideos) {
    Server s;
    TempDir d;
    Played p = play(s, d.path, "2026-12-24T22:00:00", {},
                    {click("DailyWheelMeta"), untilPopup("PopupWheelBonus"), advance(1.6), kState,  // 3
                     click("ButtonSpinFree"), kState, click("ButtonSpinFree"), click("ButtonSpinAd"), kState,  // 5, 8
                     advance(16), kState, clockAt("2026-12-25T00:00:05"), click("PopupWheelBonus/ButtonClose"),  // 10
                     advance(1), click("DailyWheelMeta"), advance(1.6), kState, texts("PopupWheelBonus/NodeButtonSpin")},
                    {6});
    auto slots = p.meta(3)["wheelSlots"].get<std::vector<int>>();
    EXPECT_EQ(std::count(slots.begin(), slots.end(), -1), 2);
    EXPECT_EQ(std::count(slots.begin(), slots.end(), -2), 2);
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(), [](int v) { return v >= 60 && v <= 399; }), 4);
    EXPECT_EQ(p.meta(3)["wheelStatus"], "Ready");
    EXPECT_EQ(p.meta(5)["wheelStatus"], "Spinning");
    EXPECT_EQ(p.meta(5)["wheelSpinLeft"], 0);
    EXPECT_FALSE(p.at(6).value("ok", true)) << "the free spin is gone";
    EXPECT_EQ(p.meta(8)["wheelStatus"], "Spinning") << "a tap while it turns does nothing";
    EXPECT_EQ(p.meta(10)["wheelStatus"], "Ready");
    const int diamonds = p.at(10)["diamonds"].get<int>();
    const int cash = collects(p.at(10), "WheelPP") + collects(p.at(10), "WheelAM");
    EXPECT_TRUE((diamonds >= 60 && cash == 0) || (diamonds == 0 && cash == 1)) << diamonds << " " << cash;
    EXPECT_EQ(p.meta(16)["wheelSpinLeft"], 1) << "midnight renews the free spin";
    EXPECT_NE(p.at(17)["texts"].dump().find("FREE SPIN"), std::string::npos);
}

// --- gift boxes and the number strip ------------------------------------------------------------

TEST(MetaEndToEnd, GiftBoxesTakeTurnsAndPayOnATap) {
    Server s;
    TempDir d;
    // Samples every quarter of a second from 25 s to 37 s into the run: the PayPal box came up
    // when the gate opened, a few seconds into it.
    std::vector<json> steps = {kState, advance(20)};
    for (int i = 0; i < 48; ++i) {
        steps.push_back(advance(0.25));
        steps.push_back(kState);
    }
    const size_t tapAt = steps.size();
    for (const json& c : {click("ButtonGift"), click("ButtonGift"), advance(1), kState, kPrefs}) steps.push_back(c);
    Played p = play(s, d.path, "2026-12-24T10:00:00", {}, steps);
    EXPECT_EQ(p.meta(0)["giftCurrent"], "PayPal") << "the gate is open: the PayPal box is up";
    const double appeared = p.at(0)["time"].get<double>() - (31 - p.meta(0)["giftCountdown"].get<int>());
    int opened = -1;
    for (size_t i = 3; i < tapAt; i += 2)
        if (p.meta(i)["giftPhase"] == "Open") {
            opened = static_cast<int>(i);
            break;
        }
    ASSERT_GT(opened, 3) << "the box opened within the samples";
    const json before = p.meta(static_cast<size_t>(opened) - 2);
    EXPECT_EQ(before["giftPhase"], "Closed");
    EXPECT_EQ(before["giftCountdown"], 0) << "the last second before opening reads 00:00";
    EXPECT_NEAR(p.at(static_cast<size_t>(opened))["time"].get<double>() - appeared, 31, 1.3);

    EXPECT_EQ(collects(p.at(tapAt + 3), "CountPP"), 1);
    EXPECT_EQ(p.meta(tapAt + 3)["giftCurrent"], "Amazon") << "the Amazon box follows the payout";
    EXPECT_EQ(p.at(tapAt + 4)["values"].value("task_progressOpenChest0", 0), 1);
}

TEST(MetaEndToEnd, TheNumberStripShowsForTheRewardNumbersOnly) {
    Server s;
    TempDir d;
    const json to9 = {{1, 2, 3, 4, 5}, {6, 7, 1, 2, 3}, {4, 5, 6, 7, 1}, {2, 3, 4, 5, 6}, {8, 8, 7, 1, 2}};
    const json to10 = {{1, 2, 3, 4, 5}, {6, 7, 1, 2, 3}, {4, 5, 6, 7, 1}, {2, 3, 4, 5, 6}, {9, 9, 8, 1, 2}};
    // The rating prompt asks at 9; it is read at start, so answered in a run before.
    play(s, d.path, "2026-12-24T09:00:00", {prefInt("plain", "rating_already_rated", 1)}, {});
    Played p = play(s, d.path, "2026-12-24T10:00:00", {},
                    {setBoard(to9), queueDrops({11, 13}), tap(4, 2), advance(1.6), kState, untilIdle(), setBoard(to10),
                     queueDrops({11, 13}), tap(4, 2), advance(1.8), kState});
    EXPECT_EQ(p.meta(4)["numberStrip"]["shown"], false) << "9 is not a reward number";
    EXPECT_EQ(p.meta(10)["numberStrip"]["shown"], true);
    EXPECT_DOUBLE_EQ(p.meta(10)["numberStrip"]["bar"].get<double>(), 0.5);
    EXPECT_EQ(p.meta(10)["numberStrip"]["marked"], json::array({10}));
}

}  // namespace
