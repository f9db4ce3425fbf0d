// A game played through the driver from the first tap to game over and into the next game,
// with the board and the interface together.
#include "UiFixture.h"
#include "app/PrefKeys.h"
#include "board/BoardDriver.h"
#include "board/GameController.h"
#include "board/GameScene.h"
#include "ui/IngameUI.h"

using namespace engine;
using Json = app::Driver::Json;

namespace {

class WholeGameTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The base SetUp has to come first because it makes the world, and the scene must be
        // registered before it can be loaded by name.
        registerBoardGameScene();
        ASSERT_TRUE(world->loadSceneNow(SceneHelper::SN_GAME));
        ASSERT_TRUE(waitIdle());
    }
    void TearDown() override {
        // Comes before the base teardown because it steps frames of the world that the base
        // destroys.
        finishTransition();
        UiFixture::TearDown();
    }
    // Steps frames until the board takes moves again, at most timeout x 60 of them (300 by
    // default). The controller is looked up anew each round, as it can be missing or replaced
    // during a scene change. The check comes before the frame, so a board that has not left Idle
    // returns true at once.
    bool waitIdle(float timeout = 5) {
        for (int i = 0; i < static_cast<int>(timeout * 60); ++i) {
            if (GameController* gc = GameController::instance; gc && gc->cellState == CellState::Idle) return true;
            frames(1);
        }
        return false;
    }
    // The numbers are indexed by row and then column, the same way tap addresses a cell.
    Json setBoard(std::initializer_list<std::initializer_list<int>> rows) {
        Json numbers = Json::array();
        for (auto row : rows) numbers.push_back(Json(row));
        return run({{"cmd", "set_board"}, {"numbers", numbers}});
    }
    // Only tells whether the driver accepted the press: a tap that merges nothing and costs a life
    // is true as well, one on a covered board is false.
    bool tap(int r, int c) { return run({{"cmd", "tap"}, {"row", r}, {"col", c}}).value("ok", false); }
    bool savedGame() { return services.encrypted.hasKey(PrefKeys::SAVED_GAME); }
    // Returns void, as the ASSERT macros require; a failed one leaves this helper but not the
    // calling test. The wait lets the menu's buttons finish popping in before one is pressed.
    void openMenuAndEndGame() {
        auto a = run({{"cmd", "click"}, {"name", "ButtonMenu"}});
        ASSERT_TRUE(a.value("ok", false)) << a.dump();
        seconds(1.5f);
        ASSERT_TRUE(click("PopupMenu/ButtonEndGame"));
    }
    // A heart counts while its normal graphic is more than half opaque. During a fade a lost life
    // may still be counted, so the tests run some time before asking.
    int visibleHearts() {
        int n = 0;
        for (auto& item : IngameUI::instance->lifeUIItems) n += item->normal->alpha() > 0.5f;
        return n;
    }
};

TEST_F(WholeGameTest, AMergeScoresOnTheHud) {
    ASSERT_TRUE(setBoard({{5, 7, 6, 7, 5}, {6, 8, 5, 8, 6}, {5, 3, 2, 3, 5}, {6, 5, 6, 5, 6}, {5, 6, 5, 6, 5}}).value("ok", false));
    // A merge may spawn a magic blast (30 %), which would score on top; this seed's draw does not.
    engine::world().random() = engine::Random(1);
    // The tap raises the 2 to 3, which joins the 3s on its left and right. Three cells of 3 give 3
    // x 3 x 10 = 90 points.
    ASSERT_TRUE(tap(2, 2));
    ASSERT_TRUE(waitIdle());
    seconds(0.5f);
    EXPECT_EQ(IngameUI::instance->textScore->plainText(), "90");
    EXPECT_EQ(visibleHearts(), 5);
}

