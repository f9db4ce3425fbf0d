// Cash on the board, played through the headless binary against the local reward server: the
// gate, the free cards, each pick condition, cash tiles and the turn-end cards.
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

// A returning player's boot: no gameplay tutorial, then the game scene, idle.
const std::vector<json> kBoot = {
    {{"cmd", "set_pref"}, {"store", "plain"}, {"key", "tut_gameplay"}, {"type", "int"}, {"value", 1}},
    {{"cmd", "until"}, {"what", "scene:Game"}, {"timeout", 6}},
    {{"cmd", "until"}, {"what", "idle"}, {"timeout", 6}},
    {{"cmd", "advance"}, {"seconds", 1}},  // the engine has opened by now
};
// Nothing on it merges for a good while.
const json kSpaced = {{100, 110, 120, 130, 140}, {150, 160, 170, 180, 190}, {200, 210, 220, 230, 240},
                      {250, 260, 270, 280, 290}, {300, 310, 320, 330, 340}};

// The command helpers build one JSON object each; nlohmann::json turns a list of name and value
// pairs into an object. play() writes each as one input line for the binary.
json setBoard(json numbers) { return {{"cmd", "set_board"}, {"numbers", std::move(numbers)}}; }
// Row and column count from 0 in the same order as the board arrays, so tap(4, 0) hits
// numbers[4][0].
json tap(int r, int c) { return {{"cmd", "tap"}, {"row", r}, {"col", c}}; }
json advance(double s) { return {{"cmd", "advance"}, {"seconds", s}}; }
json click(const std::string& name) { return {{"cmd", "click"}, {"name", name}}; }
// The timeout is an upper limit, not a fixed wait; the generous default leaves room for long
// chains of merges.
json untilIdle(double timeout = 60) { return {{"cmd", "until"}, {"what", "idle"}, {"timeout", timeout}}; }
json untilPopup(const std::string& id) { return {{"cmd", "until"}, {"what", "popup:" + id}, {"timeout", 10}}; }
// Marks a tutorial or free card as already had before the play starts, so that it does not come up
// in a test about something else.
json prefsFlag(const std::string& key) {
    return {{"cmd", "set_pref"}, {"store", "plain"}, {"key", key}, {"type", "int"}, {"value", 1}};
}
const json kState = {{"cmd", "state"}};

// What one run leaves behind. The answers to the boot steps are left out, so at(i) belongs to
// steps[i] as the test wrote them.
struct Played {
    std::vector<json> answers;
    std::string log, analytics;
    // Uses the checked at(), so a run that broke off early gives an exception and not a read past
    // the end.
    const json& at(size_t i) const { return answers.at(i); }
    const json& last() const { return answers.back(); }
    // How many collect questions the log shows for the event.
    int asked(const std::string& event) const {
        // Looks for the name between its separators, so a longer event name that merely contains
        // it is not counted. The log grows over runs in the same data directory, so the count
        // covers all of them.
        int n = 0;
        for (size_t p = log.find(" : " + event + " : "); p != std::string::npos; p = log.find(" : " + event + " : ", p + 1)) ++n;
        return n;
    }
};

// Boots (unless told not to), then runs the steps; every step must succeed unless listed in
// mayFail (indices into steps). Each run deals a new game unless told to play on (resume).
Played play(Server& s, const std::string& dataDir, const std::vector<json>& steps, std::vector<size_t> mayFail = {},
            bool boot = true, bool resume = false) {
    std::vector<std::string> lines;
    // Shifts between positions in the whole input and positions in steps. With the four boot
    // commands, input 10 is step 6.
    const size_t offset = boot ? kBoot.size() : 0;
    if (boot)
        for (const json& c : kBoot) lines.push_back(c.dump());
    for (const json& c : steps) lines.push_back(c.dump());
    // Most runs stand for later games, not a resumed one.
    auto flags = s.flags();
    // Without this flag a second run in the same directory would continue the saved game, and its
    // tap count would not start at zero.
    if (!resume) flags.push_back("--no-resume");
    auto r = runQuintile(dataDir, lines, flags);
    // EXPECT and not ASSERT, since this function returns a value, and the answers and log of a
    // failed run are still useful to the caller.
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    Played p;
    EXPECT_EQ(r.answers.size(), lines.size()) << r.stderrText;
    for (size_t i = 0; i < r.answers.size(); ++i) {
        const bool expectedToFail = i >= offset && std::find(mayFail.begin(), mayFail.end(), i - offset) != mayFail.end();
        if (!expectedToFail) {
            // An answer without an "ok" counts as a failure. The message shows the command beside
            // its answer.
            EXPECT_TRUE(r.answers[i].value("ok", false)) << lines[i] << " -> " << r.answers[i].dump();
        }
        if (i >= offset) p.answers.push_back(r.answers[i]);
    }
    // Both files are read after the process has ended, so they are complete.
    p.log = testsupport::readFile(dataDir + "/quintile.log");
    p.analytics = testsupport::readFile(dataDir + "/analytics.jsonl");
    return p;
}

