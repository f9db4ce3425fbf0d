// A game played on after a restart: the board saves at every settled turn and booster, and a
// new world on the same stores builds its board from the record.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/PrefKeys.h"
#include "board/BoardFixture.h"
#include "board/BoosterHelper.h"
#include "board/CellRdm.h"
#include "board/SavedGame.h"
#include "support/TestServices.h"

using board::Grid;
using board::SavedGame;

namespace {

// The services outlive build(), so a second build() in a test acts as a restart: a new world and
// controller over the same stored record. A new test gets new services and starts without a
// record.
class ResumeTest : public BoardFixture {
protected:
    testsupport::TestServices services;

    void SetUp() override { BoosterHelper::init(); }

    std::optional<SavedGame> record() { return board::loadSavedGame(services.encrypted); }
    std::string recordText() { return services.encrypted.getString(PrefKeys::SAVED_GAME); }

    // A turn on the hinted tile (any tile when none merges); true when the board settled.
    bool playHintedTurn(int turn) {
        Cell* hint = gc->findTipCell();
        // A fallback move depends on the turn number alone, for example turn 7 taps row 2, column
        // 1, so a replay with the same numbers makes the same moves.
        const board::Place p = hint ? board::Place{hint->row, hint->col} : board::Place{turn % 5, (turn * 3) % 5};
        return tap(p.row, p.col) && untilIdle();
    }
};

TEST_F(ResumeTest, ASettledTurnIsSavedAndATurnInFlightLeavesTheOneBefore) {
    build();
    setBoard(threeTwoThreeBoard());
    EXPECT_FALSE(record()) << "a deal, or a board set by a script, is no settled turn";
    // The merge empties one slot in column 1 and one in column 3, so its refill takes 1, 1 and
    // leaves 2, 9, 9 to be saved.
    gc->queueDrops(std::vector<int>{1, 1, 2, 9, 9});

    ASSERT_TRUE(tap(2, 2));
    advance(0.8);
    ASSERT_EQ(gc->cellState, CellState::Move);
    EXPECT_FALSE(record()) << "nothing is saved while the turn runs";
    ASSERT_TRUE(untilIdle());
    auto first = record();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, gc->savedGame());
    EXPECT_EQ(first->state.score, 90);
    EXPECT_EQ(first->state.swapCount, 1);
    EXPECT_EQ(first->turnEnd, board::TurnEnd::Swap);
    EXPECT_EQ(first->queuedDrops, (std::vector<int>{2, 9, 9})) << "the drops no refill took yet";

    // This tap merges nothing and costs a life, so the two records differ in both taps and lives,
    // and the old one is easy to tell from the new.
    ASSERT_TRUE(tap(0, 0));
    advance(0.05);
    EXPECT_EQ(*record(), *first) << "the record of the last settled turn until this one settles";
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(record()->state.swapCount, 2);
    EXPECT_EQ(record()->state.life, 4);
}

TEST_F(ResumeTest, ABoosterIsSavedWithItsTurnEnd) {
    build();
    gc->connectBoostersAndBlasts();
    setBoard(spacedBoard());
    gc->useBooster(BoosterType::Rearrange);
    gc->onClickIconBoosterConfirm(BoosterType::Rearrange);
    ASSERT_TRUE(untilIdle());
    auto r = record();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->turnEnd, board::TurnEnd::Booster);
    EXPECT_EQ(r->numbers, gc->numbers()) << "the shuffled board";
    EXPECT_EQ(r->state.swapCount, 0) << "a booster is no tap";
}

