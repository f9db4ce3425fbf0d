// Boosters and blasts on a board of its own world, with the booster hooks recorded.
#include <gtest/gtest.h>

#include <string_view>

#include "app/CollectionX.h"
#include "app/EventManager.h"
#include "app/GameSetting.h"
#include "app/PrefKeys.h"
#include "board/BlastRules.h"
#include "board/BoardFixture.h"
#include "board/BoosterHelper.h"
#include "board/HammerBlast.h"
#include "board/MagicBlast.h"
#include "board/RainbowBlast.h"
#include "support/TestServices.h"

using board::Grid;

namespace {

// The names go into the event log, where tests look them up by text. Two differ from their
// enumerators: Rearrange is logged as RearrangeSound and RainbowBlast as RainbowBlastSound. A
// lookup under the enumerator's name would find nothing, so a check for zero events would pass for
// the wrong reason.
const char* boosterSoundName(BoosterSound s) {
    switch (s) {
        case BoosterSound::Upgrade: return "Upgrade";
        case BoosterSound::Rearrange: return "RearrangeSound";
        case BoosterSound::HammerOpening: return "HammerOpening";
        case BoosterSound::RainbowOpening: return "RainbowOpening";
        case BoosterSound::RainbowBlast: return "RainbowBlastSound";
        case BoosterSound::WinCash: return "WinCash";
        case BoosterSound::MagicBlastFly: return "MagicBlastFly";
        case BoosterSound::MagicBlastImpact: return "MagicBlastImpact";
        case BoosterSound::FallOut: return "FallOut";
        case BoosterSound::FeedbackUnbelieve: return "FeedbackUnbelieve";
    }
    return "?";
}

// A generator whose next range(0, 10) draws are `draws`: the board's rolls are injected by
// putting it in place of the world's.
engine::Random drawing(std::initializer_list<int> draws) {
    // Tries seeds in turn until one opens with the wanted draws. Each further draw makes a match
    // about ten times rarer, so the list must stay short; the tests ask for one or two.
    for (uint64_t seed = 1; seed < 2000000; ++seed) {
        engine::Random probe(seed);
        bool match = true;
        for (int d : draws)
            if (probe.range(0, 10) != d) {
                match = false;
                break;
            }
        // The probe has already spent the matched draws, so a new generator with the same seed is
        // returned and the caller gets them first.
        if (match) return engine::Random(seed);
    }
    // This marks the test as failed without stopping it, so the function still has to return a
    // usable generator.
    ADD_FAILURE() << "no generator draws that sequence";
    return engine::Random(1);
}

// Lays the members out row by row, so the sixth member of a group sits at (1, 0). The paths are
// placeholders, not real routes; the tests vary only the size.
board::MergeGroup groupOfSize(int n) {
    board::MergeGroup g;
    for (int i = 0; i < n; ++i) g.push_back({{i / 5, i % 5}, i == 0 ? 0 : 2});
    return g;
}

// Subscribes on construction and keeps the types in order of arrival, so a test can check which
// changes were announced and also that no others were.
struct BoosterChanges : EventListener<BoosterChangedEvent> {
    std::vector<BoosterType> types;
    BoosterChanges() { EventManager::AddListener<BoosterChangedEvent>(this); }
    void OnEvent(BoosterChangedEvent e) override { types.push_back(e.boosterType); }
};

// Negative numbers count as 0, so they cannot lower the score a test expects for a whole board.
int sumOf(const Grid& g) {
    int s = 0;
    for (const auto& row : g)
        for (int n : row) s += std::max(n, 0);
    return s;
}

}  // namespace

// The tests start an action on gc, let time pass with untilIdle, advance or step, then check the
// state, the grid and the log of recorded hooks. services and changes are built before SetUp runs,
// so the helper's counts are loaded from the test stores. gc may be used only after buildBoard.
class BoosterTest : public BoardFixture {
protected:
    testsupport::TestServices services;
    BoosterChanges changes;

    void SetUp() override {
        // The flag is static and one test below turns it off, so it is set again before each test.
        GameSetting::isVibrationEnabled = true;
        BoosterHelper::init();
    }

    platform::headless::NullHaptics& haptics() {
        // The cast holds only while the test backend supplies the headless haptics; it gives
        // access to their call counter.
        return *static_cast<platform::headless::NullHaptics*>(services.backend.haptics());
    }