// Reads the balance out of a state answer; the currency is the name used there, "PayPal" or
// "Amazon".
double cash(const json& state, const char* currency) { return state["rdm"]["cash"][currency].get<double>(); }
std::vector<std::string> popups(const json& state) { return state["popups"].get<std::vector<std::string>>(); }

// Two taps are played because the two free cards belong to the first and the second tap. With the
// gate closed neither may be used up, so both flags still read 0 and the card can come in a later
// game.
TEST(CashOnBoardEndToEnd, WithTheGateClosedNothingCashShowsAndTheFreeCardsWaitForALaterGame) {
    Server s("closed.json");
    TempDir d;
    Played closed = play(s, d.path,
                         {setBoard(kSpaced), tap(0, 0), untilIdle(), tap(0, 1), advance(1.5), kState,
                          click("UIDirectorCashPP"), {{"cmd", "prefs"}, {"store", "plain"}}},
                         {6});
    EXPECT_EQ(closed.at(5)["rdm"]["enabled"], false);
    EXPECT_EQ(closed.at(5)["cashFx"], 0);
    EXPECT_TRUE(popups(closed.at(5)).empty());
    EXPECT_FALSE(closed.at(6).value("ok", true)) << "no counter on screen";
    // Read after both taps: a flag set here would mean that a card had been spent without being
    // shown.
    const json prefs = closed.at(7)["values"];
    EXPECT_EQ(prefs.value("free_card_pp", 0), 0);
    EXPECT_EQ(prefs.value("free_card_am", 0), 0);
    EXPECT_EQ(closed.asked("FreePP"), 0);

    // A later game with the gate open: the free card comes on its first tap.
    s.admin("/admin/profile", {{"name", "full"}});
    // Same data directory and a server now on the "full" profile: the only change is the gate, so
    // the card appearing shows that it was kept.
    Played open = play(s, d.path, {setBoard(kSpaced), tap(0, 0), advance(1.1), kState});
    EXPECT_EQ(popups(open.last()), std::vector<std::string>{"PopupCardReward"});
    EXPECT_DOUBLE_EQ(cash(open.last(), "PayPal"), 0.5);
}

