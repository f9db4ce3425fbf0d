// Cash tiles on the board: the group a tapped one explodes with, what that tap costs, making
// them, and the board's end-of-turn wait for the metas.
#include "BoardFixture.h"
#include "board/CashRules.h"
#include "board/CellRdm.h"
#include "board/MetaController.h"

using namespace board;

namespace {

// A group entry pairs a cell with its direction from the tapped tile, whose own entry carries 0.
// Cells off the board are left out: the corner {0, 0} has only down and right, and {4, 2} on the
// last row has no down.
TEST(CashTileGroup, TheTileThenEveryNeighbourUpDownLeftRightOneStepAway) {
    EXPECT_EQ(cashTileGroup({0, 0}), (MergeGroup{{{0, 0}, 0}, {{1, 0}, DIR_DOWN}, {{0, 1}, DIR_RIGHT}}));
    EXPECT_EQ(cashTileGroup({4, 2}), (MergeGroup{{{4, 2}, 0}, {{3, 2}, DIR_UP}, {{4, 1}, DIR_LEFT}, {{4, 3}, DIR_RIGHT}}));
    EXPECT_EQ(cashTileGroup({2, 2}),
              (MergeGroup{{{2, 2}, 0}, {{1, 2}, DIR_UP}, {{3, 2}, DIR_DOWN}, {{2, 1}, DIR_LEFT}, {{2, 3}, DIR_RIGHT}}));
}

TEST(CashEvents, FreeCardsOnTheFirstTwoTapsOnceEachAndTheComboDraw) {
    // The first argument is which tap this is. The flag after it holds back the first tap's card,
    // the last flag the second tap's. Tap 3 brings nothing even with both flags clear.
    EXPECT_EQ(freeCardFor(1, false, false), FREE_PP);
    EXPECT_EQ(freeCardFor(2, false, false), FREE_AM);
    EXPECT_EQ(freeCardFor(2, true, false), FREE_AM) << "each card on its own flag";
    EXPECT_FALSE(freeCardFor(1, true, false));
    EXPECT_FALSE(freeCardFor(2, false, true));
    EXPECT_FALSE(freeCardFor(3, false, false));
    EXPECT_EQ(comboCardFor(0), COMBO_PP);
    // The boundary: draws 0 to 64 give COMBO_PP and 65 to 99 COMBO_AM, 65 chances against 35 for
    // an even draw over 0 to 99.
    EXPECT_EQ(comboCardFor(64), COMBO_PP);
    EXPECT_EQ(comboCardFor(65), COMBO_AM);
    EXPECT_EQ(comboCardFor(99), COMBO_AM);
    EXPECT_EQ(levelEventFor(true), LEVEL_PP);
    EXPECT_EQ(levelEventFor(false), LEVEL_AM);
}

class CashTileTest : public BoardFixture {
protected:
    // The hook hangs on gc, so it is set after build(). It logs 1 for a PP tile and 0 otherwise,
    // to be read back with countOf() and eventsOf().
    void buildWithCashHooks() {
        build();
        gc->hooks.onRdmCellLeftBoard = [this](bool pp) { note("cashLeft", pp ? 1 : 0); };
    }
};

TEST_F(CashTileTest, ACornerCashTileExplodesWithItsTwoNeighboursIntoTheRecordNumber) {
    buildWithCashHooks();
    Grid g = spacedBoard();
    g[4][0] = CELL_PP_NUMBER;
    setBoard(g);
    gc->state.currentReached = 12;
    // Taken before the tap, so the checks below measure what the tap changed.
    const int life = gc->getLife(), swaps = gc->state.swapCount, chain = gc->state.chainMergeCount;
    const int score = gc->score();
    advance(0.5);
    ASSERT_TRUE(tap(4, 0));
    EXPECT_EQ(gc->cellState, CellState::Move);
    tap(2, 2);
    EXPECT_EQ(gc->cellAt(2, 2)->number, g[2][2]) << "a tile pressed during the chain is ignored";
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(gc->cellAt(4, 0)->number, 12);
    EXPECT_EQ(gc->currentReached(), 12) << "not a new record";
    EXPECT_EQ(gc->getLife(), life);
    EXPECT_EQ(gc->state.swapCount, swaps);
    EXPECT_EQ(gc->state.chainMergeCount, chain + 1) << "the chain count is not reset, the step counts";
    // Neighbours of 3 and 5 would add (3 + 5) * 10 = 80.
    EXPECT_EQ(gc->score() - score, (g[3][0] + g[4][1]) * 10) << "the cash tile adds nothing";
    EXPECT_EQ(gc->rdmCellCount, 0);
    ASSERT_EQ(countOf("cashLeft"), 1u);
    EXPECT_EQ(eventsOf("cashLeft")[0].value, 1);
    step();
    expectSettledBoard();
}

TEST_F(CashTileTest, AReplacedTileBecomesACashTileAndGoesToThePoolAMomentLater) {
    buildWithCashHooks();
    setBoard(spacedBoard());
    Cell* old = gc->cellAt(1, 3);
    // The new tile takes over the matrix slot and raises the count at once; only the hiding of the
    // old tile is delayed.
    CellRdm* cash = gc->replaceToRdmCell(*old, Vantor::Currency::Amazon);
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(gc->cellAt(1, 3), cash);
    EXPECT_EQ(cash->number, CELL_AM_NUMBER);
    EXPECT_FALSE(cash->isPP());
    EXPECT_EQ(gc->rdmCellCount, 1);
    EXPECT_TRUE(old->activeSelf()) << "the old tile stays under the new one for 0.1 s";
    advance(0.15);
    EXPECT_FALSE(old->activeSelf());
    // Refused even though the currency differs, and the count stays at 1.
    EXPECT_EQ(gc->replaceToRdmCell(*cash, Vantor::Currency::PayPal), nullptr) << "a cash tile stays as it is";
    EXPECT_EQ(gc->rdmCellCount, 1);
    EXPECT_EQ(countOf("cashLeft"), 0u);
    setBoard(spacedBoard());  // the cash tile goes (quietly: a script's reset), a pooled tile takes its place
    step();
    expectSettledBoard();
}

TEST_F(CashTileTest, RandomCellsAreDistinctAndNeverMoreThanTheBoard) {
    build();
    setBoard(spacedBoard());
    auto two = gc->getRandomCell(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(two[0].get(), two[1].get());
    auto all = gc->getRandomCell(40);
    EXPECT_EQ(all.size(), 25u);
    std::vector<Cell*> seen;
    for (auto& r : all) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), r.get()), 0);
        seen.push_back(r.get());
    }
}