    // build comes first because the lines after it use gc. The hooks write to the log instead of
    // showing anything, and the panel events carry the booster type as their value.
    void buildBoard(uint64_t seed = 1) {
        build(seed);
        gc->connectBoostersAndBlasts();
        gc->hooks.playBoosterSound = [this](BoosterSound s) { note(boosterSoundName(s), 0); };
        gc->hooks.showBlastDim = [this] { note("dimOn", 0); };
        gc->hooks.hideBlastDim = [this] { note("dimOff", 0); };
        gc->hooks.showBoosterConfirmUI = [this](BoosterType t) { note("panelOn", static_cast<int>(t)); };
        gc->hooks.hideBoosterConfirmUI = [this](BoosterType t) { note("panelOff", static_cast<int>(t)); };
        // Progress on other tasks is dropped, so the log counts rainbow blasts alone.
        gc->hooks.increaseTaskProgress = [this](std::string_view task, int n) {
            if (task == "RainbowBlast") note("rainbowMission", n);
        };
    }

    // 25 refill numbers far apart, so nothing merges after a refill.
    std::vector<int> queueSpacedDrops() {
        // Gives 500, 510 and so on up to 740. No two are equal, and neither a tap's rise of 1 nor
        // NumberUp's rise of 2 can make a match. The list is returned so that a test can work out
        // the refilled board.
        std::vector<int> drops;
        for (int i = 0; i < 25; ++i) drops.push_back(500 + 10 * i);
        gc->queueDrops(drops);
        return drops;
    }
    // The board a whole refill of those drops makes: columns 4 to 0, each from the bottom up.
    static Grid refilledWith(const std::vector<int>& drops) {
        Grid g{};
        // Turns the refill order into places: drops[0], 500, is at (4, 4), drops[4], 540, at (0,
        // 4), drops[5], 550, at (4, 3) and drops[24], 740, at (0, 0). This holds only when the
        // whole board was emptied, since a smaller refill uses fewer numbers per column.
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 5; ++r) g[r][c] = drops[static_cast<size_t>((4 - c) * 5 + (4 - r))];
        return g;
    }

    template <class T>
    int blastsOnLayer() {
        // A destroyed blast may still be a child of the container, so it has to be left out of the
        // count.
        int n = 0;
        for (size_t i = 0; i < gc->blastContainer->childCount(); ++i)
            if (auto* b = dynamic_cast<T*>(gc->blastContainer->child(i)); b && !b->isDestroyed()) ++n;
        return n;
    }

    // What the whole-board search does when a chain ends with blasts waiting.
    void endChainAsAfterABooster() {
        // The board is put in Move as it would be during a turn. The callback must be set before
        // the search, because the chain can end inside that call: tests check right after this
        // helper that the waiting blasts were taken.
        gc->cellState = CellState::Move;
        gc->onMergeUpEnded = [this] { gc->mergeUpEndedCallbackOnBooster(); };
        gc->checkToMergeUpWholeBoard();
    }

    // Gives the time from t0 to the first event of that name. The small slack keeps an event
    // logged at t0 itself. Without a match the result is -1, which fails the timing checks here
    // because they expect 0 or later.
    double firstAfter(const std::string& what, double t0) const {
        for (const auto& e : events)
            if (e.what == what && e.t >= t0 - 1e-9) return e.t - t0;
        return -1;
    }
};

// --- inventory --------------------------------------------------------------------------

TEST_F(BoosterTest, NewInstallationOwnsOneOfEachAndStoresThemEncrypted) {
    for (BoosterType t : {BoosterType::NumberUp, BoosterType::Rearrange, BoosterType::Hammer}) {
        EXPECT_EQ(BoosterHelper::getCount(t), 1) << enumName(t);
        // The default of -1 tells a missing key from a stored 0.
        EXPECT_EQ(services.encrypted.getInt(PrefKeys::boosterKey(t), -1), 1) << enumName(t);
        EXPECT_FALSE(services.plain.hasKey(PrefKeys::boosterKey(t)));
    }
    // The three starting counts are written with a single save.
    EXPECT_EQ(services.encrypted.saves, 1);
    EXPECT_EQ(BoosterHelper::getCount(BoosterType::None), 0);
}