TEST_F(ResumeTest, ARestartBuildsTheBoardFromTheRecordAndAcceptsTapsOneSecondLater) {
    build(3);
    // Cash tiles of both kinds and a raised multiplier, all of it through a played turn.
    Grid g = threeTwoThreeBoard();
    // The corners lie outside columns 1 to 3, where the merge and the refill happen, so both cash
    // tiles are still in place when the turn is saved.
    g[0][0] = board::CELL_PP_NUMBER;
    g[4][4] = board::CELL_AM_NUMBER;
    setBoard(g);
    gc->state.scoreMultiplier = 3;
    gc->state.swapCountToResetMultiplier = 2;
    gc->queueDrops(std::vector<int>{1, 1, 2});
    ASSERT_TRUE(tap(2, 2));
    ASSERT_TRUE(untilIdle());
    const SavedGame saved = *record();
    ASSERT_EQ(saved.numbers[0][0], board::CELL_PP_NUMBER);
    ASSERT_EQ(saved.numbers[4][4], board::CELL_AM_NUMBER);

    // A board dealt from seed 99, or a random source restarted from it, would show up as a
    // mismatch with the record of the seed 3 game.
    build(99);  // another process, another seed: the record decides
    EXPECT_TRUE(gc->resumed);
    EXPECT_EQ(gc->numbers(), saved.numbers);
    EXPECT_EQ(gc->state, saved.state);
    EXPECT_EQ(gc->savedGame(), saved) << "random source, queued drops and turn end included";
    auto* pp = dynamic_cast<CellRdm*>(gc->cellAt(0, 0));
    auto* am = dynamic_cast<CellRdm*>(gc->cellAt(4, 4));
    ASSERT_TRUE(pp && am);
    EXPECT_TRUE(pp->isPP());
    EXPECT_FALSE(am->isPP());
    EXPECT_EQ(gc->rdmCellCount, 2);
    // The HUD is told the saved values, not those of a new game.
    ASSERT_FALSE(eventsOf("score").empty());
    EXPECT_EQ(eventsOf("score").back().value, saved.state.score);
    EXPECT_EQ(eventsOf("multiplier").back().value, saved.state.scoreMultiplier);
    EXPECT_EQ(eventsOf("life").back().value, saved.state.life);
    EXPECT_EQ(eventsOf("best").back().value, saved.state.bestScore);

    // 0.9 s is inside the lock and 0.9 + 0.15 = 1.05 s is past it: a resumed board keeps the same
    // one-second wait as a dealt one.
    advance(0.9);
    EXPECT_EQ(gc->cellState, CellState::Move);
    advance(0.15);
    EXPECT_EQ(gc->cellState, CellState::Idle);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            Cell* cell = gc->cellAt(r, c);
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(cell->activeSelf());
            EXPECT_EQ(cell->row, r);
            EXPECT_EQ(cell->col, c);
            EXPECT_EQ(cell->position(), Cell::matrixPosition(r, c));
        }
    EXPECT_EQ(gc->cellsCreated(), GameController::CELL_POOL_SIZE) << "ordinary tiles come from the pool";
}

TEST_F(ResumeTest, TheNextTapAfterARestartGivesWhatItWouldHaveWithoutOne) {
    // Guards the test itself: at least one seed has to save a record with drops still queued, or
    // restoring the queue would go untested.
    bool dropsOutlivedARestart = false;
    for (uint64_t seed : {4u, 11u, 23u}) {
        board::clearSavedGame(services.encrypted);  // the last round's game
        build(seed);
        ASSERT_TRUE(untilIdle());
        // Play stops at one life because losing the last one removes the record and leaves the
        // board locked, so there would be nothing to resume.
        for (int turn = 0; turn < 6 && gc->getLife() > 1; ++turn) ASSERT_TRUE(playHintedTurn(turn));
        // A script queued drops that outlive the turn that saves them.
        gc->queueDrops(std::vector<int>{3, 2, 1, 3, 2});
        if (gc->getLife() > 1) {
            ASSERT_TRUE(playHintedTurn(6));
        }
        // The save point. The game first plays on from here without a break, for up to three
        // turns, and the result is kept; later this text is put back and the same turns are
        // replayed after a restart.
        const std::string before = recordText();
        for (int turn = 7; turn < 10 && gc->getLife() > 1; ++turn) ASSERT_TRUE(playHintedTurn(turn));
        const std::string uninterrupted = recordText();
        const SavedGame then = *record(), saved = *board::readSavedGame(before, nullptr);
        // If no refill had drawn since the save, a resumed game with a wrong random source could
        // still pass.
        ASSERT_NE(then.random, saved.random) << "refills after the save drew from the random source";
        ASSERT_TRUE(then.queuedDrops.empty());
        dropsOutlivedARestart |= !saved.queuedDrops.empty();
        const Grid numbersThen = gc->numbers();

        services.encrypted.setString(PrefKeys::SAVED_GAME, before);
        // Another seed, so that equal refills have to come from the restored random source and
        // queue.
        build(seed + 1000);
        ASSERT_TRUE(gc->resumed);
        ASSERT_TRUE(untilIdle());
        for (int turn = 7; turn < 10 && gc->getLife() > 1; ++turn) ASSERT_TRUE(playHintedTurn(turn));
        EXPECT_EQ(gc->numbers(), numbersThen) << "seed " << seed;
        EXPECT_EQ(recordText(), uninterrupted) << "seed " << seed;
    }
    EXPECT_TRUE(dropsOutlivedARestart);
}

TEST_F(ResumeTest, TheFirstTapOfAResumedGameCountsOnFromTheSavedTaps) {
    build();
    setBoard(spacedBoard());
    ASSERT_TRUE(tap(0, 0));
    ASSERT_TRUE(untilIdle());
    ASSERT_EQ(record()->state.swapCount, 1);

    build(2);
    std::vector<int> taps;  // the tap count the free cards are decided on (once per installation)
    // The hook belongs to the controller made by this build, so it is set after build() and before
    // the tap. The saved count of 1 makes this tap number 2.
    gc->hooks.checkToShowFreeCurrencyCard = [&] { taps.push_back(gc->state.swapCount); };
    ASSERT_TRUE(untilIdle());
    ASSERT_TRUE(tap(0, 0));
    EXPECT_EQ(taps, std::vector<int>{2}) << "the second tap of the game, not its first again";
}

