// The board held still by a pause, a game ended after its turn, and hints resting while
// something covers the board.
#include <gtest/gtest.h>

#include "board/BoardFixture.h"

using board::Grid;

namespace {

// A chain: the tap at (0,1) merges three 3s, and what drops in keeps merging for a while.
Grid chainBoard() { return gridOf({{3, 2, 3, 1, 2}, {1, 4, 1, 2, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}}); }
// The tap leaves a 4 at (0,1), above the 4 at (1,1). The gaps are on either side of it in row 0,
// so the first queued 4 lands next to it and makes a third, which keeps the chain going.
const int kChainDrops[] = {4, 3, 3, 2};

// A board where tapping (1,1) would merge three 3s and nothing else can.
Grid hintBoard() {
    // Tapped, the 2 becomes a 3 that touches (1,2), and (2,2) joins through that tile. The other
    // numbers are 100 or more and at least 10 apart.
    Grid g = spacedBoard();
    g[1][1] = 2;
    g[1][2] = 3;
    g[2][2] = 3;
    return g;
}

class BoardPauseTest : public BoardFixture {
protected:
    // Builds a board with the chain set up and taps it; the tap is at now() on return.
    void startChain(uint64_t seed = 1) {
        // Builds a new world each time, so two calls with the same seed play the same turn. The
        // tests rely on this to compare an undisturbed run with a disturbed one.
        build(seed);
        setBoard(chainBoard());
        gc->queueDrops(kChainDrops);
        ASSERT_TRUE(tap(0, 1));
    }
    double turnEndedAt() {
        // build() clears the events, so the last one belongs to the current world; -1 means no
        // turn has ended yet.
        auto e = eventsOf("turnEnded");
        return e.empty() ? -1 : e.back().t;
    }
};

TEST_F(BoardPauseTest, APauseHoldsTheTurnWhereItIsAndItGoesOnAfterwards) {
    startChain();
    const double tapped = now();
    // The first run is the yardstick: its length, score and final board are what the paused run
    // must reproduce.
    ASSERT_TRUE(untilIdle());
    const double plain = turnEndedAt() - tapped;
    const int finalScore = gc->score();
    const Grid finalBoard = gc->numbers();

    const double held = 7.5;
    startChain();
    const double t0 = now();
    advance(0.9);
    gc->pause(this);
    const Grid during = gc->numbers();
    const int score = gc->score();
    const size_t notes = events.size();
    // World time goes on while the board is held; advance() waits on that clock and would
    // otherwise never return. This is why the turn ends exactly the held time later, within a
    // frame and a half.
    advance(held);
    EXPECT_EQ(gc->numbers(), during);
    EXPECT_EQ(gc->score(), score);
    EXPECT_EQ(events.size(), notes) << "no sound, no score, no turn end";
    EXPECT_EQ(gc->cellState, CellState::Move);
    gc->resume(this);
    ASSERT_TRUE(untilIdle());
    EXPECT_NEAR(turnEndedAt() - t0, plain + held, 1.5 / 60) << "the turn picks up where it stopped";
    EXPECT_EQ(gc->score(), finalScore);
    EXPECT_EQ(gc->numbers(), finalBoard);
}

TEST_F(BoardPauseTest, EachHolderResumesForItselfAndTheTimersWaitToo) {
    build();
    int gifts = 0;
    gc->hooks.showFlyingGift = [&] { ++gifts; };
    setBoard(hintBoard());
    // Holders are told apart by address, so two locals with equal values are still two holders.
    const int a = 0, b = 0;
    gc->pause(&a);
    gc->pause(&b);
    gc->resume(&a);
    gc->resume(nullptr);  // holds nothing: ignored
    EXPECT_TRUE(gc->isPaused());
    // Long enough for both the hint and the gift to come due if their timers were running.
    advance(GameController::FLYING_GIFT_INTERVAL + 5);
    EXPECT_EQ(countOf("Hint"), 0u);
    EXPECT_EQ(gifts, 0);
    gc->resume(&b);
    EXPECT_FALSE(gc->isPaused());
    advance(5.1);
    EXPECT_EQ(countOf("Hint"), 1u) << "the hint search had waited";
    advance(GameController::FLYING_GIFT_INTERVAL);
    EXPECT_EQ(gifts, 1);
}

// A board feature's node on another layer waits with the board, whether it was held before
// the pause or came during it.
TEST_F(BoardPauseTest, NodesHeldWithTheBoardWaitWithIt) {
    build();
    auto* before = w->sceneRoot()->add<engine::Node>("Before");
    gc->holdWithBoard(*before);
    int fired = 0;
    // The owner ties the call to the node, so holding the node holds the call. The three seconds
    // of pause would otherwise be enough for both calls to fire.
    w->tweens().delayedCall(1, [&] { ++fired; }).setOwner(before);
    gc->pause(this);
    auto* during = w->sceneRoot()->add<engine::Node>("During");
    gc->holdWithBoard(*during);
    w->tweens().delayedCall(1, [&] { ++fired; }).setOwner(during);
    advance(3);
    EXPECT_EQ(fired, 0);
    gc->resume(this);
    // Both calls still have their whole second to run, since no time counted for them during the
    // pause.
    advance(1.1);
    EXPECT_EQ(fired, 2);
}

TEST_F(BoardPauseTest, EndingDuringATurnLetsItFinishThenStaysLocked) {
    startChain();
    const double tapped = now();
    ASSERT_TRUE(untilIdle());
    const double plain = turnEndedAt() - tapped;
    const int finalScore = gc->score();

    startChain();
    const double t0 = now();
    advance(1.2);
    int ended = 0;
    double endedAt = 0;
    int scoreAtEnd = 0;
    gc->endAfterTurn([&] {
        ++ended;
        endedAt = now();
        scoreAtEnd = gc->score();
    });
    EXPECT_TRUE(gc->isEnding());
    // Runs two seconds past the normal end of the turn, so a second callback or a late unlock
    // would show.
    advance(plain + 2);
    EXPECT_EQ(ended, 1);
    EXPECT_NEAR(endedAt - t0, plain, 1.5 / 60) << "when the turn would have unlocked the board";
    EXPECT_EQ(scoreAtEnd, finalScore) << "the whole turn scored";
    // The end callback takes the place of the usual turn end, and the board stays in Move.
    EXPECT_EQ(countOf("turnEnded"), 0u);
    EXPECT_EQ(gc->cellState, CellState::Move);
    const int before = gc->cellAt(2, 2)->number;
    // The result is ignored because only the tile's number matters here; the 8 s that follow also
    // outlast the 5 s a hint would take.
    tap(2, 2);
    advance(8);
    EXPECT_EQ(gc->cellAt(2, 2)->number, before) << "no tap after the end";
    EXPECT_EQ(countOf("Hint"), 0u);
}

TEST_F(BoardPauseTest, EndingAnIdleBoardEndsAtOnceAndALastLifeLostEndsItItself) {
    build();
    setBoard(spacedBoard());
    int ended = 0;
    gc->endAfterTurn([&] { ++ended; });
    // No frame has run since the call, so on an idle board the callback comes from inside
    // endAfterTurn itself.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(gc->cellState, CellState::Move);

    build();
    setBoard(spacedBoard());
    gc->setLife(1);
    ASSERT_TRUE(tap(0, 0));
    // The tap has already missed with one life left. The board's game over then comes first and
    // this callback is dropped, so the count stays at 1 from the first half.
    gc->endAfterTurn([&] { ++ended; });
    advance(2);
    EXPECT_EQ(countOf("gameOver"), 1u);
    EXPECT_EQ(ended, 1) << "the board's own game over takes over";
}

TEST_F(BoardPauseTest, AGameEndedBeforeItsTutorialLeavesTheTutorialToTheNextGame) {
    // The pause menu opened in the deal's first second holds the tutorial's moment back; the
    // end asked for there comes before it once the board runs again.
    const struct {
        const char* what;
        double at;
        // Null lets the game run on. That row shows the tutorial check does come within 3 s, which
        // gives the zeros in the other rows their meaning.
        void (*end)(GameController&);
    } cases[] = {
        {"left alone", 0, nullptr},
        {"ending during the deal", 0.5, [](GameController& g) { g.endAfterTurn(nullptr); }},
        {"ending an idle board", 1.2, [](GameController& g) { g.endAfterTurn(nullptr); }},
        {"ended outright (a restart)", 1.2, [](GameController&) { GameController::endCurrentGame(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        int asked = 0;
        gc->hooks.checkToShowGameplayTutorial = [&] { ++asked; };
        advance(c.at);
        if (c.end) c.end(*gc);
        advance(3);
        EXPECT_EQ(asked, c.end ? 0 : 1);
    }
}

TEST_F(BoardPauseTest, HintsRestWhileTheBoardIsCovered) {
    build();
    bool covered = true;
    // The hook reads the local by reference, so changing covered below takes effect at the next
    // query.
    gc->hooks.isBoardCovered = [&] { return covered; };
    setBoard(hintBoard());
    // Longer than two of the 5 s waits for a hint, so repeated searches have to hold back, not
    // only the first.
    advance(12);
    EXPECT_EQ(countOf("Hint"), 0u);
    EXPECT_FALSE(gc->cellAt(1, 1)->isShakingOnTip());
    covered = false;
    advance(5.1);
    ASSERT_EQ(countOf("Hint"), 1u) << "the search looks again while the board is uncovered";
    Cell* hinted = gc->cellAt(1, 1);
    EXPECT_TRUE(hinted->isShakingOnTip());
    covered = true;
    advance(3.1);
    EXPECT_EQ(countOf("Hint"), 1u) << "the wiggle does not repeat under a cover";
    EXPECT_FALSE(hinted->isShakingOnTip());
    // The wiggle must leave the icon upright when it is cut off, not tilted at its last angle.
    EXPECT_FLOAT_EQ(hinted->imgIcon->rotation(), 0.f);
}

TEST_F(BoardPauseTest, AMissedTapShakesTheTileWithoutChangingTheTurn) {
    build();
    setBoard(spacedBoard());
    const double t0 = now();
    ASSERT_TRUE(tap(0, 0));
    Cell* c = gc->cellAt(0, 0);
    float widest = 0;
    // Samples the icon's offset at each frame to catch its widest swing, then expects it back at 0
    // once 0.6 s have passed.
    while (now() - t0 < 0.6) {
        step();
        widest = std::max(widest, std::fabs(c->imgIcon->position().x));
    }
    EXPECT_GT(widest, 8.f);
    EXPECT_FALSE(c->isShakingOnMiss());
    EXPECT_FLOAT_EQ(c->imgIcon->position().x, 0.f);
    auto lives = eventsOf("life");
    ASSERT_FALSE(lives.empty());
    EXPECT_EQ(lives.back().value, 4);
    EXPECT_NEAR(lives.back().t - t0, 0.1, 1.5 / 60) << "the life goes as before";
    // The turn ends after 0.1 s while the shake is still playing, so the animation does not keep
    // the board locked. The tolerance is one frame wider than for the life.
    EXPECT_NEAR(turnEndedAt() - t0, 0.1, 2.5 / 60);
}

}  // namespace