TEST_F(BoosterTest, EveryChangeIsStoredSavedAndAnnouncedAndAStoredCountWinsAtStart) {
    // The start has already saved once, so the count is compared with this value and not with 0.
    const int saves = services.encrypted.saves;
    BoosterHelper::update(BoosterType::Hammer, 2);
    EXPECT_EQ(BoosterHelper::getCount(BoosterType::Hammer), 3);
    EXPECT_EQ(services.encrypted.getInt("booster_Hammer"), 3);
    EXPECT_EQ(services.encrypted.saves, saves + 1);
    BoosterHelper::addOne(BoosterType::Rearrange);
    EXPECT_TRUE(BoosterHelper::useOne(BoosterType::NumberUp));
    EXPECT_FALSE(BoosterHelper::useOne(BoosterType::NumberUp));  // none left: nothing changes
    EXPECT_EQ(services.encrypted.getInt("booster_NumberUp"), 0);
    BoosterHelper::update(BoosterType::None, 5);
    // Five calls were made but three are announced. The second useOne had nothing to spend and the
    // update of None has no booster to change.
    EXPECT_EQ(changes.types, (std::vector<BoosterType>{BoosterType::Hammer, BoosterType::Rearrange, BoosterType::NumberUp}));

    // Writes to the store directly, as a later start would find it. init must take this 7 over the
    // 2 held in memory, and must keep the stored 0 of NumberUp instead of giving out a new one.
    services.encrypted.setInt("booster_Rearrange", 7);
    BoosterHelper::init();
    EXPECT_EQ(BoosterHelper::getCount(BoosterType::Rearrange), 7);
    EXPECT_EQ(BoosterHelper::getCount(BoosterType::NumberUp), 0);
}

TEST_F(BoosterTest, PricesOfTheShop) {
    EXPECT_EQ(BoosterHelper::getInfo(BoosterType::NumberUp).price, 100);
    EXPECT_EQ(BoosterHelper::getInfo(BoosterType::Rearrange).price, 100);
    EXPECT_EQ(BoosterHelper::getInfo(BoosterType::Hammer).price, 150);
    EXPECT_EQ(BoosterHelper::getInfo(BoosterType::Hammer).type, BoosterType::Hammer);
    // None is accepted as an argument and has a price of 0.
    EXPECT_EQ(BoosterHelper::getInfo(BoosterType::None).price, 0);
}

// --- NumberUp ---------------------------------------------------------------------------

TEST_F(BoosterTest, NumberUpOnASevenWithRecordEightMakesANineGivesALifeBackAndCostsNoLife) {
    // The booster raises the 7 by two, past the record of 8, and a new record gives a life back: 3
    // becomes 4, while 5 is already the limit.
    struct Case {
        int lifeBefore, lifeAfter;
    } cases[] = {{3, 4}, {5, 5}};
    for (const Case& c : cases) {
        // The first pass spends the only NumberUp. Emptying the store and loading again restores
        // it, and clearing the announced changes keeps the list check below exact.
        services.encrypted.deleteAll();
        BoosterHelper::init();
        changes.types.clear();
        buildBoard();
        Grid g = spacedBoard();
        g[2][2] = 7;
        setBoard(g);
        gc->state.currentReached = 8;
        gc->setLife(c.lifeBefore);

        gc->useBooster(BoosterType::NumberUp);
        EXPECT_EQ(gc->usingBoosterType, BoosterType::NumberUp);
        EXPECT_EQ(countOf("panelOn"), 1u);
        const double t0 = now();
        ASSERT_TRUE(tap(2, 2));
        EXPECT_EQ(gc->cellAt(2, 2)->number, 9);
        EXPECT_EQ(gc->state.currentReached, 9);
        EXPECT_EQ(gc->getLife(), c.lifeAfter);
        EXPECT_EQ(gc->usingBoosterType, BoosterType::None);
        EXPECT_EQ(countOf("panelOff"), 1u);
        EXPECT_EQ(BoosterHelper::getCount(BoosterType::NumberUp), 0);
        EXPECT_EQ(services.encrypted.getInt("booster_NumberUp", -1), 0);
        EXPECT_EQ(changes.types, std::vector<BoosterType>{BoosterType::NumberUp});
        EXPECT_EQ(countOf("Upgrade"), 1u);
        EXPECT_EQ(gc->cellState, CellState::Move);

        // The search from the tile half a second later finds nothing: the booster's turn end.
        ASSERT_TRUE(untilIdle());
        EXPECT_NEAR(firstAfter("turnEnded", t0), 0.5, 0.03);
        EXPECT_EQ(gc->getLife(), c.lifeAfter);
        // Nothing merged, yet no life was lost and no swap counted, because a booster's turn is
        // not a tap turn.
        EXPECT_EQ(gc->state.swapCount, 0);
        EXPECT_EQ(countOf("ButtonClick"), 0u);
        expectSettledBoard();
    }
}