TEST_F(ResumeTest, ACashTileMadeAtATurnEndIsSavedAndTappedAfterARestartWithThatTurnsEnd) {
    build();
    setBoard(spacedBoard());
    gc->state.currentReached = 9;  // a turn end after a tap asks for the rating at 9
    // The coin fly-out's part of the end-of-turn pass: a tile becomes a cash tile.
    gc->hooks.metaOnMergeUpEnded = [this] { gc->replaceToRdmCell(*gc->cellAt(2, 2), Vantor::Currency::PayPal); };
    ASSERT_TRUE(tap(0, 0));  // no merge: a life lost, and the turn end is the tap's
    ASSERT_TRUE(untilIdle());
    ASSERT_EQ(record()->numbers[2][2], board::CELL_PP_NUMBER);
    ASSERT_EQ(record()->turnEnd, board::TurnEnd::Swap);

    build(8);
    ASSERT_TRUE(gc->resumed);
    auto* cash = dynamic_cast<CellRdm*>(gc->cellAt(2, 2));
    ASSERT_NE(cash, nullptr);
    EXPECT_TRUE(cash->isPP());
    EXPECT_EQ(gc->rdmCellCount, 1);
    int ratingAsked = 0;
    // The rating needs both the record of 9 and a tap's turn end, and both come from the saved
    // game; nothing since the restart has set them.
    gc->hooks.checkToShowPopupRating = [&](std::function<void()> onDone) {
        ++ratingAsked;
        onDone();
    };
    ASSERT_TRUE(untilIdle());
    ASSERT_TRUE(tap(2, 2));
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(ratingAsked, 1) << "a cash-tile tap ends with the turn end the saved turn left";
    int nines = 0, cashTiles = 0;
    const Grid after = record()->numbers;
    for (const auto& row : after)
        for (int n : row) {
            nines += n == 9;
            cashTiles += board::isCashNumber(n);
        }
    EXPECT_EQ(nines, 1) << "the cash tile and its neighbours became the record number";
    EXPECT_EQ(cashTiles, 0);
    EXPECT_EQ(record()->state.swapCount, 1) << "a cash-tile tap is no tap";
}

TEST_F(ResumeTest, GameOverLeavesNoSavedGame) {
    build();
    setBoard(spacedBoard());
    for (int lives = 4; lives >= 1; --lives) {
        ASSERT_TRUE(tap(0, 0));
        ASSERT_TRUE(untilIdle());
    }
    ASSERT_TRUE(record());
    EXPECT_EQ(record()->state.life, 1);
    // Counted before the last tap, so the comparison shows that the key is removed without a save
    // of its own.
    const int saves = services.encrypted.saves;
    ASSERT_TRUE(tap(0, 0));
    advance(1);
    ASSERT_EQ(countOf("gameOver"), 1u);
    EXPECT_FALSE(services.encrypted.hasKey(PrefKeys::SAVED_GAME));
    EXPECT_EQ(services.encrypted.saves, saves) << "the removal waits for the save that records the score";

    build();
    EXPECT_FALSE(gc->resumed);
    EXPECT_EQ(gc->getLife(), 5);
}

TEST_F(ResumeTest, ARecordThatCannotBeReadGivesANewDealAndGoes) {
    build();
    setBoard(threeTwoThreeBoard());
    ASSERT_TRUE(tap(2, 2));
    ASSERT_TRUE(untilIdle());
    const auto good = nlohmann::json::parse(recordText());
    auto otherVersion = good;
    // Three kinds of unusable record follow: a version one too high, a finished game with no
    // lives, and text that breaks off in the middle.
    otherVersion["version"] = board::SAVED_GAME_VERSION + 1;
    auto finished = good;
    finished["life"] = 0;
    for (const std::string& text : {otherVersion.dump(), finished.dump(), std::string("{\"version\":1,\"numbers\":")}) {
        services.encrypted.setString(PrefKeys::SAVED_GAME, text);
        build();
        EXPECT_FALSE(gc->resumed) << text;
        EXPECT_EQ(gc->state.swapCount, 0);
        EXPECT_EQ(gc->getLife(), 5);
        EXPECT_FALSE(services.encrypted.hasKey(PrefKeys::SAVED_GAME)) << "the new deal replaces it";
    }
}

TEST_F(ResumeTest, WithTheSettingOffEveryStartDealsAndNothingIsSaved) {
    build();
    setBoard(threeTwoThreeBoard());
    ASSERT_TRUE(tap(2, 2));
    ASSERT_TRUE(untilIdle());
    ASSERT_TRUE(record());

    services.services.settings.resumeGame = false;
    // The record from the first game is still stored at this point; with the setting off the build
    // passes over it and removes it.
    build();
    EXPECT_FALSE(gc->resumed);
    EXPECT_FALSE(record()) << "a new deal ends the game that was left";
    ASSERT_TRUE(untilIdle());
    // A settled turn would write a record with the setting on, so the missing key afterwards
    // covers saving as well as loading.
    ASSERT_TRUE(playHintedTurn(0));
    EXPECT_FALSE(services.encrypted.hasKey(PrefKeys::SAVED_GAME));
}

}  // namespace
