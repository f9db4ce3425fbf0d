// The end of a game through the driver, as a player gets there: doubling the reward on game
// over, and ending a game from the pause menu while a chain still runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Quintile.h"

using nlohmann::json;
using testsupport::runQuintile;
using testsupport::TempDir;

namespace {

// Plays through driver commands to the game-over popup and checks what it shows and what is
// stored. script() puts these three commands before a test's own, so a test's first command has
// answer 3, and all answers are read by such positions. Preset boards, queued drops and a seed
// make the scores repeat from run to run. A second run on the same folder then shows which score
// was kept.
const std::vector<std::string> kToTheBoard = {
    R"({"cmd":"set_pref","store":"plain","key":"tut_gameplay","type":"int","value":1})",
    R"({"cmd":"until","what":"scene:Game","timeout":6})",
    R"({"cmd":"until","what":"idle","timeout":6})",
};

std::vector<std::string> script(std::vector<std::string> rest) {
    std::vector<std::string> s = kToTheBoard;
    s.insert(s.end(), rest.begin(), rest.end());
    return s;
}

// As the popup shows it: "#,##0".
std::string grouped(int v) {
    std::string digits = std::to_string(v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits from there to the end are a multiple of
        // three: 1234 has three left at i = 1 and becomes 1,234. The test for i > 0 keeps 900 from
        // starting with a comma. Expects v >= 0, as a minus sign would count as a digit.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// An answer without an ok field counts as failed. The ASSERT leaves only this helper, so callers
// check the number of answers themselves before they index into them.
void expectAllOk(const testsupport::Run& r) {
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    for (size_t i = 0; i < r.answers.size(); ++i) EXPECT_TRUE(r.answers[i].value("ok", false)) << i << " " << r.answers[i].dump();
}

// The double reward counts the diamond label again and leaves the score's count-up alone,
// whenever it is pressed.
TEST(EndOfGame, DoublingTheRewardLeavesTheScoreCounting) {
    for (const char* pressAfter : {"0.7", "0.2"}) {
        SCOPED_TRACE(std::string("pressed after ") + pressAfter + " s");
        TempDir d;
        auto r = runQuintile(d.path,
                             script({
                                 R"({"cmd":"set_board","numbers":[[5,6,7,8,9],[7,8,9,5,6],[9,5,6,7,8],[6,7,8,9,5],[30,29,30,6,7]]})",
                                 R"({"cmd":"queue_drops","numbers":[1,2]})",
                                 R"({"cmd":"tap","row":4,"col":1})",
                                 R"({"cmd":"until","what":"idle","timeout":10})",
                                 R"({"cmd":"state"})",
                                 R"({"cmd":"click","name":"ButtonMenu"})",
                                 R"({"cmd":"until","what":"popup:PopupMenu","timeout":3})",
                                 R"({"cmd":"click","name":"PopupMenu/ButtonEndGame"})",
                                 R"({"cmd":"until","what":"popup:PopupGameOver","timeout":3})",
                                 R"({"cmd":"ads","rewarded":"complete"})",
                                 std::string(R"({"cmd":"advance","seconds":)") + pressAfter + "}",
                                 R"({"cmd":"click","name":"ButtonX2Reward"})",
                                 R"({"cmd":"advance","seconds":2.5})",
                                 R"({"cmd":"texts","under":"PopupGameOver"})",
                             }),
                             {"--seed", "3"});
        expectAllOk(r);
        // Three commands from the prefix and 14 of this test; a command added above moves the
        // positions 7 and 16 used below.
        ASSERT_EQ(r.answers.size(), 17u);
        // The score before the game is ended. The label further down must have counted all the way
        // up to it, and the doubling must not have changed it.
        ASSERT_EQ(r.answers[7]["board"]["score"], 900);
        const json& texts = r.answers[16]["texts"];
        EXPECT_EQ(texts["TextScoreValue"], "900");
        // The doubled reward, 2 x 1.
        EXPECT_EQ(texts["TextDiamondReward"], "2");
    }
}

// The pause menu holds the board still; ending the game from it while a chain runs lets the
// chain finish, and game over shows and stores the final score.
TEST(EndOfGame, EndingDuringAChainPaysAndStoresTheFinalScore) {
    TempDir d;
    auto r = runQuintile(d.path,
                         script({
                             R"({"cmd":"set_board","numbers":[[3,2,3,1,2],[1,4,1,2,1],[2,1,2,1,2],[1,2,1,2,1],[2,1,2,1,2]]})",
                             R"({"cmd":"queue_drops","numbers":[4,3,3,2]})",
                             R"({"cmd":"tap","row":0,"col":1})",
                             R"({"cmd":"advance","seconds":2})",
                             R"({"cmd":"click","name":"ButtonMenu"})",  // 7
                             R"({"cmd":"state"})",
                             R"({"cmd":"advance","seconds":1.2})",
                             R"({"cmd":"state"})",  // 10
                             R"({"cmd":"click","name":"PopupMenu/ButtonEndGame"})",
                             R"({"cmd":"until","what":"popup:PopupGameOver","timeout":60})",
                             R"({"cmd":"state"})",  // 13
                             R"({"cmd":"advance","seconds":3})",
                             R"({"cmd":"texts","under":"PopupGameOver"})",  // 15
                             R"({"cmd":"advance","seconds":30})",
                             R"({"cmd":"state"})",  // 17
                         }),
                         {"--seed", "1"});
    expectAllOk(r);
    ASSERT_EQ(r.answers.size(), 18u);
    // Taken 1.2 seconds apart, both with the pause menu open.
    const json &open = r.answers[8]["board"], &later = r.answers[10]["board"];
    EXPECT_EQ(later["numbers"], open["numbers"]) << "nothing moves under the menu";
    EXPECT_EQ(later["score"], open["score"]);
    const json& atGameOver = r.answers[13]["board"];
    // This also shows that the chain was unfinished when the menu opened; after a finished chain
    // the two comparisons above would hold without proving anything.
    EXPECT_GT(atGameOver["score"].get<int>(), open["score"].get<int>()) << "the chain went on scoring first";
    EXPECT_EQ(atGameOver["cellState"], "Move");
    // Read three seconds after game over, when the label has finished counting. The label groups
    // its digits while the board gives a plain number, hence the conversion.
    EXPECT_EQ(r.answers[15]["texts"]["TextScoreValue"], grouped(atGameOver["score"].get<int>()));
    EXPECT_EQ(r.answers[17]["board"]["score"], atGameOver["score"]) << "nothing scores behind game over";
    // Still the same state 30 seconds later, so no new move of the board has begun behind the
    // popup.
    EXPECT_EQ(r.answers[17]["board"]["cellState"], "Move");

    // The next start knows it as the best score.
    auto next = runQuintile(d.path, {R"({"cmd":"until","what":"scene:Game","timeout":6})",
                                     R"({"cmd":"until","what":"idle","timeout":6})", R"({"cmd":"state"})"});
    expectAllOk(next);
    ASSERT_EQ(next.answers.size(), 3u);
    // A new process on the same folder can know this score only from the stored data. The first
    // script sent no quit, so storing it does not depend on that command.
    EXPECT_EQ(next.answers[2]["board"]["bestScore"], atGameOver["score"]);
}

}  // namespace