TEST_F(BoosterTest, NumberUpThatMakesAGroupMergesAsAChainWithoutCountingAsATap) {
    buildBoard();
    Grid g = spacedBoard();
    // The 7 rises to 9 between two 9s and merges with them: 27 * 10 = 270, leaving a 10. The
    // record is set to 9 below, so the rise itself is not a new record and only the merge passes
    // it.
    g[2][1] = 9;
    g[2][2] = 7;
    g[2][3] = 9;
    setBoard(g);
    gc->state.currentReached = 9;
    gc->state.swapCountToCreateRainbowBlast = 2;
    queueSpacedDrops();
    gc->useBooster(BoosterType::NumberUp);
    const double t0 = now();
    ASSERT_TRUE(tap(2, 2));
    // Set after the tap and before the merge half a second later, so that the merge's roll for a
    // magic blast is the one that gets this draw.
    w->random() = drawing({9});  // the merge leaves no magic blast
    ASSERT_TRUE(untilIdle());
    EXPECT_NEAR(firstAfter("score", t0), 0.5, 0.03);
    EXPECT_EQ(gc->state.score, 270);
    EXPECT_EQ(gc->cellAt(2, 2)->number, 10);
    EXPECT_EQ(gc->state.swapCount, 0);
    EXPECT_EQ(gc->state.swapCountToCreateRainbowBlast, 2);  // not a tap: the cooldown stays
    EXPECT_EQ(gc->state.mergeStreak, 0);
    EXPECT_EQ(gc->getLife(), 5);
    expectSettledBoard();
}

TEST_F(BoosterTest, WhileNumberUpWaitsACashTileIsNotRaisedAndItsTapStillCounts) {
    buildBoard();
    Grid g = spacedBoard();
    g[0][0] = board::CELL_PP_NUMBER;
    setBoard(g);
    gc->useBooster(BoosterType::NumberUp);
    ASSERT_TRUE(tap(0, 0));
    EXPECT_EQ(gc->cellAt(0, 0)->number, board::CELL_PP_NUMBER) << "not raised";
    EXPECT_EQ(gc->cellState, CellState::Move) << "the tap on the cash tile explodes it";
    EXPECT_EQ(gc->usingBoosterType, BoosterType::NumberUp);
    EXPECT_EQ(BoosterHelper::getCount(BoosterType::NumberUp), 1);
    ASSERT_TRUE(untilIdle());
    // The new tile fell into the place below, where a neighbour went.
    EXPECT_EQ(gc->cellAt(1, 0)->number, gc->currentReached());
    // The explosion and the refill changed the board, so the numbers are read again before the
    // rise of 2 is checked.
    g = gc->numbers();
    ASSERT_TRUE(tap(1, 1));  // the booster still takes the next ordinary tile
    EXPECT_EQ(gc->cellAt(1, 1)->number, g[1][1] + 2);
}

// --- the Idle-only guards ---------------------------------------------------------------

TEST_F(BoosterTest, BoostersTargetsAndConfirmationsAreTakenOnlyWhileIdle) {
    buildBoard();
    setBoard(threeTwoThreeBoard());
    ASSERT_TRUE(tap(0, 0));  // no merge: the board is locked until the turn ends
    ASSERT_EQ(gc->cellState, CellState::Move);
    gc->useBooster(BoosterType::Hammer);
    EXPECT_EQ(gc->usingBoosterType, BoosterType::None);
    ASSERT_TRUE(untilIdle());

    // A waiting NumberUp ignores a tile while the board is locked.
    gc->useBooster(BoosterType::NumberUp);
    // The state is set by hand so that the lock is the only reason for the tap to be ignored; in
    // Idle the same tap would raise the tile.
    gc->cellState = CellState::Move;
    const int before = gc->cellAt(4, 4)->number;
    ASSERT_TRUE(tap(4, 4));
    EXPECT_EQ(gc->cellAt(4, 4)->number, before);
    EXPECT_EQ(gc->usingBoosterType, BoosterType::NumberUp);
    gc->cellState = CellState::Idle;
    gc->onCancelBooster();

    // So does a confirmation, and a confirmation of another booster than the waiting one.
    for (BoosterType t : {BoosterType::Hammer, BoosterType::Rearrange}) {
        gc->useBooster(t);
        gc->cellState = CellState::Move;
        // This confirmation names the waiting booster while the board is locked. The next one
        // comes in Idle but names the other booster. Each breaks just one of the two conditions,
        // so both are tested apart.
        gc->onClickIconBoosterConfirm(t);
        gc->cellState = CellState::Idle;
        gc->onClickIconBoosterConfirm(t == BoosterType::Hammer ? BoosterType::Rearrange : BoosterType::Hammer);
        EXPECT_EQ(gc->usingBoosterType, t);
        EXPECT_EQ(BoosterHelper::getCount(t), 1);
        gc->onCancelBooster();
        EXPECT_EQ(gc->usingBoosterType, BoosterType::None);
        EXPECT_EQ(BoosterHelper::getCount(t), 1);  // cancelling spends nothing
    }
    // The hammer shows up half a second after a valid confirmation, so one second is long enough
    // for anything started by mistake to appear.
    advance(1);
    EXPECT_EQ(blastsOnLayer<HammerBlast>(), 0);
    EXPECT_EQ(countOf("RearrangeSound"), 0u);
}

