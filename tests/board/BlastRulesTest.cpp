/*
 * Checks the rules that create special blasts, find the lowest tile and score dropped or destroyed
 * tiles, calling them directly on hand-built grids and states without a scene. Random rules are
 * checked in two ways: shareOf measures how often a roll succeeds, and two generators with the
 * same seed show how many draws it takes. The draw count matters because one draw too many or too
 * few shifts everything read from the same generator afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "board/BlastRules.h"
#include "board/BoardFixture.h"

using board::Grid;
using board::Place;

namespace {

// Share of `trials` rolls that came out true, from one seeded generator.
template <class Roll>
double shareOf(Roll roll, int trials = 20000, uint64_t seed = 7) {
    // The fixed seed repeats the same rolls in each run. With 20000 trials the standard error is
    // at most about 0.0035, so the callers' tolerance of 0.015 leaves room for chance yet still
    // tells chances 0.1 apart.
    engine::Random rng(seed);
    int hits = 0;
    for (int i = 0; i < trials; ++i) hits += roll(rng) ? 1 : 0;
    return static_cast<double>(hits) / trials;
}

}  // namespace

// --- magic blasts -----------------------------------------------------------------------

TEST(MagicBlastRule, ChanceFollowsTheDistanceFromTheRecord) {
    // Only newNumber - reached matters: 1 or more gives 4 in ten, 0 gives 3, -1 gives 2, -2 gives
    // 1, and anything lower gives 0. The pairs with a record of 4 confirm that the distance
    // counts, not the number itself.
    struct Case {
        int newNumber, reached, inTen;
    } cases[] = {{9, 8, 4}, {20, 8, 4}, {8, 8, 3}, {7, 8, 2}, {6, 8, 1}, {5, 8, 0}, {1, 8, 0}, {5, 4, 4}, {2, 4, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(board::magicBlastChanceInTen(c.newNumber, c.reached), c.inTen) << c.newNumber << " vs " << c.reached;
        // The roll is measured as well as the number behind it: a comparison with <= in place of <
        // would leave the chance right but raise the share by 0.1.
        const double share = shareOf([&](engine::Random& r) { return board::rollMagicBlast(r, c.newNumber, c.reached); });
        EXPECT_NEAR(share, c.inTen / 10.0, 0.015) << c.newNumber << " vs " << c.reached;
    }
}

TEST(MagicBlastRule, OneDrawPerGroupWhateverTheNumber) {
    // Against a record of 8 these numbers have chances of 4, 3 and 0 in ten. Even the hopeless one
    // must use up its draw, so skipping the roll at zero chance would break this.
    for (int n : {9, 8, 3}) {
        engine::Random rng(5), probe(5);
        board::rollMagicBlast(rng, n, 8);
        probe.range(0, 10);
        EXPECT_EQ(rng.next(), probe.next()) << n;
    }
}

// --- rainbow blasts ---------------------------------------------------------------------

TEST(RainbowBlastRule, ConditionByStreakGroupSizeAndRecord) {
    // A streak that is a multiple of seven wins whatever the size, but 0 does not count as one.
    // Otherwise size decides: under five never, over five certain. For exactly five, a record up
    // to 7 gives 0.5 + 0.5 * 0.8 = 0.9, a record of 8 to 12 gives 0.8, and 13 or more is certain.
    struct Case {
        int streak, size, reached;
        double share;
        int draws;  // range(0, 10) draws the decision takes (-1: one or two)
    } cases[] = {
        {7, 3, 4, 1.0, 0},  {14, 3, 20, 1.0, 0}, {21, 4, 9, 1.0, 0},  // every 7th step of a turn
        {0, 3, 4, 0.0, 0},  {6, 4, 4, 0.0, 0},   {8, 4, 13, 0.0, 0},  // too small
        {1, 6, 4, 1.0, 0},  {2, 9, 12, 1.0, 0},                        // more than five
        {1, 5, 4, 0.9, -1}, {3, 5, 7, 0.9, -1},                         // five, low record: a second chance
        {1, 5, 8, 0.8, 1},  {1, 5, 12, 0.8, 1},                         // five, middle record
        {1, 5, 13, 1.0, 0}, {1, 5, 40, 1.0, 0},                         // five, high record
    };
    for (const auto& c : cases) {
        const double share = shareOf([&](engine::Random& r) { return board::rollRainbowCondition(r, c.streak, c.size, c.reached); });
        EXPECT_NEAR(share, c.share, 0.015) << c.streak << "/" << c.size << "/" << c.reached;
        // The number of draws varies with the first result here, so the next test follows these
        // cases seed by seed.
        if (c.draws < 0) continue;
        engine::Random rng(3), probe(3);
        board::rollRainbowCondition(rng, c.streak, c.size, c.reached);
        for (int i = 0; i < c.draws; ++i) probe.range(0, 10);
        EXPECT_EQ(rng.next(), probe.next()) << c.streak << "/" << c.size << "/" << c.reached;
    }
}

TEST(RainbowBlastRule, LowRecordFiveTakesTheSecondDrawOnlyWhenTheFirstMisses) {
    // Find generators whose first draw hits (< 5) and misses (>= 5) with a second one below 8.
    for (uint64_t seed = 1; seed < 200; ++seed) {
        // The probe reads ahead the two values the roll will see, so the exact answer can be
        // predicted for each seed instead of a share.
        engine::Random probe(seed);
        const int a = probe.range(0, 10);
        const int b = probe.range(0, 10);
        engine::Random rng(seed);
        EXPECT_EQ(board::rollRainbowCondition(rng, 1, 5, 7), a < 5 || b < 8) << seed;
        engine::Random after(seed);
        after.range(0, 10);
        // Drawing both values up front would give the same answers but leave the generator one
        // draw too far after a hit.
        if (a >= 5) after.range(0, 10);
        EXPECT_EQ(rng.next(), after.next()) << seed;
    }
}

TEST(RainbowBlastRule, CooldownAndAWaitingBlastBothBlockANewOne) {
    board::BoardState s;
    EXPECT_TRUE(board::canCreateRainbowBlast(s, false));
    EXPECT_FALSE(board::canCreateRainbowBlast(s, true));
    // A pending count blocks on its own, even with the flag false.
    s.swapCountToCreateRainbowBlast = 1;
    EXPECT_FALSE(board::canCreateRainbowBlast(s, false));
}

// --- the lowest tile --------------------------------------------------------------------

TEST(LowestCell, TiesGoToTheTileNearestTheBottomRightAndExclusionsMoveOn) {
    // The three 1s come out as (3,1), (1,3), (0,0): the lower row wins before the column is looked
    // at. Once they are excluded, the 2 and then the 3 follow.
    const Grid g = gridOf({{1, 5, 5, 5, 5}, {5, 5, 5, 1, 5}, {5, 5, 2, 5, 5}, {5, 1, 5, 5, 5}, {5, 5, 5, 5, 3}});
    std::vector<Place> chosen;
    const Place expected[] = {{3, 1}, {1, 3}, {0, 0}, {2, 2}, {4, 4}};
    for (const Place& e : expected) {
        auto p = board::findLowestCell(g, chosen);
        ASSERT_TRUE(p);
        EXPECT_EQ(*p, e);
        chosen.push_back(*p);
    }
}

TEST(LowestCell, SkipsCashTilesAndEmptyPlacesAndFindsNothingWhenNoneIsLeft) {
    Grid g{};
    for (auto& row : g) row.fill(board::CELL_PP_NUMBER);
    g[4][4] = board::CELL_AM_NUMBER;
    // With nothing eligible the result is empty, not a default place, so a caller must test it
    // before dereferencing.
    EXPECT_FALSE(board::findLowestCell(g, {}));
    g[0][2] = 6;
    auto p = board::findLowestCell(g, {});
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (Place{0, 2}));
    const Place taken[] = {{0, 2}};
    EXPECT_FALSE(board::findLowestCell(g, taken));
}

// --- whole-board drop and destroyed tiles -----------------------------------------------

TEST(WholeBoardDrop, RaisesAndArmsTheMultiplierScoresEveryTileAndRaisesTheBest) {
    Grid g{};
    for (auto& row : g) row.fill(2);
    g[0][0] = board::CELL_PP_NUMBER;  // a cash tile scores nothing
    board::BoardState s;
    s.score = 100;
    s.bestScore = 500;
    s.scoreMultiplier = 3;
    const auto o = board::scoreWholeBoardDrop(s, g);
    EXPECT_EQ(s.scoreMultiplier, 4);
    // 24 tiles of 2 score with the raised multiplier: 24 * 2 * 4 * 10 = 1920. Scoring before
    // raising it from 3 would give 1440.
    EXPECT_EQ(o.scoreAdded, 24 * 2 * 4 * 10);
    EXPECT_EQ(s.score, 100 + 1920);
    EXPECT_EQ(s.bestScore, s.score);
    EXPECT_TRUE(o.bestScoreChanged);
    // Armed like any other bonus: two tap turns later the multiplier is back to 1.
    EXPECT_FALSE(board::decreaseSwapCountToResetScoreMultiplier(s));
    EXPECT_EQ(s.scoreMultiplier, 4);
    EXPECT_TRUE(board::decreaseSwapCountToResetScoreMultiplier(s));
    EXPECT_EQ(s.scoreMultiplier, 1);
}

TEST(WholeBoardDrop, DestroyedTilesScoreWithTheCurrentMultiplierAndRaiseTheBestOnlyWhenPassed) {
    const Grid g = gridOf({{1, 5, 5, 5, 5}, {5, 5, 5, 5, 5}, {5, 5, 5, 5, 5}, {5, 5, 5, 5, 5}, {5, 5, 5, 5, 3}});
    board::BoardState s;
    s.scoreMultiplier = 2;
    s.score = 0;
    s.bestScore = 1000;
    const Place places[] = {{0, 0}, {4, 4}};
    auto o = board::scoreDestroyedTiles(s, g, places);
    EXPECT_EQ(o.scoreAdded, (1 + 3) * 2 * 10);
    EXPECT_EQ(s.scoreMultiplier, 2);
    EXPECT_FALSE(o.bestScoreChanged);
    EXPECT_EQ(s.bestScore, 1000);
    // The same two tiles add 80 again: 990 + 80 = 1070 passes the best of 1000, where the first 80
    // did not. Unlike a whole-board drop, this leaves the multiplier as it is.
    s.score = 990;
    o = board::scoreDestroyedTiles(s, g, places);
    EXPECT_TRUE(o.bestScoreChanged);
    EXPECT_EQ(s.bestScore, 1070);
}

TEST(RainbowBonus, OnlyDeepInAChainThenARecordOrAWiderRange) {
    // Nothing happens up to a streak of 15. From 16, a record below 7 is raised by one (4 gives 5,
    // 6 gives 7); from 7 on the spawn range widens instead, unless it is already 6. A reach of 0
    // means no raise.
    struct Case {
        int streak, reached, range, reach;
        bool widen;
    } cases[] = {
        {15, 4, 4, 0, false}, {16, 4, 4, 5, false}, {30, 6, 4, 7, false},
        {16, 7, 4, 0, true},  {16, 7, 5, 0, true},  {16, 9, 6, 0, false},
    };
    for (const auto& c : cases) {
        board::BoardState s;
        s.mergeStreak = c.streak;
        s.currentReached = c.reached;
        s.currentSpawnRange = c.range;
        const auto b = board::rainbowProgressionBonus(s);
        EXPECT_EQ(b.reach, c.reach) << c.streak << "/" << c.reached << "/" << c.range;
        EXPECT_EQ(b.widenSpawn, c.widen) << c.streak << "/" << c.reached << "/" << c.range;
    }
}