// The states at 0.9 s and 1.1 s after the tap enclose the card's delay of one second. The second
// run in the same directory then shows that both cards are spent for good.
TEST(CashOnBoardEndToEnd, ANewInstallationGetsTheTwoFreeCardsOnItsFirstTwoTapsAndNeverAgain) {
    Server s;
    TempDir d;
    Played first = play(s, d.path,
                        {setBoard(kSpaced), tap(0, 0), advance(0.9), kState, advance(0.2), kState,
                         untilPopup("PopupCardReward"), click("PopupCardReward/ButtonCollect"), advance(2.5),
                         click("TouchReceiver"), advance(1), kState,
                         // The free card's tutorial leads to the PayPal cash-out list, and closing it
                         // to the 24-hour menu tutorial and then the PayPal 24-hour redeem.
                         click("PopupCashOut/ButtonClose"), advance(2.5), click("Tutorial24hMenu/TouchReceiver"), advance(1),
                         kState, click("PopupRedeem24h/ButtonClose"), advance(1),
                         untilIdle(), tap(0, 1), advance(1.1), kState,
                         untilPopup("PopupCardReward"), click("PopupCardReward/ButtonCollect"), advance(2.5), kState,
                         {{"cmd", "texts"}, {"under", "CashGroup"}}});
    EXPECT_TRUE(popups(first.at(3)).empty()) << "not before 1 s";
    EXPECT_EQ(popups(first.at(5)), std::vector<std::string>{"PopupCardReward"});
    EXPECT_EQ(popups(first.at(11)), std::vector<std::string>{"PopupCashOut"});
    EXPECT_EQ(popups(first.at(16)), std::vector<std::string>{"PopupRedeem24h"});
    EXPECT_EQ(first.asked("FreePP"), 1);
    EXPECT_EQ(first.asked("FreeAM"), 1);
    // This state is taken before the second card's collect button is clicked, so the amount was
    // credited when the card came up.
    EXPECT_DOUBLE_EQ(cash(first.at(22), "Amazon"), 0.5);
    const json& end = first.at(26);
    EXPECT_DOUBLE_EQ(cash(end, "PayPal"), 0.5);
    EXPECT_DOUBLE_EQ(cash(end, "Amazon"), 0.5);
    // The group holds two texts of the same name, and the second is told apart by "#2". Both
    // counters must have reached the full amount.
    EXPECT_EQ(first.at(27)["texts"]["TextValue"], "$0.50");
    EXPECT_EQ(first.at(27)["texts"]["TextValue#2"], "$0.50");

    // A new game with its own first and second tap, so the tap count alone would bring both cards
    // up again.
    Played next = play(s, d.path, {setBoard(kSpaced), tap(0, 0), untilIdle(), tap(0, 1), advance(1.5), kState});
    EXPECT_TRUE(popups(next.last()).empty());
    EXPECT_EQ(next.asked("FreePP"), 1) << "the log goes on from the first run";
    EXPECT_EQ(next.asked("FreeAM"), 1);
    EXPECT_DOUBLE_EQ(cash(next.last(), "PayPal"), 0.5) << "what the engine credited, nothing more";
    EXPECT_DOUBLE_EQ(cash(next.last(), "Amazon"), 0.5);
}

// Both runs pass resume as true, so the second continues the first game. Its first tap here is the
// game's second, which brings the Amazon card and not the PayPal one again.
TEST(CashOnBoardEndToEnd, AResumedGameGoesOnWithItsTapCountAndRaisesNoFreeCardAgain) {
    Server s;
    TempDir d;
    Played first = play(s, d.path, {setBoard(kSpaced), tap(0, 0), untilIdle(), advance(1.1), kState}, {}, true, true);
    EXPECT_EQ(first.asked("FreePP"), 1);
    EXPECT_EQ(popups(first.last()), std::vector<std::string>{"PopupCardReward"});

    // Closed with the card still up: the next start plays on after the first tap.
    Played next = play(s, d.path, {kState, tap(0, 1), advance(1.1), kState}, {}, true, true);
    EXPECT_TRUE(next.at(0)["board"]["resumed"].get<bool>());
    EXPECT_EQ(next.at(0)["board"]["swapCount"], 1);
    EXPECT_EQ(next.last()["board"]["swapCount"], 2);
    EXPECT_EQ(next.asked("FreePP"), 1) << "the first tap's card is not raised again";
    EXPECT_EQ(next.asked("FreeAM"), 1) << "this was the game's second tap";
}

// The first tap's free PayPal card under a profile that offers it with the given pick condition.
std::vector<json> freeCardSteps(std::vector<json> after) {
    // Five fixed steps come first, so index 4 is the state 1.1 s after the tap, when the card is
    // due, and the steps passed in start at index 5.
    std::vector<json> steps = {prefsFlag("tut_free_pp"), setBoard(kSpaced), tap(0, 0), advance(1.1), kState};
    steps.insert(steps.end(), after.begin(), after.end());
    return steps;
}