TEST_F(BoosterTest, ATilePressWhileABoosterWaitsNeverStartsAChain) {
    buildBoard();
    setBoard(threeTwoThreeBoard());
    for (BoosterType t : {BoosterType::Hammer, BoosterType::Rearrange}) {
        gc->useBooster(t);
        ASSERT_TRUE(tap(2, 2));  // would merge the two 3s
        EXPECT_EQ(gc->cellAt(2, 2)->number, 2) << enumName(t);
        EXPECT_EQ(gc->cellState, CellState::Idle);
        EXPECT_EQ(gc->usingBoosterType, t);
        gc->onCancelBooster();
    }
    // NumberUp raises the pressed tile; the click that follows and a second press start nothing.
    gc->useBooster(BoosterType::NumberUp);
    ASSERT_TRUE(tap(4, 0));
    ASSERT_TRUE(tap(2, 2));
    EXPECT_EQ(gc->cellAt(4, 0)->number, 7);
    EXPECT_EQ(gc->cellAt(2, 2)->number, 2);
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(gc->state.swapCount, 0);
    EXPECT_EQ(countOf("ButtonClick"), 0u);
    EXPECT_EQ(gc->state.score, 0);
}

// --- Hammer -----------------------------------------------------------------------------

TEST_F(BoosterTest, HammerOnAFullBoardScoresEveryTileWithTheRaisedMultiplierAndRefills) {
    buildBoard();
    const Grid g = threeTwoThreeBoard();
    setBoard(g);
    // With the best score at 0, the new best must equal the full score of the drop.
    gc->state.bestScore = 0;
    const std::vector<int> drops = queueSpacedDrops();
    const engine::Vec2 rest = gc->position();
    gc->useBooster(BoosterType::Hammer);
    const double t0 = now();
    gc->onClickIconBoosterConfirm(BoosterType::Hammer);
    EXPECT_EQ(gc->cellState, CellState::Move);
    EXPECT_EQ(BoosterHelper::getCount(BoosterType::Hammer), 0);
    EXPECT_EQ(changes.types, std::vector<BoosterType>{BoosterType::Hammer});

    ASSERT_TRUE(untilIdle());
    // The multiplier goes from 1 to 2 before the tiles are scored, so a board that adds up to 100
    // would give 100 * 2 * 10 = 2000.
    const int expected = sumOf(g) * 2 * 10;
    EXPECT_EQ(gc->state.scoreMultiplier, 2);
    EXPECT_EQ(gc->state.score, expected);
    EXPECT_EQ(gc->state.bestScore, expected);
    EXPECT_EQ(eventsOf("best").back().value, expected);
    EXPECT_EQ(eventsOf("multiplier").back().value, 2);
    EXPECT_EQ(gc->numbers(), refilledWith(drops));
    expectSettledBoard();
    EXPECT_EQ(gc->position(), rest);  // the shake ends where it started
    EXPECT_EQ(haptics().continuous_, 1);

    // The choreography at dm 1: the hammer 0.5 s after the confirmation, its strike 1.1 s
    // later, the drop 0.5 s after that, and the score 0.5 s into the drop.
    EXPECT_NEAR(firstAfter("HammerOpening", t0), 0.5, 0.02);
    EXPECT_NEAR(firstAfter("RainbowBlastSound", t0), 1.6, 0.03);
    EXPECT_NEAR(firstAfter("WinCash", t0), 2.1, 0.03);
    EXPECT_NEAR(firstAfter("score", t0), 2.6, 0.03);
    EXPECT_NEAR(firstAfter("dimOff", t0), 1.6, 0.03);
    EXPECT_EQ(countOf("FallOut"), 1u);
    EXPECT_EQ(countOf("FeedbackUnbelieve"), 1u);

    // The raised multiplier counts down like any bonus: two tap turns and it is back to 1.
    ASSERT_TRUE(tap(0, 0));
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(gc->state.scoreMultiplier, 2);
    ASSERT_TRUE(tap(0, 1));
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(gc->state.scoreMultiplier, 1);
}

// --- Rearrange --------------------------------------------------------------------------

