// Ads, analytics and the rating prompt through the headless binary and the driver.
#include <gtest/gtest.h>

#include <sstream>

#include "support/Quintile.h"

using nlohmann::json;
using testsupport::runQuintile;
using testsupport::TempDir;

namespace {

// Makes a 5 by 5 board whose numbers rise by 10 from cell to cell, so no two cells are equal or
// next to each other in value and no tap can merge. With base 1000 the first row is 1000 to 1040
// and the last cell is 1240.
std::string board(int base) {
    json rows = json::array();
    for (int r = 0; r < 5; ++r) {
        json row = json::array();
        for (int c = 0; c < 5; ++c) row.push_back(base + 10 * (r * 5 + c));
        rows.push_back(row);
    }
    return json{{"cmd", "set_board"}, {"numbers", rows}}.dump();
}

// A merge worth 900 points, then five missed taps: game over with one diamond to double.
std::vector<std::string> toGameOver(const std::string& rewarded) {
    // The tapped 29 in the corner has a 30 to its right and another below, which makes the merge.
    // The queued drops are fixed and far from every other number, so the refill can't start a
    // second merge.
    std::vector<std::string> s = {
        R"({"cmd":"until","what":"idle","timeout":10})",
        R"({"cmd":"ads","rewarded":")" + rewarded + R"("})",
        R"({"cmd":"queue_drops","numbers":[5000,5010,5020]})",
        R"({"cmd":"set_board","numbers":[[29,30,100,110,120],[30,130,140,150,160],[170,180,190,200,210],[220,230,240,250,260],[270,280,290,300,310]]})",
        R"({"cmd":"tap","row":0,"col":0})",
        R"({"cmd":"until","what":"idle","timeout":10})",
        board(1000),
    };
    for (int i = 0; i < 5; ++i) {
        s.push_back(R"({"cmd":"tap","row":0,"col":0})");
        // The fifth miss ends the game, so there is no idle wait after it; the script waits for
        // the game-over popup instead.
        if (i < 4) s.push_back(R"({"cmd":"until","what":"idle","timeout":10})");
    }
    s.push_back(R"({"cmd":"until","what":"popup:PopupGameOver","timeout":10})");
    s.push_back(R"({"cmd":"advance","seconds":3})");
    return s;
}

// Gives one entry per line of the log, in the order written. Parsing is told not to throw, so a
// broken line is kept as a discarded value.
std::vector<json> analyticsLines(const std::string& dir) {
    std::vector<json> out;
    std::istringstream in(testsupport::readFile(dir + "/analytics.jsonl"));
    for (std::string l; std::getline(in, l);) out.push_back(json::parse(l, nullptr, false));
    return out;
}

// Counts the events with this name whose parameters include all the given ones. Further parameters
// in the log are ignored, and one that is absent reads as null and so doesn't match a real value.
int countEvent(const std::vector<json>& lines, const std::string& name, const json& params) {
    int n = 0;
    for (auto& l : lines) {
        if (l.value("name", "") != name) continue;
        bool all = true;
        for (auto& [k, v] : params.items()) all = all && l["parameters"].value(k, json()) == v;
        n += all;
    }
    return n;
}

// What one scripted answer should lead to. diamonds is the final balance: the game over leaves 1,
// and a completed video makes it 2.
struct DoubleCase {
    const char* rewarded;
    int diamonds;
    bool toast;
};

class GameOverDoubleTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(GameOverDoubleTest, TheDoubleButtonPaysOnlyForACompletedVideo) {
    const DoubleCase& c = GetParam();
    TempDir d;
    auto script = toGameOver(c.rewarded);
    // Index of the first command added below, so answers[before + k] belongs to the k-th one: 0 is
    // the state at game over, 1 the click, 2 the state right after it, 4 the state 3 seconds later
    // and 6 the state after 6 seconds. A command inserted among them shifts these numbers.
    const size_t before = script.size();
    script.push_back(R"({"cmd":"state"})");
    script.push_back(R"({"cmd":"click","name":"PopupGameOver/ButtonX2Reward"})");
    script.push_back(R"({"cmd":"state"})");
    script.push_back(R"({"cmd":"advance","seconds":3})");
    script.push_back(R"({"cmd":"state"})");
    script.push_back(R"({"cmd":"advance","seconds":3})");
    script.push_back(R"({"cmd":"state"})");
    auto r = runQuintile(d.path, script);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // Every index used below relies on one answer per command, so a mismatch stops the test here.
    ASSERT_EQ(r.answers.size(), script.size()) << r.stderrText;
    // A failed setup step stops the test at that step, before its effects could be mistaken for a
    // wrong payout.
    for (size_t i = 0; i < before; ++i) ASSERT_TRUE(r.answers[i]["ok"].get<bool>()) << i << " " << r.answers[i].dump();
    const json& atGameOver = r.answers[before];
    EXPECT_EQ(atGameOver["diamonds"], 1);
    EXPECT_EQ(atGameOver["popups"], json::array({"PopupGameOver"}));
    EXPECT_TRUE(r.answers[before + 1]["ok"].get<bool>()) << r.answers[before + 1].dump();
    const json& right = r.answers[before + 2];
    // Looked at directly after the click, while the toast is still up. Any other text, or none,
    // counts as no toast.
    EXPECT_EQ(right["toast"] == json("No more ads are available, please try again later!"), c.toast) << right["toast"];
    const json& later = r.answers[before + 4];
    const json& last = r.answers[before + 6];
    EXPECT_EQ(last["diamonds"], c.diamonds);
    // A doubled balance also means that the popup has closed and a new game with score 0 has
    // begun. Without the payout the popup has to be there after 3 seconds and still after 6, so
    // the player keeps the choice.
    if (c.diamonds == 2) {
        EXPECT_EQ(last["popups"], json::array()) << "a new game after the flight";
        EXPECT_EQ(last["board"]["score"], 0);
    } else {
        EXPECT_EQ(later["popups"], json::array({"PopupGameOver"})) << "the popup stays";
        EXPECT_EQ(last["popups"], json::array({"PopupGameOver"}));
    }