// Step 6, the click on Close, has to fail. It comes after the same 3.5 s wait after which the ad
// test does find a Close button, so being too early is no explanation.
TEST(CashOnBoardEndToEnd, DirectCreditsAtOnceAndItsPopupHasNoClose) {
    Server s("pick_direct.json");
    TempDir d;
    Played p = play(s, d.path, freeCardSteps({advance(3.5), click("PopupCardReward/Close"), click("PopupCardReward/ButtonCollect"),
                                              advance(1), kState}),
                    {6});
    EXPECT_DOUBLE_EQ(cash(p.at(4), "PayPal"), 0.5);
    EXPECT_EQ(popups(p.at(4)), std::vector<std::string>{"PopupCardReward"});
    EXPECT_FALSE(p.at(6).value("ok", true)) << "no close button";
    EXPECT_TRUE(popups(p.at(9)).empty());
    // Still 0.50 after the collect button, so collecting does not credit the amount a second time.
    EXPECT_DOUBLE_EQ(cash(p.at(9), "PayPal"), 0.5);
}

// Two data directories give two new installations, so each path gets its own first free card: one
// watches the video to the end, the other closes the popup.
TEST(CashOnBoardEndToEnd, AdCreditsOnlyAfterACompletedVideo) {
    Server s("pick_ad.json");
    TempDir watched, closed;
    Played w = play(s, watched.path,
                    freeCardSteps({{{"cmd", "ads"}, {"rewarded", "complete"}}, click("PopupCardReward/ButtonCollectAd"),
                                   advance(2), kState}));
    EXPECT_DOUBLE_EQ(cash(w.at(4), "PayPal"), 0) << "nothing before the video";
    EXPECT_DOUBLE_EQ(cash(w.last(), "PayPal"), 0.5);
    EXPECT_EQ(w.last()["rdm"]["showAdNumber"], 1);

    // Closing gives no money even after the animations have had time to finish; what it leads to
    // instead is found in the analytics file.
    Played c = play(s, closed.path, freeCardSteps({advance(3.5), click("PopupCardReward/Close"), advance(2), kState}));
    EXPECT_DOUBLE_EQ(cash(c.last(), "PayPal"), 0);
    EXPECT_TRUE(popups(c.last()).empty());
    EXPECT_NE(c.analytics.find("\"Interstitial\""), std::string::npos) << "an interstitial first";
}

// The base of 0.25 is there before any click, and the completed video adds another 0.25 to make
// 0.50.
TEST(CashOnBoardEndToEnd, DoubleCreditsTheBaseAndTheVideoCreditsItAgain) {
    Server s("pick_double.json");
    TempDir d;
    Played p = play(s, d.path, freeCardSteps({click("PopupCardReward/ButtonCollectAd"), advance(2.5), kState}));
    EXPECT_DOUBLE_EQ(cash(p.at(4), "PayPal"), 0.25) << "the base, at once";
    EXPECT_DOUBLE_EQ(cash(p.last(), "PayPal"), 0.5);
}

// The money is already there at index 4 with no popup up. The further 1.2 s give the counter time
// to run up, so its text must then show the final amount.
TEST(CashOnBoardEndToEnd, NopopCreditsWithAPlainCountUpAndNoPopup) {
    Server s("pick_nopop.json");
    TempDir d;
    Played p = play(s, d.path, freeCardSteps({advance(1.2), kState, {{"cmd", "texts"}, {"under", "UIDirectorCashPP"}}}));
    EXPECT_DOUBLE_EQ(cash(p.at(4), "PayPal"), 0.5);
    EXPECT_TRUE(popups(p.at(4)).empty());
    EXPECT_EQ(p.at(6)["cashFx"], 0) << "no icons";
    EXPECT_EQ(p.at(7)["texts"]["TextValue"], "$0.50");
}