TEST_F(BoosterTest, RearrangeMovesEveryTileByTheGridShuffleAndSearchesAfterwards) {
    buildBoard();
    const Grid g = spacedBoard();
    setBoard(g);
    gc->useBooster(BoosterType::Rearrange);
    // The expected board comes from a copy of the generator taken right before the confirmation,
    // so both shuffles make the same draws. A draw added between the copy and the booster's
    // shuffle would make the boards differ.
    Grid expected = g;
    engine::Random copy = w->random();
    Vantor::CollectionX::shuffle(expected, copy);
    const double t0 = now();
    gc->onClickIconBoosterConfirm(BoosterType::Rearrange);
    EXPECT_EQ(gc->cellState, CellState::Move);
    // The numbers are in their new places at once, while the tiles are still moving. The same
    // check after untilIdle shows that the search then merged nothing.
    EXPECT_EQ(gc->numbers(), expected);
    ASSERT_TRUE(untilIdle());
    EXPECT_NEAR(firstAfter("turnEnded", t0), 0.8, 0.03);
    EXPECT_EQ(gc->numbers(), expected);
    EXPECT_EQ(BoosterHelper::getCount(BoosterType::Rearrange), 0);
    EXPECT_EQ(countOf("RearrangeSound"), 1u);
    expectSettledBoard();
    // A tile can be stored in the right place and still be drawn elsewhere, so the positions are
    // compared too.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(gc->cellAt(r, c)->position(), Cell::matrixPosition(r, c));
}

// --- blasts made during merges ----------------------------------------------------------

TEST_F(BoosterTest, AMergeLeavesAMagicBlastByItsOneDraw) {
    buildBoard();
    setBoard(spacedBoard());
    const int r = gc->state.currentReached;
    // The chance depends on how the new number compares with the record r. A blast is made for a
    // draw below 4 at r + 1, below 3 at r, below 2 at r - 1 and below 1 at r - 2, and a draw of 0
    // is not enough at r - 3. The first three pairs test both sides of their limit.
    struct Case {
        int newNumber, draw;
        bool made;
    } cases[] = {{r + 1, 3, true}, {r + 1, 4, false}, {r, 2, true}, {r, 3, false},
                 {r - 1, 1, true}, {r - 1, 2, false}, {r - 2, 0, true}, {r - 3, 0, false}};
    // Blasts stay in the list from case to case, so its size must match this running total, which
    // ends at 4.
    size_t made = 0;
    for (const Case& c : cases) {
        w->random() = drawing({c.draw});
        gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(3), gc->cellAt(1, 1)->worldPosition(), c.newNumber);
        if (c.made) ++made;
        EXPECT_EQ(gc->listMagicBlast.size(), made) << c.newNumber << " draw " << c.draw;
    }
    EXPECT_EQ(countOf("dimOn"), made);
    EXPECT_TRUE(gc->listRainbowBlast.empty());
    EXPECT_EQ(blastsOnLayer<MagicBlast>(), static_cast<int>(made));
}

TEST_F(BoosterTest, ARainbowBlastWaitsAloneAndThreeTapsPassBeforeTheNext) {
    buildBoard();
    setBoard(spacedBoard());
    const engine::Vec2 at = gc->cellAt(2, 2)->worldPosition();
    const int r = gc->state.currentReached;
    w->random() = drawing({9});  // the magic draw misses; a group of six always qualifies
    gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(6), at, r);
    ASSERT_EQ(gc->listRainbowBlast.size(), 1u);
    EXPECT_EQ(gc->state.swapCountToCreateRainbowBlast, 3);
    w->random() = drawing({9});
    gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(6), at, r);
    EXPECT_EQ(gc->listRainbowBlast.size(), 1u);  // one waits already

    // Both steps are needed: destroy removes the blast itself, and clear empties the list. A blast
    // left in the list would block the next one, and the loop below would not be testing the
    // cooldown.
    gc->listRainbowBlast.front()->destroy();
    gc->listRainbowBlast.clear();
    // The cooldown is 3, 2 and 1 at the three checks, so a group that qualifies by size is still
    // refused. The third tap brings it to 0.
    for (int taps = 0; taps < 3; ++taps) {
        w->random() = drawing({9});
        gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(6), at, r);
        EXPECT_TRUE(gc->listRainbowBlast.empty()) << taps;
        ASSERT_TRUE(tap(0, taps));
        ASSERT_TRUE(untilIdle());
    }
    // The cooldown is over and no blast waits, so the size of the group is the only reason left
    // for refusing one.
    w->random() = drawing({9});
    gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(3), at, r);
    EXPECT_TRUE(gc->listRainbowBlast.empty());  // three members never qualify
    gc->state.mergeStreak = 7;
    w->random() = drawing({9});
    gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(3), at, r);
    EXPECT_EQ(gc->listRainbowBlast.size(), 1u);  // ... except on a 7th step
    EXPECT_TRUE(gc->listMagicBlast.empty());
}