TEST_F(WholeGameTest, FromTheFirstTapToGameOverAndANewGame) {
    Json spaced = Json::array();
    for (int r = 0; r < 5; ++r) {
        Json row = Json::array();
        // Gives 100 to 340 in steps of 10, so that no tap can merge. Five taps on the first cell
        // take it to 105 at most, while its neighbours are 110 and 150.
        for (int c = 0; c < 5; ++c) row.push_back(100 + 10 * (r * 5 + c));
        spaced.push_back(row);
    }
    ASSERT_TRUE(run({{"cmd", "set_board"}, {"numbers", spaced}}).value("ok", false));
    // Read only up to the scene change below; after that the instance is looked up again.
    GameController* first = GameController::instance;
    // Four of the five lives go here. The fifth tap stands apart because the board does not return
    // to Idle after it, and waitIdle would run out.
    for (int lives = 4; lives >= 1; --lives) {
        ASSERT_TRUE(tap(0, 0));
        ASSERT_TRUE(waitIdle());
        seconds(0.4f);
        EXPECT_EQ(visibleHearts(), lives);
    }
    EXPECT_TRUE(savedGame()) << "every settled turn is saved";
    ASSERT_TRUE(tap(0, 0));
    seconds(1.f);
    EXPECT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupGameOver"});
    EXPECT_FALSE(savedGame()) << "the game is over: a restart deals";
    EXPECT_EQ(first->cellState, CellState::Move) << "the board stays locked behind game over";
    EXPECT_FALSE(tap(2, 2)) << "the popup covers the board";
    back();
    EXPECT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupGameOver"});

    ASSERT_TRUE(click("PopupGameOver/ButtonNoThank"));
    finishTransition();
    ASSERT_TRUE(waitIdle());
    EXPECT_NE(GameController::instance, nullptr);
    // Shows a fresh deal and not the old board loaded again.
    EXPECT_FALSE(GameController::instance->resumed);
    EXPECT_TRUE(Popup::activePopups().empty());
    EXPECT_EQ(visibleHearts(), 5);
    EXPECT_EQ(IngameUI::instance->textScore->plainText(), "0");
    // There is one entry although no tap merged and the score stayed 0.
    EXPECT_EQ(GameProgress::listHighscore.size(), 1u) << "the game's score was recorded";
    EXPECT_TRUE(tap(2, 2));
}

}  // namespace

namespace {

// With a score of 0, End game goes straight to a new deal without the game over popup, so nothing
// has to be clicked between the menu and the transition.
TEST_F(WholeGameTest, EndGameWithNoScoreDealsANewGameEvenAfterTurnsWereSaved) {
    services.plain.setInt(PrefKeys::TUT_GAMEPLAY, 1);  // no tutorial dim over the menu button
    ASSERT_TRUE(run({{"cmd", "set_board"}, {"numbers", Json::parse("[[100,110,120,130,140],[150,160,170,180,190],"
                                                                   "[200,210,220,230,240],[250,260,270,280,290],"
                                                                   "[300,310,320,330,340]]")}})
                    .value("ok", false));
    ASSERT_TRUE(tap(0, 0));  // no merge: a life lost, the score still 0
    ASSERT_TRUE(waitIdle());
    // Without a save at this point the checks at the end would prove nothing.
    ASSERT_TRUE(savedGame());
    openMenuAndEndGame();
    finishTransition();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(GameController::instance->resumed);
    EXPECT_EQ(GameController::instance->getLife(), 5);
    EXPECT_FALSE(savedGame());
}

TEST_F(WholeGameTest, EndGameWithAScoreShowsGameOverAndLeavesNoSavedGame) {
    services.plain.setInt(PrefKeys::TUT_GAMEPLAY, 1);  // no tutorial dim over the menu button
    ASSERT_TRUE(setBoard({{5, 7, 6, 7, 5}, {6, 8, 5, 8, 6}, {5, 3, 2, 3, 5}, {6, 5, 6, 5, 6}, {5, 6, 5, 6, 5}}).value("ok", false));
    // Three cells merge into one and leave two to refill; these two numbers are queued for them in
    // place of random ones.
    ASSERT_TRUE(run({{"cmd", "queue_drops"}, {"numbers", {1, 1}}}).value("ok", false));
    engine::world().random() = engine::Random(1);  // no magic blast from this merge
    ASSERT_TRUE(tap(2, 2));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(savedGame());
    openMenuAndEndGame();
    seconds(0.5f);
    EXPECT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupGameOver"});
    EXPECT_FALSE(savedGame());
    EXPECT_EQ(GameProgress::listHighscore.size(), 1u);
}

}  // namespace