    auto lines = analyticsLines(d.path);
    // The request is logged for every press, whatever the video does; the success event comes only
    // with the payout. A skipped video therefore gives one request, no success and one show_ad.
    EXPECT_EQ(countEvent(lines, "request_watch_rewarded_ad", {{"item_id", "x2_reward"}}), 1);
    EXPECT_EQ(countEvent(lines, "watch_rewarded_ad_success", {{"item_id", "x2_reward"}}), c.diamonds == 2 ? 1 : 0);
    EXPECT_EQ(countEvent(lines, "show_ad", {{"service", "Morrowlink"}, {"format", "Rewarded"}}), c.toast ? 0 : 1);
    // At least one rather than exactly one, because each further banner impression logs the event
    // again.
    EXPECT_GE(countEvent(lines, "show_ad", {{"service", "Morrowlink"}, {"format", "Banner"}}), 1) << "the game's banner";
    for (auto& l : lines) {
        EXPECT_TRUE(l.is_object());
        EXPECT_TRUE(l["time"].is_number()) << l.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, GameOverDoubleTest,
                         ::testing::Values(DoubleCase{"complete", 2, false}, DoubleCase{"skip", 1, false},
                                           DoubleCase{"fail", 1, false}, DoubleCase{"unavailable", 1, true}));

// Tapping the 7 between two 8s makes a 9.
std::vector<std::string> reachNine(int base) {
    // The 7 and its two neighbours become one 9, which leaves two cells for the two queued drops.
    // base fills the cells around them with numbers at least 10 apart that can't merge. For 1000
    // these are 1000 to 1060, and the drops are 1500 and 1510.
    return {
        R"({"cmd":"queue_drops","numbers":[)" + std::to_string(base + 500) + "," + std::to_string(base + 510) + "]}",
        R"({"cmd":"set_board","numbers":[[8,7,8,)" + std::to_string(base) + "," + std::to_string(base + 10) + "],[" +
            std::to_string(base + 20) + "," + std::to_string(base + 30) + "," + std::to_string(base + 40) + "," +
            std::to_string(base + 50) + "," + std::to_string(base + 60) + R"(],[100,110,120,130,140],[150,160,170,180,190],[200,210,220,230,240]]})",
        R"({"cmd":"tap","row":0,"col":1})",
    };
}

// One way through the rating popup: the star pressed first, then the button that sends the answer.
struct RatingCase {
    const char* star;
    const char* button;
    const char* deviceLog;  // what the headless device records
};

class RatingEndToEndTest : public ::testing::TestWithParam<RatingCase> {};

TEST_P(RatingEndToEndTest, ReachingNineAsksOnceAndTheAnswerGoesToTheStoreOrTheMail) {
    const RatingCase& c = GetParam();
    TempDir d;
    // The checks below use fixed positions in this script: 6 is the state with the popup open, 10
    // the state after it has closed, 15 the state after the second 9 and 16 the stored values.
    // Adding or removing a command means renumbering them.
    std::vector<std::string> script = {R"({"cmd":"until","what":"idle","timeout":10})"};
    for (auto& l : reachNine(1000)) script.push_back(l);
    script.push_back(R"({"cmd":"until","what":"popup:PopupRating","timeout":5})");
    script.push_back(R"({"cmd":"advance","seconds":0.5})");
    script.push_back(R"({"cmd":"state"})");
    script.push_back(std::string(R"({"cmd":"click","name":"PopupRating/)") + c.star + R"("})");
    script.push_back(std::string(R"({"cmd":"click","name":"PopupRating/)") + c.button + R"("})");
    script.push_back(R"({"cmd":"until","what":"no-popup","timeout":5})");
    script.push_back(R"({"cmd":"state"})");
    // A second 9 in the same run, on a board with other filler numbers. The idle wait after it
    // gives a repeated prompt the chance to appear before the state is read.
    for (auto& l : reachNine(2000)) script.push_back(l);
    script.push_back(R"({"cmd":"until","what":"idle","timeout":5})");
    script.push_back(R"({"cmd":"state"})");
    script.push_back(R"({"cmd":"prefs","store":"plain"})");
    auto r = runQuintile(d.path, script);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(r.answers.size(), script.size());
    for (size_t i = 0; i < r.answers.size(); ++i) EXPECT_TRUE(r.answers[i]["ok"].get<bool>()) << i << " " << r.answers[i].dump();
    EXPECT_EQ(r.answers[6]["popups"], json::array({"PopupRating"}));
    EXPECT_EQ(r.answers[6]["board"]["currentReached"], 9);
    EXPECT_EQ(r.answers[10]["popups"], json::array());
    EXPECT_EQ(r.answers[15]["popups"], json::array()) << "reaching 9 again asks no more";
    EXPECT_EQ(r.answers[15]["board"]["currentReached"], 9);
    // The stored flag is what must outlast this run; the empty popup list above shows just that
    // the prompt stayed away within it.
    EXPECT_EQ(r.answers[16]["values"]["rating_already_rated"], 1);
    EXPECT_NE(r.answers[16]["values"]["date_request_rating"], 0);
    // The headless device writes what it was asked to do to the error stream, so that is where the
    // request to the store or the mail can be seen.
    EXPECT_NE(r.stderrText.find(c.deviceLog), std::string::npos) << r.stderrText;
}

// Five and four stars go through the rate button to a store review, while two stars lead to the
// feedback button, which opens a URL instead.
INSTANTIATE_TEST_SUITE_P(Answers, RatingEndToEndTest,
                         ::testing::Values(RatingCase{"Star5", "ButtonRate", "store review requested"},
                                           RatingCase{"Star4", "ButtonRate", "store review requested"},
                                           RatingCase{"Star2", "ButtonSendFeedback", "open url"}));

// An ads command without any answers is valid and simply changes nothing. The refused one in the
// middle must not end the run, so the third command still gets its answer.
TEST(AdsCommand, AnswersOkOrSaysWhatIsWrong) {
    TempDir d;
    auto r = runQuintile(d.path, {R"({"cmd":"ads","rewarded":"complete","interstitial":"close","banner":"show"})",
                                  R"({"cmd":"ads","rewarded":"maybe"})", R"({"cmd":"ads"})"});
    ASSERT_EQ(r.answers.size(), 3u);
    EXPECT_EQ(r.answers[0], json({{"ok", true}}));
    EXPECT_FALSE(r.answers[1]["ok"].get<bool>());
    EXPECT_TRUE(r.answers[2]["ok"].get<bool>());
}

}  // namespace