TEST_F(BoosterTest, AMagicBlastMadeFirstLeavesNoRoomForARainbowBlast) {
    buildBoard();
    setBoard(spacedBoard());
    w->random() = drawing({0});
    // Nine members would be enough for a rainbow blast, but the draw of 0 makes a magic blast
    // first and the call then stops at one. The rainbow cooldown stays at 0 because no rainbow
    // blast was made.
    gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(9), gc->cellAt(0, 0)->worldPosition(), gc->state.currentReached);
    EXPECT_EQ(gc->listMagicBlast.size(), 1u);
    EXPECT_TRUE(gc->listRainbowBlast.empty());
    EXPECT_EQ(gc->state.swapCountToCreateRainbowBlast, 0);
}

// --- blasts going off -------------------------------------------------------------------

TEST_F(BoosterTest, MagicBlastsDestroyTheLowestTilesScoreThemAndRefill) {
    buildBoard();
    Grid g = spacedBoard();
    // The two 1s below are the targets of the two blasts. This 2 is the next lowest tile and must
    // survive, which shows that each blast takes just one tile.
    g[0][0] = 2;
    g[1][2] = 1;
    g[3][3] = 1;
    setBoard(g);
    gc->state.bestScore = 0;
    gc->state.scoreMultiplier = 3;
    const int r = gc->state.currentReached;
    // One generator serves both calls below, each taking one of the two draws.
    w->random() = drawing({0, 0});
    for (int i = 0; i < 2; ++i) gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(3), gc->cellAt(4, i)->worldPosition(), r + 1);
    ASSERT_EQ(gc->listMagicBlast.size(), 2u);
    queueSpacedDrops();
    // The cells are kept by pointer because the refill puts other cells in these places. The two
    // targets must end up inactive, while (0, 0) must still hold the very same cell.
    Cell* first = gc->cellAt(3, 3);
    Cell* second = gc->cellAt(1, 2);
    Cell* spared = gc->cellAt(0, 0);
    const double t0 = now();
    endChainAsAfterABooster();
    EXPECT_TRUE(gc->listMagicBlast.empty());
    ASSERT_TRUE(untilIdle());

    EXPECT_NEAR(firstAfter("MagicBlastFly", t0), 0.0, 0.02);
    EXPECT_NEAR(firstAfter("MagicBlastImpact", t0), 0.64, 0.03);
    EXPECT_NEAR(firstAfter("score", t0), 0.84, 0.03);
    // The multiplier is used as it stands and is not raised, unlike with the hammer: 2 * 3 * 10 =
    // 60.
    EXPECT_EQ(gc->state.score, (1 + 1) * 3 * 10);
    EXPECT_EQ(gc->state.bestScore, 60);
    EXPECT_EQ(gc->state.scoreMultiplier, 3);
    EXPECT_GE(countOf("dimOff"), 1u);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_FALSE(second->activeSelf());
    EXPECT_TRUE(spared->activeSelf());
    EXPECT_EQ(gc->cellAt(0, 0), spared);
    expectSettledBoard();
    // The blast objects may outlast the turn, so extra time passes before the layer is checked.
    advance(1.2);
    EXPECT_EQ(blastsOnLayer<MagicBlast>(), 0);
}

TEST_F(BoosterTest, AMagicBlastWithNoTileLeftToAimAtIsRemoved) {
    buildBoard();
    Grid g{};
    for (auto& row : g) row.fill(board::CELL_PP_NUMBER);
    // This is the only ordinary tile, so two blasts share one possible target.
    g[2][2] = 5;
    setBoard(g);
    const int r = gc->state.currentReached;
    w->random() = drawing({0, 0});
    for (int i = 0; i < 2; ++i) gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(3), gc->cellAt(2, 2)->worldPosition(), r + 1);
    ASSERT_EQ(gc->listMagicBlast.size(), 2u);
    queueSpacedDrops();
    endChainAsAfterABooster();
    step();
    EXPECT_EQ(blastsOnLayer<MagicBlast>(), 1);  // the second found nothing and is gone
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(gc->state.score, 5 * 10);
    // The hole at (2, 2) is filled by the two tiles above it moving down one row, and the first
    // queued number lands on top.
    EXPECT_EQ(gc->cellAt(0, 2)->number, 500);  // the cash tiles above closed the gap

    // With no ordinary tile at all, nothing goes off and the turn simply ends.
    setBoard([] {
        Grid cash{};
        for (auto& row : cash) row.fill(board::CELL_AM_NUMBER);
        return cash;
    }());
    w->random() = drawing({0});
    gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(3), gc->cellAt(0, 0)->worldPosition(), r + 1);
    // The log still holds the events of the first half, so the later checks look for an increase
    // of one.
    const size_t turnEnds = countOf("turnEnded");
    const size_t dimOffs = countOf("dimOff");
    endChainAsAfterABooster();
    EXPECT_TRUE(gc->listMagicBlast.empty());
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(countOf("turnEnded"), turnEnds + 1);
    EXPECT_EQ(countOf("dimOff"), dimOffs + 1);
    EXPECT_EQ(blastsOnLayer<MagicBlast>(), 0);
}