// The first board sets the record: the tap turns the 10 into an 11, which merges with the two 11s
// beside it into a 12. The second board then has a cash tile in that same corner, and tapping it
// must give the record number, 12.
TEST(CashOnBoardEndToEnd, ACornerCashTileBecomesTheRecordWithItsTwoNeighboursAndRaisesOneLevelEvent) {
    Server s;
    TempDir d;
    json toTwelve = kSpaced;
    toTwelve[4][0] = 10;
    toTwelve[4][1] = 11;
    toTwelve[4][2] = 11;
    json withCash = kSpaced;
    // A negative number in set_board places a cash tile, which is why rdmCellCount reads 2 before
    // the tap and 1 after it.
    withCash[4][0] = -11;
    withCash[0][4] = -12;  // stays: with a cash tile on the board the coin fly-out holds off
    Played p = play(s, d.path,
                    {prefsFlag("free_card_pp"), prefsFlag("free_card_am"), setBoard(toTwelve), tap(4, 0), untilIdle(),
                     kState, setBoard(withCash), kState, tap(4, 0), untilIdle(), advance(0.5), kState});
    // The later checks compare against 12, so the test stops here if the first merge did not reach
    // it.
    ASSERT_EQ(p.at(5)["board"]["currentReached"], 12);
    const json& before = p.at(7)["board"];
    const json& after = p.last()["board"];
    EXPECT_EQ(before["numbers"][4][0], -11);
    EXPECT_EQ(before["rdmCellCount"], 2);
    EXPECT_EQ(after["numbers"][4][0], 12);
    // Taking a cash tile is not an ordinary move: it costs no life and does not count as a swap.
    EXPECT_EQ(after["life"], before["life"]);
    EXPECT_EQ(after["swapCount"], before["swapCount"]);
    EXPECT_EQ(after["rdmCellCount"], 1);
    EXPECT_EQ(p.asked("LevelPP"), 1);
    EXPECT_EQ(p.asked("LevelAM"), 0);
}

// The cash tiles sit in opposite corners and one hammer takes them both. They share one reward
// question, whichever of the two currencies it is about.
TEST(CashOnBoardEndToEnd, TwoCashTilesTakenByOneHammerRaiseOneLevelEvent) {
    Server s;
    TempDir d;
    json withCash = kSpaced;
    withCash[0][0] = -11;
    withCash[4][4] = -12;
    json drops = json::array();
    // One drop for each of the 25 cells, from 500 to 740 in steps of ten. No two are equal and
    // none occurs in kSpaced, so the refill merges nothing and adds no event of its own.
    for (int i = 0; i < 25; ++i) drops.push_back(500 + 10 * i);
    Played p = play(s, d.path,
                    {prefsFlag("free_card_pp"), prefsFlag("free_card_am"), setBoard(withCash),
                     {{"cmd", "queue_drops"}, {"numbers", drops}}, click("ButtonBoosterHammer"), advance(0.5),
                     click("IconBoosterConfirmHammer"), advance(8), kState});
    EXPECT_EQ(p.asked("LevelPP") + p.asked("LevelAM"), 1);
    EXPECT_EQ(p.last()["board"]["rdmCellCount"], 0);
}

TEST(CashOnBoardEndToEnd, TwoGroupsWithOneOfFourRaiseTheComboThenMergePPAtTheSameTurnEnd) {
    Server s;
    TempDir d;
    // The tap makes the 1 in the corner a 2, and with the two 2s beside it that becomes a 3. The
    // two 3s from the row above then drop in next to it and, with the 3 at (4, 3), form the group
    // of four. The queued drops keep random numbers out of the first refill.
    Played p = play(s, d.path,
                    {prefsFlag("free_card_pp"), prefsFlag("free_card_am"),
                     setBoard({{8, 5, 5, 9, 8}, {9, 7, 8, 5, 9}, {8, 9, 7, 8, 7}, {7, 3, 3, 6, 8}, {1, 2, 2, 3, 9}}),
                     {{"cmd", "queue_drops"}, {"numbers", {1, 2}}}, tap(4, 0), advance(60), kState});
    // Either currency may get the combo. find() answers npos, the largest size_t, for the one that
    // is missing, so the minimum is the position of the one that is there.
    const size_t combo = std::min(p.log.find(" : ComboPP : "), p.log.find(" : ComboAM : "));
    const size_t merge = p.log.find(" : MergePP : ");
    // Both positions must be real before they are compared: a missing merge event would be npos
    // and would pass as "later".
    ASSERT_NE(combo, std::string::npos);
    ASSERT_NE(merge, std::string::npos);
    EXPECT_LT(combo, merge);
}

}  // namespace