namespace {

// The encrypted store, noting at every save whether a saved game was in it and the diamonds.
struct SaveLog : platform::MemoryPrefStore {
    struct Entry {
        bool savedGame;
        int diamonds;
    };
    std::vector<Entry> entries;
    bool save() override {
        // The contents are noted before the save is passed on. The -1 marks a store in which no
        // diamonds were ever written, which sets the saves before the payment apart from those
        // after it.
        entries.push_back({hasKey(PrefKeys::SAVED_GAME), getInt(PrefKeys::DIAMONDS, -1)});
        return MemoryPrefStore::save();
    }
};

// Both ways a game ends with a score: its last life, or End game from the menu.
class GameOverSaves : public WholeGameTest, public testing::WithParamInterface<bool> {};

TEST_P(GameOverSaves, TheRewardIsPaidInTheSaveThatEndsTheSavedGame) {
    const bool fromTheMenu = GetParam();
    services.plain.setInt(PrefKeys::TUT_GAMEPLAY, 1);  // no tutorial dim over the menu button
    SaveLog store;
    // Swapped in after SetUp has run on the usual store, so this one has no diamonds key until the
    // game writes it.
    services.services.encrypted = &store;
    Json board = Json::array();
    for (int r = 0; r < 5; ++r) {
        Json row = Json::array();
        // The top row is 100, 99, 100, 1030, 1040, and the rest goes on to 1240 in tens. Tapping
        // the 99 makes three 100s; later taps on the last cell reach 1245 at most, next to 1230
        // and 1190, and merge nothing.
        for (int c = 0; c < 5; ++c) row.push_back(r == 0 && c < 3 ? (c == 1 ? 99 : 100) : 1000 + 10 * (r * 5 + c));
        board.push_back(row);
    }
    ASSERT_TRUE(run({{"cmd", "set_board"}, {"numbers", board}}).value("ok", false));
    ASSERT_TRUE(run({{"cmd", "queue_drops"}, {"numbers", {5000, 5010}}}).value("ok", false));
    engine::world().random() = engine::Random(1);  // no magic blast from this merge
    ASSERT_TRUE(tap(0, 1));  // three 100s: 3,000 points, 3 diamonds at game over
    ASSERT_TRUE(waitIdle());
    if (fromTheMenu) {
        openMenuAndEndGame();
    } else {
        for (int miss = 0; miss < 5; ++miss) {
            ASSERT_TRUE(tap(4, 4));
            // After the fifth miss the board stays locked behind game over, so there is no Idle to
            // wait for.
            if (miss < 4) {
                ASSERT_TRUE(waitIdle());
            }
        }
    }
    seconds(1.f);
    ASSERT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupGameOver"});
    // Puts the fixture's store back before the local one goes out of scope. It also ends the
    // logging, so the iterators taken below stay valid.
    services.services.encrypted = &services.encrypted;

    // The first entry with a balance is the save that paid. From it onwards no entry may hold a
    // saved game, while at least one before it must.
    auto paid = std::find_if(store.entries.begin(), store.entries.end(), [](const SaveLog::Entry& e) { return e.diamonds >= 0; });
    ASSERT_NE(paid, store.entries.end()) << "the reward was saved";
    EXPECT_GT(std::count_if(store.entries.begin(), paid, [](const SaveLog::Entry& e) { return e.savedGame; }), 0)
        << "the turns before were saved";
    for (auto e = paid; e != store.entries.end(); ++e) EXPECT_FALSE(e->savedGame) << "a paid game is never played on";
}

// Bool() runs the test with false, the last life, and with true, the menu.
INSTANTIATE_TEST_SUITE_P(LastLifeOrMenu, GameOverSaves, testing::Bool());

}  // namespace