TEST_F(BoosterTest, ARainbowBlastSupersedesMagicBlastsAndDropsTheWholeBoard) {
    buildBoard();
    const Grid g = threeTwoThreeBoard();
    setBoard(g);
    const int r = gc->state.currentReached;
    // The first call draws 0 and makes the magic blast. The second draws 9, which misses, and its
    // six members add the rainbow blast. A magic blast from an earlier call does not block it;
    // only one made in the same call does.
    w->random() = drawing({0, 9});
    const engine::Vec2 at = gc->cellAt(4, 4)->worldPosition();
    gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(3), at, r + 1);  // magic
    gc->checkToSpawnMagicBlastOnMergeUp(groupOfSize(6), at, r);      // rainbow
    ASSERT_EQ(gc->listMagicBlast.size(), 1u);
    ASSERT_EQ(gc->listRainbowBlast.size(), 1u);
    gc->state.mergeStreak = 16;  // deep in a chain: the drop also helps progress
    // Set after both calls above, which compared their numbers with r. The drop then raises the
    // record by one, from 5 to 6, and a new record turns 3 lives into 4.
    gc->state.currentReached = 5;
    gc->setLife(3);
    const std::vector<int> drops = queueSpacedDrops();
    const engine::Vec2 rest = gc->position();
    const double t0 = now();
    endChainAsAfterABooster();
    EXPECT_EQ(countOf("rainbowMission"), 1u);
    // The magic blast is still there at 0.4 s and gone by 0.6 s. It is removed without going off,
    // so its flight sound must not be in the log.
    advance(0.4);
    EXPECT_EQ(blastsOnLayer<MagicBlast>(), 1);
    advance(0.2);
    EXPECT_EQ(blastsOnLayer<MagicBlast>(), 0);
    ASSERT_TRUE(untilIdle());

    EXPECT_EQ(countOf("MagicBlastFly"), 0u);
    EXPECT_NEAR(firstAfter("RainbowOpening", t0), 0.0, 0.02);
    EXPECT_NEAR(firstAfter("RainbowBlastSound", t0), 1.1, 0.03);
    EXPECT_NEAR(firstAfter("score", t0), 2.1, 0.03);
    // The tiles score as with the hammer: the multiplier rises from 1 to 2 first and then applies
    // to the whole board.
    EXPECT_EQ(gc->state.score, sumOf(g) * 2 * 10);
    EXPECT_EQ(gc->state.scoreMultiplier, 2);
    EXPECT_EQ(gc->state.currentReached, 6);
    EXPECT_EQ(gc->getLife(), 4);
    EXPECT_EQ(haptics().continuous_, 1);
    EXPECT_EQ(gc->numbers(), refilledWith(drops));
    EXPECT_EQ(gc->position(), rest);
    expectSettledBoard();
    advance(1.5);
    EXPECT_EQ(blastsOnLayer<RainbowBlast>(), 0);
}

TEST_F(BoosterTest, NoHapticWhenVibrationIsOff) {
    // Set after SetUp has turned vibration on and before the hammer is confirmed, so the strike
    // runs with it off.
    GameSetting::isVibrationEnabled = false;
    buildBoard();
    setBoard(threeTwoThreeBoard());
    queueSpacedDrops();
    gc->useBooster(BoosterType::Hammer);
    gc->onClickIconBoosterConfirm(BoosterType::Hammer);
    ASSERT_TRUE(untilIdle());
    EXPECT_EQ(haptics().continuous_, 0);
    // The flag outlives the test. If an ASSERT above returns early this line is skipped, but SetUp
    // still turns vibration on for the next test of this fixture.
    GameSetting::isVibrationEnabled = true;
}
