/*
 * Plays the board through real taps on a stepped clock and checks the deal, merge timing, scoring,
 * lives, hints, turn end, tile pool and cash tiles. A test usually builds a world, swaps the dealt
 * tiles for a fixed grid, taps, and steps until the board is idle again or a set time has passed.
 * Results come from the controller's state, its grid of numbers and the timestamped events that
 * the fixture records. Hooks are set on the controller after the build, because a new build brings
 * a new controller; the shared defaults have to be in place before it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/EventManager.h"
#include "app/RdmHelper.h"
#include "board/BoardFixture.h"
#include "board/CellRdm.h"
#include "platform/engine/widgets/Button.h"

using board::Grid;

namespace {

// Looks only right and down, so a pair is compared once. The bound tests stand before the reads:
// at c = 4 or r = 4 the && stops before the index leaves the grid.
bool equalNeighbours(const Grid& g) {
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            if ((c < 4 && g[r][c] == g[r][c + 1]) || (r < 4 && g[r][c] == g[r + 1][c])) return true;
    return false;
}

struct ReachedListener : EventListener<NumberReachedEvent> {
    std::vector<int> numbers;
    void OnEvent(NumberReachedEvent e) override { numbers.push_back(e.number); }
};

}  // namespace

class GameControllerTest : public BoardFixture {};

// --- the deal ---------------------------------------------------------------------------

TEST_F(GameControllerTest, AnySeedDealsTwentyFiveTilesOneToFourWithNoEqualNeighbours) {
    for (uint64_t seed : {1u, 2u, 3u, 17u, 99u, 12345u}) {
        build(seed);
        const Grid g = gc->numbers();
        for (const auto& row : g)
            for (int n : row) EXPECT_TRUE(n >= 1 && n <= 4) << "seed " << seed;
        EXPECT_FALSE(equalNeighbours(g)) << "seed " << seed;
        EXPECT_EQ(gc->cellPool.size(), 5u);  // 30 made up front, 25 dealt
        EXPECT_EQ(gc->cellsCreated(), 30);
        EXPECT_EQ(gc->cellState, CellState::Move);
        EXPECT_EQ(gc->getLife(), 5);
        EXPECT_EQ(gc->state.currentReached, 4);
        EXPECT_EQ(gc->state.currentSpawnRange, 4);
    }
}

TEST_F(GameControllerTest, TapsBeforeOneSecondAreIgnored) {
    build();
    advance(0.85);  // row 0 has popped in and can be hit, but the board is still locked
    const int before = gc->cellAt(0, 0)->number;
    // tap() returns true when a tile took the press, even if the controller then ignores it, so
    // the unchanged number and the zero swap count are what prove the lock.
    ASSERT_TRUE(tap(0, 0));
    advance(0.05);
    EXPECT_EQ(gc->cellAt(0, 0)->number, before);
    EXPECT_EQ(gc->state.swapCount, 0);
    EXPECT_EQ(countOf("ButtonClick"), 0u);

    advance(0.15);  // past 1 s
    EXPECT_EQ(gc->cellState, CellState::Idle);
    ASSERT_TRUE(tap(0, 0));
    EXPECT_EQ(gc->cellAt(0, 0)->number, before + 1);
    EXPECT_EQ(gc->state.swapCount, 1);
    EXPECT_EQ(gc->cellState, CellState::Move);
}

TEST_F(GameControllerTest, TilesAreHitTestedAndACoveringNodeTakesThePress) {
    build();
    advance(1.3);
    Cell* c = gc->cellAt(3, 2);
    EXPECT_EQ(engine::hitTest(w->root(), c->worldPosition()), c);
    auto* cover = w->sceneRoot()->add<engine::Button>("Cover", engine::Vec2{1080, 1920});
    cover->setPosition({540, 960});
    EXPECT_FALSE(tap(3, 2));
    cover->destroy();
    step();
    EXPECT_TRUE(tap(3, 2));
}

// --- a turn -----------------------------------------------------------------------------

TEST_F(GameControllerTest, TapBetweenTwoThreesMakesAFourScoresNinetyAndDropsLowTiles) {
    dt = 1.f / 240.f;
    build();
    setBoard(threeTwoThreeBoard());
    const double t0 = now();
    ASSERT_TRUE(tap(2, 2));
    ASSERT_TRUE(untilIdle());

    const Grid g = gc->numbers();
    EXPECT_EQ(g[2][2], 4);
    // Three tiles of 3 at multiplier 1: 3 x 3 x 1 x 10 = 90. The tap turned the middle 2 into a 3,
    // and the merged 4 equals the starting record, so no record is broken.
    EXPECT_EQ(gc->state.score, 90);
    EXPECT_EQ(gc->state.scoreMultiplier, 1);
    EXPECT_EQ(gc->getLife(), 5);
    EXPECT_EQ(g[1][1], 7);  // the columns closed up
    EXPECT_EQ(g[2][3], 8);
    // Columns 1 and 3 each lost a tile in row 2, so what stood above moved down one and a drop
    // filled row 0. With the record still at 4 a drop may be 1 to 3.
    for (int col : {1, 3}) EXPECT_TRUE(g[0][col] >= 1 && g[0][col] <= gc->state.currentReached - 1) << g[0][col];
    EXPECT_EQ(eventsOf("score").back().value, 90);
    EXPECT_EQ(countOf("comment"), 0u);

    // The step's choreography at dm 1: merge sounds at 0.4 and 0.48 after the search (0.1 after
    // the tap), the refill at 0.83 and the next search at 1.455, which ends the turn.
    const double tol = 0.02;
    auto merges = eventsOf("Merge");
    ASSERT_EQ(merges.size(), 2u);
    EXPECT_NEAR(merges[0].t - t0, 0.5, tol);
    EXPECT_NEAR(merges[1].t - t0, 0.58, tol);
    EXPECT_NEAR(eventsOf("TileDrop").at(0).t - t0, 0.93, tol);
    EXPECT_NEAR(eventsOf("turnEnded").at(0).t - t0, 1.555, tol);
    expectSettledBoard();
}

TEST_F(GameControllerTest, NewTileArrivesAtTheOriginBeforeTheRefill) {
    dt = 1.f / 240.f;
    build();
    setBoard(threeTwoThreeBoard());
    const double t0 = now();
    ASSERT_TRUE(tap(2, 2));
    Cell* tapped = gc->cellAt(2, 2);
    double arrived = -1;
    while (now() - t0 < 1.0) {
        step();
        Cell* c = gc->cellAt(2, 2);
        // The tapped tile keeps its slot until the merged one replaces it. Comparing pointers
        // catches the first change, so a slot that was emptied early, at 0.1 s for instance, would
        // fail the time check below.
        if (arrived < 0 && c != tapped) arrived = now() - t0;
        if (now() - t0 > 0.15 && now() - t0 < 0.9) {
            EXPECT_EQ(gc->cellAt(2, 1), nullptr) << "members leave the board at once";
        }
    }
    EXPECT_NEAR(arrived, 0.1 + 0.73, 0.02);
    EXPECT_EQ(gc->cellAt(2, 2)->number, 4);
}

TEST_F(GameControllerTest, ChainRaisesMultiplierSpeedsUpFromTheSixthStepAndRestsAfterTheTurn) {
    // Speeding up by 0.03 shortens a 1.535 s step by only 0.046 s. At 1/600 s a frame the
    // allowance of two frames is about 0.0033 s, small enough to tell the two apart.
    dt = 1.f / 600.f;
    build();
    // Column 0 climbs: every refill drops two tiles of the number just made, seven steps in all.
    setBoard(gridOf({{5, 1, 2, 1, 2}, {5, 2, 3, 2, 3}, {4, 1, 2, 1, 2}, {1, 2, 3, 2, 3}, {2, 3, 1, 3, 1}}));
    // Refills take these two at a time. The tap makes 5, 5, 5 in column 0, which merge into a 6 in
    // row 2; 6, 6 fall on it and make a 7, and so on until 11, 11 make the 12. The last pair, 3
    // and 4, matches nothing and ends the chain.
    const int drops[] = {6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 3, 4};
    gc->queueDrops(drops);
    std::vector<float> dms;
    std::vector<int> multipliers;
    std::vector<double> stepTimes;
    gc->hooks.onScoreChanged = [&](int) {
        dms.push_back(gc->durationMultiply());
        multipliers.push_back(gc->state.scoreMultiplier);
        stepTimes.push_back(now());
    };
    ASSERT_TRUE(tap(2, 0));
    ASSERT_TRUE(untilIdle());

    EXPECT_EQ(multipliers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(dms.size(), 7u);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(dms[i], 1.f);
    EXPECT_NEAR(dms[5], 0.97f, 1e-5);
    EXPECT_NEAR(dms[6], 0.94f, 1e-5);
    // Every step here has L = 2: 0.81 dm to the new tile, 0.1 dm to the refill, 0.625 dm to the
    // next search. The sixth step is scheduled at 0.97.
    // Two nested timers per step, each at most a frame late.
    EXPECT_NEAR(stepTimes[5] - stepTimes[4], 1.535, 2.0 * dt);
    // The factor sampled at the sixth step shortens the wait after it: 1.535 x 0.97 = 1.489 s to
    // the seventh, while the fifth step's wait still ran at 1.
    EXPECT_NEAR(stepTimes[6] - stepTimes[5], 1.535 * 0.97, 2.0 * dt);

    // 150 + 360 + 630 + 960 + 1350 + 1800 + 2310 = 7560; step 1 merges 5s at multiplier 1, step 7
    // merges 11s at 7.
    EXPECT_EQ(gc->state.score, 7560);  // sum over steps s of 3 x (4 + s) x s x 10
    EXPECT_EQ(gc->cellAt(2, 0)->number, 12);
    EXPECT_EQ(gc->state.currentReached, 12);
    EXPECT_EQ(gc->state.currentSpawnRange, 5);
    EXPECT_FLOAT_EQ(gc->durationMultiply(), 1.f);
    EXPECT_EQ(gc->state.mergeStreak, 0);
    EXPECT_EQ(gc->state.scoreMultiplier, 7);  // survives this turn and the next
    // The chain broke the record seven times, from 6 to 12, but lives do not go above the 5 the
    // game started with.
    EXPECT_EQ(gc->getLife(), 5);
    auto praise = eventsOf("Feedback");
    ASSERT_EQ(praise.size(), 2u);  // steps 3 and 6
    EXPECT_EQ(praise[0].value, 0);
    EXPECT_EQ(praise[1].value, 1);
    auto comments = eventsOf("comment");
    ASSERT_EQ(comments.size(), 1u);  // reaching 10 widened the range
    EXPECT_EQ(comments[0].value, static_cast<int>(board::BoardComment::Kind::NumberAndDifficultyUp));
    expectSettledBoard();

    // The next turn merges once without a bonus: scored at 7, then the multiplier is back to 1.
    setBoard(threeTwoThreeBoard());
    const int safe[] = {1, 2};
    gc->queueDrops(safe);
    const int before = gc->state.score;
    ASSERT_TRUE(tap(2, 2));
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(gc->state.score - before, 9 * 7 * 10);
    EXPECT_EQ(gc->state.scoreMultiplier, 1);
    EXPECT_EQ(eventsOf("multiplier").back().value, 1);
}

TEST_F(GameControllerTest, NoGroupCostsALifeAndTheLastLifeEndsTheGameLocked) {
    build();
    setBoard(spacedBoard());
    for (int expected = 4; expected >= 1; --expected) {
        ASSERT_TRUE(tap(0, 0));
        ASSERT_TRUE(untilIdle());
        EXPECT_EQ(gc->getLife(), expected);
    }
    EXPECT_EQ(countOf("gameOver"), 0u);
    ASSERT_TRUE(tap(0, 0));
    // After the last life the board stays in Move, so waiting for Idle would not end the turn
    // here; a fixed time is used instead.
    advance(5);
    EXPECT_EQ(gc->getLife(), 0);
    EXPECT_EQ(countOf("gameOver"), 1u);
    EXPECT_EQ(gc->cellState, CellState::Move);
    EXPECT_EQ(eventsOf("life").back().value, 0);
    const int swaps = gc->state.swapCount;
    EXPECT_TRUE(tap(1, 1));
    advance(1);
    EXPECT_EQ(gc->state.swapCount, swaps);
    EXPECT_EQ(countOf("gameOver"), 1u);
}

TEST_F(GameControllerTest, ANewRecordGivesALifeBackAndIsAnnounced) {
    ReachedListener listener;
    EventManager::AddListener<NumberReachedEvent>(&listener);
    build();
    setBoard(spacedBoard());
    ASSERT_TRUE(tap(0, 0));  // a life lost
    ASSERT_TRUE(untilIdle());
    ASSERT_EQ(gc->getLife(), 4);
    Grid g = threeTwoThreeBoard();
    // The tap raises the middle to 4 and the three 4s make a 5, above the starting record of 4.
    // The life lost before leaves room for the gain: 4 + 1 = 5.
    g[2][1] = g[2][3] = 4;
    g[2][2] = 3;  // the merge makes a 5: a new record
    setBoard(g);
    ASSERT_TRUE(tap(2, 2));
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(gc->state.currentReached, 5);
    EXPECT_EQ(gc->getLife(), 5);
    EXPECT_EQ(listener.numbers, (std::vector<int>{5}));
    EventManager::RemoveListener<NumberReachedEvent>(&listener);
}

// --- turn end ---------------------------------------------------------------------------

TEST_F(GameControllerTest, SettlingWaitsForTheMetaFeaturesBeforeUnlocking) {
    build();
    setBoard(threeTwoThreeBoard());
    int passes = 0;
    // The hook stands in for a feature that opens during the turn end's pass, so the unlock is
    // held a second time. The first hold, set before the tap, delays the whole turn end; this one
    // delays only the return to Idle.
    gc->hooks.metaOnMergeUpEnded = [&] {
        ++passes;
        gc->setIsMetaFeaturing(true);
    };
    gc->setIsMetaFeaturingAsync(true);  // a meta popup is open
    ASSERT_TRUE(tap(2, 2));
    advance(3);
    EXPECT_EQ(passes, 0);  // the turn end waits behind the popup
    EXPECT_EQ(gc->state.mergeStreak, 1);
    gc->setIsMetaFeaturingAsync(false);
    advance(0.1);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(gc->state.mergeStreak, 0);  // the turn's bookkeeping ran
    EXPECT_EQ(gc->cellState, CellState::Move);
    advance(2);
    EXPECT_EQ(gc->cellState, CellState::Move);
    gc->setIsMetaFeaturing(false);
    step();
    EXPECT_EQ(gc->cellState, CellState::Idle);
    EXPECT_EQ(countOf("turnEnded"), 1u);
}

TEST_F(GameControllerTest, WholeBoardSearchWithNoTurnEndLeftStillUnlocks) {
    build();
    ASSERT_TRUE(untilIdle());
    // onMergeUpEnded is an empty callback here. The whole-board search has to cope with that and
    // still return the board to Idle, or it would stay locked.
    ASSERT_FALSE(gc->onMergeUpEnded);  // no turn has run yet
    gc->cellState = CellState::Move;
    gc->checkToMergeUpWholeBoard();
    advance(0.1);
    EXPECT_EQ(gc->cellState, CellState::Idle);
}

TEST_F(GameControllerTest, CardRewardsAndRatingAreAskedAtTheTurnEnd) {
    build();
    Grid g = threeTwoThreeBoard();
    g[1][2] = 3;  // a T of four 3s: the merge reward flag
    setBoard(g);
    std::vector<std::string> asked;
    gc->hooks.checkToShowComboCardReward = [&] { asked.push_back("combo"); };
    gc->hooks.checkToShowMergeCardReward = [&] {
        asked.push_back(gc->state.willShowMergeCardReward ? "merge" : "merge-unflagged");
    };
    gc->hooks.checkToShowPopupRating = [&](std::function<void()> done) {
        asked.push_back("rating");
        done();
    };
    ASSERT_TRUE(tap(2, 2));
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(asked, (std::vector<std::string>{"combo", "merge"}));  // rating only at a record of 9
}

// --- hints ------------------------------------------------------------------------------

TEST_F(GameControllerTest, HintWigglesAfterFiveSecondsThenEveryThreeAndATapCancelsIt) {
    build();
    Grid g = spacedBoard();
    g[1][1] = 2;
    g[1][2] = 3;
    g[2][2] = 3;  // tapping (1,1) would merge three 3s
    setBoard(g);
    const double t0 = now();
    // Hints fall at 5, 8 and 11 s; stopping at 11.5 s leaves the third wiggle still running for
    // the checks that follow.
    advance(11.5);
    auto hints = eventsOf("Hint");
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_NEAR(hints[0].t - t0, 5.0, 0.05);
    EXPECT_NEAR(hints[1].t - hints[0].t, 3.0, 0.05);
    EXPECT_NEAR(hints[2].t - hints[1].t, 3.0, 0.05);
    Cell* hinted = gc->cellAt(1, 1);
    EXPECT_TRUE(hinted->isShakingOnTip());
    bool turned = false;
    for (int i = 0; i < 30; ++i) {
        step();
        turned = turned || std::fabs(hinted->imgIcon->rotation()) > 1.f;
    }
    EXPECT_TRUE(turned);

    ASSERT_TRUE(tap(4, 4));  // no merge, a life lost; the hint stops at once
    EXPECT_FALSE(hinted->isShakingOnTip());
    EXPECT_FLOAT_EQ(hinted->imgIcon->rotation(), 0.f);
    ASSERT_TRUE(untilIdle());
    const double ended = eventsOf("turnEnded").back().t;
    // The five seconds count from the turn end, not from the last hint: nothing at 4.5 s, one more
    // by 5.5 s.
    advance(4.5);
    EXPECT_EQ(eventsOf("Hint").size(), 3u);
    advance(1);
    ASSERT_EQ(eventsOf("Hint").size(), 4u);
    EXPECT_NEAR(eventsOf("Hint").back().t - ended, 5.0, 0.05);
}

TEST_F(GameControllerTest, NoHintWhenNoTapCanMerge) {
    build();
    setBoard(spacedBoard());
    advance(12);
    EXPECT_EQ(countOf("Hint"), 0u);
}

// --- pools and the rules agree --------------------------------------------------------------

TEST_F(GameControllerTest, WholeGamesFollowTheRulesAndMakeNoNewTiles) {
    for (uint64_t seed : {5u, 8u}) {
        build(seed);
        ASSERT_TRUE(untilIdle());
        int turns = 0;
        while (gc->getLife() > 0 && turns < 60) {
            // Predict the turn by the rules alone, on copies of everything it draws from.
            Cell* hint = gc->findTipCell();
            const board::Place p = hint ? board::Place{hint->row, hint->col} : board::Place{turns % 5, (turns * 2) % 5};
            Grid g = gc->numbers();
            board::BoardState s = gc->state;
            // The copy draws the same values without moving the world's own source on. playTurn
            // writes its result into s and g, and the controller must make its draws in the same
            // order as the rules do, or the grids part at a refill.
            engine::Random rng = w->random();
            std::deque<int> none;
            const board::TurnResult predicted = board::playTurn(s, g, p, rng, none);

            ASSERT_TRUE(tap(p.row, p.col));
            if (predicted.gameOver) {
                advance(3);
                EXPECT_EQ(countOf("gameOver"), 1u);
                break;
            }
            ASSERT_TRUE(untilIdle()) << "turn " << turns;
            ++turns;
            ASSERT_EQ(gc->numbers(), g) << "seed " << seed << " turn " << turns;
            ASSERT_EQ(gc->state.score, s.score);
            ASSERT_EQ(gc->state.scoreMultiplier, s.scoreMultiplier);
            ASSERT_EQ(gc->state.life, s.life);
            ASSERT_EQ(gc->state.currentReached, s.currentReached);
            ASSERT_EQ(gc->state.currentSpawnRange, s.currentSpawnRange);
            expectSettledBoard();
        }
        EXPECT_GT(turns, 5);
        EXPECT_EQ(gc->cellsCreated(), GameController::CELL_POOL_SIZE);
    }
}

TEST_F(GameControllerTest, ReloadingTheSceneMidChainStartsAFreshBoard) {
    w = std::make_unique<engine::World>();
    w->scenes().registerScene("Game", [](engine::Node& root) { buildGameScene(root); });
    ASSERT_TRUE(w->loadSceneNow("Game"));
    gc = GameController::instance;
    recordHooks();
    step();
    setBoard(threeTwoThreeBoard());
    ASSERT_TRUE(tap(2, 2));
    // 0.6 s is past both merge sounds and before the refill at 0.93 s, so the old board still has
    // work pending when it goes.
    advance(0.6);  // tiles are bursting and fading
    engine::Ref<GameController> old = gc->ref<GameController>();
    ASSERT_TRUE(w->scenes().loadScene("Game"));
    step();
    EXPECT_FALSE(old);
    // The old pointer is no longer usable after the reload. The three seconds that follow exceed
    // the rest of the old turn, so a leftover callback would have time to show up in the score or
    // the tiles.
    gc = GameController::instance;
    ASSERT_NE(gc, nullptr);
    advance(3);
    EXPECT_EQ(gc->cellState, CellState::Idle);
    EXPECT_EQ(gc->state.score, 0);
    expectSettledBoard();
}

// --- gate and cash tiles ----------------------------------------------------------------------

TEST_F(GameControllerTest, TheRewardGateIsReappliedOnEveryStatusChange) {
    build();
    std::vector<bool> applied;
    gc->hooks.setupForRdm = [&](bool on) { applied.push_back(on); };
    // The flag is static and shared with other tests, so its value is put back at the end. The
    // event carries no value: the controller has to read the flag when it arrives.
    const bool saved = RdmHelper::isRdmEnabled;
    RdmHelper::isRdmEnabled = true;
    EventManager::TriggerEvent(RdmStatusChangedEvent{});
    EXPECT_TRUE(gc->isRdmEnabled);
    RdmHelper::isRdmEnabled = false;
    EventManager::TriggerEvent(RdmStatusChangedEvent{});
    EXPECT_FALSE(gc->isRdmEnabled);
    EXPECT_EQ(applied, (std::vector<bool>{true, false}));
    RdmHelper::isRdmEnabled = saved;
}

TEST_F(GameControllerTest, ACashTileIsCountedAndItsTapCostsNoLifeAndNoTapCount) {
    build();
    Grid g = spacedBoard();
    g[0][0] = GameController::CELL_PP_NUMBER;
    g[4][4] = GameController::CELL_AM_NUMBER;
    setBoard(g);
    EXPECT_EQ(gc->rdmCellCount, 2);
    ASSERT_TRUE(gc->cellAt(0, 0)->isRdm());
    EXPECT_TRUE(static_cast<CellRdm*>(gc->cellAt(0, 0))->isPP());
    EXPECT_FALSE(static_cast<CellRdm*>(gc->cellAt(4, 4))->isPP());
    advance(0.5);  // the tiles were placed without an entrance
    ASSERT_TRUE(tap(0, 0));
    EXPECT_EQ(gc->cellState, CellState::Move);
    ASSERT_TRUE(untilIdle());
    EXPECT_FALSE(gc->cellAt(0, 0)->isRdm());
    EXPECT_EQ(gc->rdmCellCount, 1);
    EXPECT_EQ(gc->getLife(), 5);
    EXPECT_EQ(gc->state.swapCount, 0);
    // Back to ordinary tiles: the cash tiles go, pooled tiles take their places.
    setBoard(spacedBoard());
    EXPECT_EQ(gc->rdmCellCount, 0);
    step();
    expectSettledBoard();
}

TEST_F(GameControllerTest, HooksStartFromTheDefaults) {
    int started = 0;
    BoardHooks::defaults().onBoardStarted = [&] { ++started; };
    build();
    // The defaults are shared and the lambda holds a reference to a local, so they are reset right
    // after the build. The controller's hook is still set afterwards, which shows that it holds
    // its own copy.
    BoardHooks::defaults() = BoardHooks{};
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(static_cast<bool>(gc->hooks.onBoardStarted));
}
