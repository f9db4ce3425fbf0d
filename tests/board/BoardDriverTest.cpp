/*
 * Drives a game scene through JSON line commands (state, until, set_board, queue_drops, tap) and
 * checks the answers, which come back one per command in script order. ScriptRunner hands the
 * lines to an app::Driver and runs world frames while a command waits. The world outlives each
 * script, so a test can run several in a row and change the scene between them. A new game deals
 * first, so a script has to wait for idle before the board takes a new layout or a tap.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Driver.h"
#include "app/LineSource.h"
#include "board/BoardDriver.h"
#include "board/BoardRules.h"
#include "board/Cell.h"
#include "board/GameController.h"
#include "board/GameScene.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"

using Json = nlohmann::ordered_json;

namespace {

// Runs a command script against the world the way the game's loop does: commands until one
// needs frames, then frames of 1/60 s until it answers.
class ScriptRunner {
public:
    // Keeps only a reference, so the world must outlive the runner.
    explicit ScriptRunner(engine::World& w) : w_(w) {}
    std::vector<Json> run(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        std::istringstream in(text);
        app::LineSource src(in);
        std::ostringstream out;
        app::Driver driver(src, out, {});
        // Caps a script at 36,000 frames, ten minutes of game time, so a command that never
        // finishes cannot hang the test. The answers so far are still returned, and a caller's
        // size check then reveals the gap.
        for (long guard = 0; guard < 60L * 600; ++guard) {
            if (driver.pump(true) == app::Driver::Step::Finished) break;
            // The frame runs before afterFrame, so a waiting command is judged on the state that
            // frame produced; both are given the same 1/60 s step.
            w_.frame(1.f / 60.f);
            driver.afterFrame(1.0 / 60.0);
        }
        std::vector<Json> answers;
        std::istringstream lines2(out.str());
        // Parsing throws on a line that is not valid JSON, so stray output fails the test too.
        for (std::string l; std::getline(lines2, l);) answers.push_back(Json::parse(l));
        return answers;
    }

private:
    engine::World& w_;
};

std::string setBoardLine(const board::Grid& g) {
    Json rows = Json::array();
    for (const auto& r : g) rows.push_back(Json(std::vector<int>(r.begin(), r.end())));
    // A braced list of pairs that each start with a string becomes a JSON object, not an array of
    // arrays.
    return Json{{"cmd", "set_board"}, {"numbers", rows}}.dump();
}

// Tapping the 2 in the centre turns it into a 3 between two 3s, and the three merge into a 4.
const board::Grid kThreeTwoThree = {{{5, 7, 6, 7, 5}, {6, 8, 5, 8, 6}, {5, 3, 2, 3, 5}, {6, 5, 6, 5, 6}, {5, 6, 5, 6, 5}}};

}  // namespace

class BoardDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerBoardDriver();
        w = std::make_unique<engine::World>();
        w->scenes().registerScene("Empty", [](engine::Node&) {});
        w->scenes().registerScene("Game", [](engine::Node& root) { buildGameScene(root); });
    }
    // Destroys the world, and the game controller with it, before the next test builds its own.
    void TearDown() override { w.reset(); }
    std::unique_ptr<engine::World> w;
};

TEST_F(BoardDriverTest, BoardIsNullOutsideTheGameSceneAndCarriesEveryMemberInside) {
    ASSERT_TRUE(w->loadSceneNow("Empty"));
    ScriptRunner run(*w);
    auto a = run.run({R"({"cmd":"state"})"});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(a[0]["board"].is_null());

    ASSERT_TRUE(w->loadSceneNow("Game"));
    a = run.run({R"({"cmd":"until","what":"idle","timeout":5})", R"({"cmd":"state"})"});
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0]["ok"], true);
    const Json& b = a[1]["board"];
    std::vector<std::string> keys;
    // ordered_json keeps insertion order, so the comparison fixes the order of the members as well
    // as their names.
    for (auto it = b.begin(); it != b.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"numbers", "cellState", "score", "bestScore", "scoreMultiplier", "life",
                                              "currentReached", "currentSpawnRange", "durationMultiply", "swapCount",
                                              "usingBoosterType", "rdmCellCount", "isRdmEnabled", "resumed"}));
    EXPECT_EQ(b["numbers"].size(), 5u);
    EXPECT_EQ(b["numbers"][4].size(), 5u);
    EXPECT_EQ(b["cellState"], "Idle");
    EXPECT_EQ(b["life"], 5);
    EXPECT_EQ(b["currentReached"], 4);
    EXPECT_EQ(b["durationMultiply"], 1.0);
    EXPECT_EQ(b["usingBoosterType"], "None");
    EXPECT_EQ(b["isRdmEnabled"], false);
    EXPECT_EQ(b["resumed"], false);
}

TEST_F(BoardDriverTest, AScriptedTurnMergesThroughTapAndQueuedDrops) {
    ASSERT_TRUE(w->loadSceneNow("Game"));
    ScriptRunner run(*w);
    auto a = run.run({
        R"({"cmd":"until","what":"idle","timeout":5})",
        setBoardLine(kThreeTwoThree),
        R"({"cmd":"queue_drops","numbers":[1,2]})",
        R"({"cmd":"tap","row":2,"col":2})",
        R"({"cmd":"state"})",
        R"({"cmd":"until","what":"idle","timeout":5})",
        R"({"cmd":"state"})",
    });
    ASSERT_EQ(a.size(), 7u);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]["ok"], true) << i << ": " << a[i].dump();
    // Read straight after the tap, while the turn is still running and the board is locked.
    EXPECT_EQ(a[4]["board"]["cellState"], "Move");
    const Json& b = a[6]["board"];
    // The merged 4 stays at the tapped place, leaving one gap each in columns 1 and 3. The queued
    // 1 and 2 therefore end up in row 0 of those columns.
    EXPECT_EQ(b["numbers"][2][2], 4);
    EXPECT_EQ(b["numbers"][0][3], 1);  // column 3 refills first
    EXPECT_EQ(b["numbers"][0][1], 2);
    // Three 3s at multiplier 1: (3 + 3 + 3) * 1 * 10.
    EXPECT_EQ(b["score"], 90);
    EXPECT_EQ(b["scoreMultiplier"], 1);
    EXPECT_EQ(b["life"], 5);
    EXPECT_EQ(b["swapCount"], 1);
}

TEST_F(BoardDriverTest, BadOrUntimelyCommandsAnswerNotOk) {
    ASSERT_TRUE(w->loadSceneNow("Game"));
    ScriptRunner run(*w);
    auto a = run.run({
        setBoardLine(kThreeTwoThree),  // during the deal: the board does not accept taps yet
        R"({"cmd":"until","what":"idle","timeout":5})",
        R"({"cmd":"set_board","numbers":[[1,2,3,4,5]]})",
        R"({"cmd":"set_board","numbers":[[1,2,3,4,0],[1,2,3,4,5],[1,2,3,4,5],[1,2,3,4,5],[1,2,3,4,5]]})",
        R"({"cmd":"set_board","numbers":[[1,2,3,4,-3],[1,2,3,4,5],[1,2,3,4,5],[1,2,3,4,5],[1,2,3,4,5]]})",
        R"({"cmd":"set_board","numbers":[[1,2,3,4,-11],[2,3,4,5,-12],[1,2,3,4,5],[2,3,4,5,6],[1,2,3,4,5]]})",
        R"({"cmd":"queue_drops","numbers":[0]})",
        R"({"cmd":"queue_drops","numbers":"3"})",
        R"({"cmd":"tap","row":5,"col":0})",
        R"({"cmd":"tap","row":"1","col":0})",
        R"({"cmd":"state"})",
    });
    ASSERT_EQ(a.size(), 11u);
    EXPECT_EQ(a[0]["ok"], false);
    EXPECT_EQ(a[1]["ok"], true);
    // In order: too few rows, a 0 tile, a -3 tile, a drop of 0, drops that are not an array, row 5
    // on a board of rows 0 to 4, and a row given as text. A refusal does not stop the script, as
    // the later answers show.
    for (int i : {2, 3, 4, 6, 7, 8, 9}) EXPECT_EQ(a[i]["ok"], false) << i << ": " << a[i].dump();
    EXPECT_EQ(a[5]["ok"], true);  // cash tiles are tile numbers too
    // The board still holds the two cash tiles from the accepted layout, so the refused commands
    // after it changed nothing.
    EXPECT_EQ(a[10]["board"]["rdmCellCount"], 2);
    EXPECT_EQ(a[10]["board"]["numbers"][1][4], -12);
}

TEST_F(BoardDriverTest, TapFailsWhenSomethingCoversTheTile) {
    ASSERT_TRUE(w->loadSceneNow("Game"));
    ScriptRunner run(*w);
    ASSERT_EQ(run.run({R"({"cmd":"until","what":"idle","timeout":5})"})[0]["ok"], true);
    // Centred on (540, 960), this covers a 1080 by 1920 screen and takes the press meant for the
    // tile.
    auto* dim = w->sceneRoot()->add<engine::Image>("Dim", engine::Color{0, 0, 0, 0.5f}, engine::Vec2{1080, 1920});
    dim->setPosition({540, 960});
    auto a = run.run({R"({"cmd":"tap","row":1,"col":1})", R"({"cmd":"state"})"});
    EXPECT_EQ(a[0]["ok"], false);
    // The error names the node in the way, and the refused tap does not count as a turn.
    EXPECT_NE(a[0]["error"].get<std::string>().find("Dim"), std::string::npos);
    EXPECT_EQ(a[1]["board"]["swapCount"], 0);
    dim->destroy();
    a = run.run({R"({"cmd":"tap","row":1,"col":1})", R"({"cmd":"state"})"});
    EXPECT_EQ(a[0]["ok"], true);
    EXPECT_EQ(a[1]["board"]["swapCount"], 1);
}

TEST_F(BoardDriverTest, AWholeGameToGameOverWithNoErrorAnswer) {
    ASSERT_TRUE(w->loadSceneNow("Game"));
    ScriptRunner run(*w);
    int gameOvers = 0;
    ASSERT_EQ(run.run({R"({"cmd":"until","what":"idle","timeout":5})"})[0]["ok"], true);
    // The hook refers to a local of this test, so no frame may run once the test body has
    // returned.
    GameController::instance->hooks.onGameOver = [&] { ++gameOvers; };
    // Taps the hint on two turns of three, and on the third a tile that cannot merge.
    for (int turn = 0; turn < 600 && gameOvers == 0; ++turn) {
        GameController* gc = GameController::instance;
        // Turns 0 and 1 of each three follow the hint and turn 2 misses on purpose. Misses cost
        // lives, which brings the game to its end. With no hint to follow, the turn falls back to
        // a miss as well.
        Cell* hint = turn % 3 != 2 ? gc->findTipCell() : nullptr;
        int row = 0, col = 0;
        if (hint) {
            row = hint->row;
            col = hint->col;
        } else {
            board::SearchWork work;
            const board::Grid g = gc->numbers();
            // Reads the board row by row, so i = 13 is row 2, column 3, and stops at the first
            // tile whose tap merges nothing.
            for (int i = 0; i < 25; ++i)
                if (!board::isTipCandidate(g, {i / 5, i % 5}, work)) {
                    row = i / 5;
                    col = i % 5;
                    break;
                }
        }
        auto a = run.run({Json{{"cmd", "tap"}, {"row", row}, {"col", col}}.dump(),
                          R"({"cmd":"until","what":"idle","timeout":30})"});
        ASSERT_EQ(a[0]["ok"], true) << a[0].dump();
        if (gameOvers) {
            // The board never returns to idle after game over, so the wait runs its full 30 s and
            // answers with a timeout.
            EXPECT_EQ(a[1]["ok"], false);  // the board stays locked on game over
            EXPECT_EQ(a[1]["error"], "timeout");
        } else {
            ASSERT_EQ(a[1]["ok"], true) << "turn " << turn;
        }
    }
    EXPECT_EQ(gameOvers, 1);
    auto s = run.run({R"({"cmd":"state"})"});
    EXPECT_EQ(s[0]["board"]["life"], 0);
    // A higher count would mean the game had to create tiles beyond the pool because used ones
    // were not returned to it.
    EXPECT_EQ(GameController::instance->cellsCreated(), GameController::CELL_POOL_SIZE);
}