// A meta that holds the turn until the test lets it go.
class HoldingMeta : public GameMeta {
public:
    HoldingMeta() : GameMeta("HoldingMeta") {}
    std::function<void()> held;
    int calls = 0;
    void onMergeUpEnded(std::function<void()> cb) override {
        ++calls;
        held = std::move(cb);
    }
};

// Calls back before onMergeUpEnded() returns, so the pass must cope with an answer that arrives
// inside its own call. The counters tell a visited meta from a skipped one.
class CountingMeta : public GameMeta {
public:
    CountingMeta() : GameMeta("CountingMeta") {}
    int inits = 0, calls = 0;
    void init() override { ++inits; }
    void onMergeUpEnded(std::function<void()> cb) override {
        ++calls;
        cb();
        cb();  // a second call must not release anything else
    }
};

TEST_F(CashTileTest, TheTurnEndsOnlyAfterEveryActiveMetaHasCalledBack) {
    build();
    auto* mc = w->sceneRoot()->add<MetaController>();
    mc->gameController = gc->ref<GameController>();
    auto* counting = mc->addGameMeta<CountingMeta>(*mc);
    auto* off = mc->addGameMeta<CountingMeta>(*mc);
    // Switched off before the first step(), after which the active meta has been set up.
    off->setActive(false);
    auto* holding = mc->addGameMeta<HoldingMeta>(*mc);
    // Hands the board's end of turn to the controller, which then asks the metas.
    gc->hooks.metaOnMergeUpEnded = [mc] { mc->onMergeUpEnded(); };
    step();
    EXPECT_EQ(counting->inits, 1);
    EXPECT_EQ(off->inits, 0) << "an inactive meta is not set up";
    setBoard(threeTwoThreeBoard());
    ASSERT_TRUE(tap(2, 2));
    advance(3);
    EXPECT_EQ(counting->calls, 1);
    EXPECT_EQ(off->calls, 0) << "skipped";
    ASSERT_EQ(holding->calls, 1);
    EXPECT_TRUE(gc->isMetaFeaturing);
    EXPECT_EQ(gc->cellState, CellState::Move) << "the board waits for the pass";
    // A copy, run twice: the second call must neither release another wait nor end the turn again,
    // which the single turnEnded event confirms.
    auto release = holding->held;
    release();
    release();
    step();
    step();
    EXPECT_FALSE(gc->isMetaFeaturing);
    EXPECT_EQ(gc->cellState, CellState::Idle);
    EXPECT_EQ(countOf("turnEnded"), 1u);
}

TEST_F(CashTileTest, WithNoActiveMetaThePassSetsAndClearsTheFlagAtOnceAndAMetaThatGoesStopsTheWait) {
    build();
    auto* mc = w->sceneRoot()->add<MetaController>();
    mc->gameController = gc->ref<GameController>();
    // There is nobody to wait for, so the pass opens and closes inside this call and no step() is
    // needed.
    mc->onMergeUpEnded();
    EXPECT_FALSE(gc->isMetaFeaturing);
    EXPECT_FALSE(mc->passRunning());
    auto* holding = mc->addGameMeta<HoldingMeta>(*mc);
    mc->onMergeUpEnded();
    EXPECT_TRUE(gc->isMetaFeaturing);
    // The pointer is not used from here on. The held callback is never run, so the pass has to
    // notice by itself that the meta is gone.
    holding->destroy();
    step();
    step();
    EXPECT_FALSE(gc->isMetaFeaturing) << "a meta gone mid-act cannot call back: the pass goes on";
}

}  // namespace
