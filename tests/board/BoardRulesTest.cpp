/*
 * Exercises the board rules as plain functions over a grid of numbers, without tiles or animation.
 * The helpers build grids and merge groups by hand, so each rule can be checked alone: drawing
 * numbers, raising the record, finding groups, scoring a step, refilling gaps and picking a hint.
 * The last tests run playTurn, where those rules work in sequence on one grid and one BoardState,
 * and the state left by one turn decides how the next is scored. Generators get fixed seeds, and
 * queued drop numbers replace draws where an exact board is expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "board/BoardRules.h"

using namespace board;

namespace {

// Fills from the top-left, so the first inner list is row 0 and g[row][column] matches how the
// literal reads. The grid starts zeroed, so places left out of a short row stay 0, the value the
// refill tests use for an empty place. The indexes are not checked, so a literal must fit the
// board.
Grid gridOf(std::initializer_list<std::initializer_list<int>> rows) {
    Grid g{};
    int r = 0;
    for (auto row : rows) {
        int c = 0;
        for (int n : row) g[r][c++] = n;
        ++r;
    }
    return g;
}

// Compares a tile only with its right and lower neighbour, which covers every adjacent pair once.
// The bounds test comes first in each condition so that the last column and row do not read past
// the grid.
bool hasEqualNeighbours(const Grid& g) {
    for (int r = 0; r < BOARD_SIZE_Y; ++r)
        for (int c = 0; c < BOARD_SIZE_X; ++c) {
            if (c + 1 < BOARD_SIZE_X && g[r][c] == g[r][c + 1]) return true;
            if (r + 1 < BOARD_SIZE_Y && g[r][c] == g[r + 1][c]) return true;
        }
    return false;
}

// Starts each search with new work space and an empty result list, so two calls in one test cannot
// affect each other.
std::vector<MergeGroup> wholeBoard(const Grid& g) {
    SearchWork w;
    std::vector<MergeGroup> out;
    findGroupsWholeBoard(g, w, out);
    return out;
}

// A step's groups laid out one per row (left-aligned), every member holding the group's number.
struct StepGroups {
    Grid grid{};
    std::vector<MergeGroup> groups;
};
// stepOf({{3, 2}, {4, 4}}) puts 2s in row 0, columns 0 to 2, and 4s in row 1, columns 0 to 3. The
// paths are simply 0, 1, 2, 3 and do not describe real routes; the tests that use this helper
// expect nothing about routes. A size above the board width would write outside the row.
StepGroups stepOf(std::initializer_list<std::pair<int, int>> sizeAndNumber) {
    StepGroups s;
    int row = 0;
    for (auto [size, number] : sizeAndNumber) {
        MergeGroup g;
        for (int c = 0; c < size; ++c) {
            s.grid[row][c] = number;
            g.push_back({{row, c}, c == 0 ? 0 : c});
        }
        s.groups.push_back(g);
        ++row;
    }
    return s;
}

}  // namespace

// --- new game and draws ------------------------------------------------------------------

TEST(BoardDeal, AnySeedDealsOneToFourWithNoEqualNeighboursAndNothingToMerge) {
    // The seed is printed with a failure so that the same deal can be repeated, and ASSERT stops
    // at the first bad one.
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        engine::Random rng(seed);
        BoardState s;
        const Grid g = deal(rng, s);
        for (const auto& row : g)
            for (int n : row) ASSERT_TRUE(n >= 1 && n <= 4) << "seed " << seed;
        ASSERT_FALSE(hasEqualNeighbours(g)) << "seed " << seed;
        // A board without equal neighbours cannot hold a group, but this runs the real search as
        // well, so deal and findGroupsWholeBoard are held to the same idea of a group.
        ASSERT_TRUE(wholeBoard(g).empty()) << "seed " << seed;
    }
}

// The lower end expected for both draws is max(1, reached - range); the upper end is reached for a
// deal and reached - 1 for a drop. Reached 12 with range 6 gives 6 to 12 and 6 to 11. Reached 5
// with range 6 gives -1, so the lower end becomes 1.
TEST(BoardDraws, RangesFollowReachedAndSpawnRange) {
    struct Case {
        int reached, range;
        int dealLo, dealHi, dropLo, dropHi;
    } cases[] = {
        {4, 4, 1, 4, 1, 3},     // a new game: deal 1-4, refills 1-3
        {9, 4, 5, 9, 5, 8},     // reaching 9 keeps range 4
        {10, 5, 5, 10, 5, 9},   // reaching 10 widens it to 5
        {12, 6, 6, 12, 6, 11},  // a range raised by a rainbow blast
        {5, 6, 1, 5, 1, 4},     // the lower end never goes below 1
    };
    for (const auto& k : cases) {
        engine::Random rng(7);
        BoardState s;
        s.currentReached = k.reached;
        s.currentSpawnRange = k.range;
        // A set keeps the distinct values in order, so its first and last are the ends of the
        // range and its size shows that no value between them is missing. The widest range here
        // has seven values, so 2000 draws are ample to meet each one.
        std::set<int> dealt, dropped;
        for (int i = 0; i < 2000; ++i) {
            dealt.insert(getRandomCellNumber(rng, s));
            dropped.insert(getRandomCellNumberOnDrop(rng, s));
        }
        SCOPED_TRACE("reached " + std::to_string(k.reached) + " range " + std::to_string(k.range));
        EXPECT_EQ(*dealt.begin(), k.dealLo);
        EXPECT_EQ(*dealt.rbegin(), k.dealHi);
        EXPECT_EQ(static_cast<int>(dealt.size()), k.dealHi - k.dealLo + 1);
        EXPECT_EQ(*dropped.begin(), k.dropLo);
        EXPECT_EQ(*dropped.rbegin(), k.dropHi);  // currentReached itself never drops in
        EXPECT_EQ(static_cast<int>(dropped.size()), k.dropHi - k.dropLo + 1);
    }
}

TEST(BoardDraws, QueuedDropsComeFirstThenRandomResumes) {
    engine::Random rng(3);
    BoardState s;
    std::deque<int> queued{9, 7};
    EXPECT_EQ(nextDropNumber(rng, s, queued), 9);
    EXPECT_EQ(nextDropNumber(rng, s, queued), 7);
    const int n = nextDropNumber(rng, s, queued);
    // The queue is empty by now, so this number comes from the drop range of a new game.
    EXPECT_TRUE(n >= 1 && n <= 3);
}

// The ranges expected after a new record fit 4 + newNumber / 10 in whole numbers: 9 gives 4, 10 to
// 12 give 5 and 21 gives 6. The range follows from the new number instead of growing from its old
// value, which is why a raised 6 falls back to 5 at 12.
TEST(BoardProgression, ProcessReachedTable) {
    struct Case {
        const char* what;
        int reached, range, life, newNumber;
        int wantReached, wantRange, wantLife;
        // difficultyUp is expected only where the range grew. The row that goes from 6 to 5 has it
        // false although the range changed.
        bool reachedFlag, difficultyUp;
    } cases[] = {
        {"equal to the record changes nothing", 4, 4, 3, 4, 4, 4, 3, false, false},
        {"below the record changes nothing", 7, 4, 3, 5, 7, 4, 3, false, false},
        {"a new record gives a life back", 4, 4, 3, 5, 5, 4, 4, true, false},
        {"lives stay capped at five", 4, 4, 5, 5, 5, 4, 5, true, false},
        {"reaching 9 keeps range 4", 8, 4, 5, 9, 9, 4, 5, true, false},
        {"reaching 10 widens the range and comments", 9, 4, 5, 10, 10, 5, 5, true, true},
        {"reaching 11 keeps range 5 without a comment", 10, 5, 5, 11, 11, 5, 5, true, false},
        {"a rainbow-raised range is lowered again", 11, 6, 5, 12, 12, 5, 5, true, false},
        {"a jump of two decades widens twice at once", 9, 4, 5, 21, 21, 6, 5, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        BoardState s;
        s.currentReached = k.reached;
        s.currentSpawnRange = k.range;
        s.life = k.life;
        const ReachOutcome o = processReached(s, k.newNumber);
        EXPECT_EQ(s.currentReached, k.wantReached);
        EXPECT_EQ(s.currentSpawnRange, k.wantRange);
        EXPECT_EQ(s.life, k.wantLife);
        EXPECT_EQ(o.reached, k.reachedFlag);
        EXPECT_EQ(o.difficultyUp, k.difficultyUp);
    }
}

// --- group search --------------------------------------------------------------------------

TEST(BoardGroupSearch, PathsAndVisitingOrderTable) {
    // A path is the route from the start to the member, one digit per step: 1 left, 2 right, 3 up,
    // 4 down. In the L case 42 means down from (3, 1) to (4, 1), then right to (4, 2). In the case
    // with seven tiles 33 is two steps up from (2, 2) to (0, 2).
    struct Case {
        const char* what;
        Grid grid;
        Place start;
        MergeGroup want;  // empty: no group
    } cases[] = {
        {"a line of three tapped in the middle",
         gridOf({{1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}, {1, 3, 3, 3, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}}),
         {2, 2},
         {{{2, 2}, 0}, {{2, 1}, DIR_LEFT}, {{2, 3}, DIR_RIGHT}}},
        {"neighbours up, down, left, right, then breadth first with appended paths",
         gridOf({{1, 2, 5, 2, 1}, {2, 1, 5, 1, 2}, {1, 5, 5, 5, 5}, {2, 1, 5, 1, 2}, {1, 2, 1, 2, 1}}),
         {2, 2},
         {{{2, 2}, 0},
          {{1, 2}, 3},
          {{3, 2}, 4},
          {{2, 1}, 1},
          {{2, 3}, 2},
          {{0, 2}, 33},
          {{2, 4}, 22}}},
        {"an L of three from its far end",
         gridOf({{1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}, {2, 7, 2, 1, 2}, {1, 7, 7, 2, 1}}),
         {3, 1},
         {{{3, 1}, 0}, {{4, 1}, DIR_DOWN}, {{4, 2}, 42}}},
        {"a pair is not a group",
         gridOf({{1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}, {1, 2, 4, 4, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}}),
         {2, 2},
         {}},
        {"a cash tile is never taken into a group",
         gridOf({{1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}, {1, 3, 3, CELL_PP_NUMBER, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}}),
         {2, 2},
         {}},
        {"a search from a cash tile finds nothing",
         gridOf({{1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}, {1, 2, CELL_AM_NUMBER, 2, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}}),
         {2, 2},
         {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SearchWork w;
        std::vector<MergeGroup> out;
        const Place starts[1] = {k.start};
        findGroupsFrom(k.grid, starts, w, out);
        if (k.want.empty()) {
            EXPECT_TRUE(out.empty());
        } else {
            ASSERT_EQ(out.size(), 1u);
            // Compares the members in order, so a changed visiting order fails even when the same
            // tiles are found.
            EXPECT_EQ(out[0], k.want);
        }
    }
}

// The length is the number of decimal digits in the path. In the maxPathLength sample the members
// have lengths 1, 1 and 2, so the answer is 2.
TEST(BoardGroupSearch, PathLengthsAndTheLongestPath) {
    EXPECT_EQ(pathLength(0), 1);  // the origin counts as one step
    EXPECT_EQ(pathLength(3), 1);
    EXPECT_EQ(pathLength(33), 2);
    EXPECT_EQ(pathLength(4121), 4);
    EXPECT_EQ(maxPathLength({{{0, 0}, 0}, {{0, 1}, 2}, {{0, 2}, 22}}), 2);
    // A step is added as the new last digit: 42 * 10 + 1 = 421.
    EXPECT_EQ(appendMovePath(42, DIR_LEFT), 421);
    EXPECT_EQ(appendMovePath(MAX_MOVE_PATH, DIR_UP), MAX_MOVE_PATH) << "a route that cannot grow stays as it is";
}

TEST(BoardGroupSearch, ASnakeAcrossTheBoardKeepsEveryStepOfItsRoute) {
    // 17 equal tiles in one snake: the far end is 16 steps from the origin, more digits than an
    // int holds.
    const Grid g = gridOf({{7, 7, 7, 7, 7},  //
                           {1, 2, 1, 2, 7},
                           {7, 7, 7, 7, 7},
                           {7, 2, 1, 2, 1},
                           {7, 7, 7, 7, 7}});
    // The search begins at the bottom-right, so the origin is (4, 4), one end of the snake. The
    // route takes 4 steps along row 4, 2 up to row 2, 4 across, 2 up to row 0 and 4 across, 16 in
    // all.
    const auto groups = wholeBoard(g);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].size(), 17u);
    EXPECT_EQ(maxPathLength(groups[0]), 16);
}

// Groups come out in the order the scan meets them from the bottom-right corner, here the 4s
// before the 6s. Another scan direction would change both the list order and the origins, even
// with the same tiles found.
TEST(BoardGroupSearch, WholeBoardFindsEveryGroupWithOriginsNearestTheBottomRight) {
    const Grid g = gridOf({{6, 6, 6, 2, 1},  //
                           {2, 1, 2, 1, 2},
                           {1, 2, 1, 2, 4},
                           {2, 1, 2, 1, 4},
                           {1, 2, 1, 4, 4}});
    const auto groups = wholeBoard(g);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].front().place, (Place{4, 4}));  // the 4s: first visited is the corner
    EXPECT_EQ(groups[0].size(), 4u);
    EXPECT_EQ(groups[1].front().place, (Place{0, 2}));  // the 6s: their right end
    EXPECT_EQ(groups[1].size(), 3u);
}

// Both starts lie in the row of 3s. The first search takes the whole group from (2, 1), so the
// tile at (2, 3) is already used when its turn comes and adds nothing. Otherwise the same three
// tiles would be listed as two groups.
TEST(BoardGroupSearch, ChecksAreSharedWithinOnePassSoTwoStartsInOneGroupMergeOnce) {
    const Grid g = gridOf({{1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}, {1, 3, 3, 3, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}});
    SearchWork w;
    std::vector<MergeGroup> out;
    const Place starts[2] = {{2, 1}, {2, 3}};
    findGroupsFrom(g, starts, w, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].front().place, (Place{2, 1}));
}

// --- score and chain rules -----------------------------------------------------------------

TEST(BoardScore, UpdateScoreTable) {
    using K = BoardComment::Kind;
    // The score is the sum of the members times the multiplier after the step times 10. A first
    // step keeps the multiplier, and a later step of the turn raises it by one before scoring:
    // three 4s at multiplier 1 give 12 * 2 * 10 = 240, and at multiplier 3 they give 12 * 4 * 10 =
    // 480.
    struct Case {
        const char* what;
        StepGroups step;
        // mergeStreak counts the earlier steps of the turn and chainMergeCount the earlier groups;
        // they differ when one step holds several groups. The life for the fourth group depends on
        // the count landing on 4: 3 + 1 gives it, while 3 + 2 = 5 jumps over it.
        int mergeStreak, chainMergeCount, multiplier, life;
        // The countdown becomes 2 when the step raised the multiplier, held a group of four or
        // more, or held two groups. Otherwise it stays at the 0 of a fresh state.
        int wantScore, wantMultiplier, wantCountdown, wantLife;
        // The third value is the size of the big group and the fourth the number of groups in the
        // step, each 0 when that bonus did not occur. A chain step with one group of three has no
        // comment although it raises the multiplier.
        std::optional<BoardComment> wantComment;
        bool combo, merge;
    } cases[] = {
        {"three 3s on a tap: 90, nothing raised", stepOf({{3, 3}}), 0, 0, 1, 5, 90, 1, 0, 5, std::nullopt, false, false},
        {"an L or line of three alike, lower lives stay", stepOf({{3, 2}}), 0, 0, 1, 3, 60, 1, 0, 3, std::nullopt, false,
         false},
        {"a group of four sets the countdown even on the first step", stepOf({{4, 5}}), 0, 0, 1, 5, 200, 1, 2, 5,
         BoardComment{K::MultiMerge, 0, 4, 0}, false, true},
        {"a group of five gives a life back", stepOf({{5, 2}}), 0, 0, 1, 3, 100, 1, 2, 4,
         BoardComment{K::MultiMerge, 0, 5, 0}, false, true},
        {"two groups in one step: combo", stepOf({{3, 2}, {3, 4}}), 0, 0, 1, 5, 180, 1, 2, 5,
         BoardComment{K::ComboChain, 0, 0, 2}, true, false},
        {"two groups with a big one", stepOf({{3, 2}, {4, 4}}), 0, 0, 1, 5, 220, 1, 2, 5,
         BoardComment{K::MultiMergeAndChainMerge, 0, 4, 2}, true, true},
        {"a chain's second step raises the multiplier", stepOf({{3, 4}}), 1, 1, 1, 5, 240, 2, 2, 5, std::nullopt, false,
         false},
        {"the fourth group of a turn gives a life back", stepOf({{3, 4}}), 3, 3, 3, 2, 480, 4, 2, 3, std::nullopt,
         false, false},
        {"a step from 3 to 5 groups does not", stepOf({{3, 1}, {3, 1}}), 3, 3, 3, 2, 240, 4, 2, 2,
         BoardComment{K::ComboChain, 0, 0, 2}, true, false},
        {"a cash tile adds nothing: its number is a marker", stepOf({{3, 5}}), 0, 0, 1, 5, 150, 1, 0, 5, std::nullopt, false, false},
    };
    // The last case swaps one member for a PayPal tile.
    cases[9].step.grid[0][2] = CELL_PP_NUMBER;
    // The row's 150 stands for three 5s. With one place changed only two 5s count, which gives
    // 100. Only the grid was edited, so the group still lists three members.
    cases[9].wantScore = (5 + 5 + 0) * 10;
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        BoardState s;
        s.mergeStreak = k.mergeStreak;
        s.chainMergeCount = k.chainMergeCount;
        s.scoreMultiplier = k.multiplier;
        s.life = k.life;
        const ScoreOutcome o = updateScore(s, k.step.groups, k.step.grid);
        EXPECT_EQ(s.score, k.wantScore);
        EXPECT_EQ(o.scoreAdded, k.wantScore);
        EXPECT_EQ(s.scoreMultiplier, k.wantMultiplier);
        EXPECT_EQ(s.swapCountToResetMultiplier, k.wantCountdown);
        EXPECT_EQ(o.showMultiplier, k.wantCountdown == 2);
        EXPECT_EQ(s.life, k.wantLife);
        EXPECT_EQ(o.comment, k.wantComment);
        EXPECT_EQ(s.willShowComboCardReward, k.combo);
        EXPECT_EQ(s.willShowMergeCardReward, k.merge);
    }
}

// Both calls share one state, so the second is the second step of a chain and scores at multiplier
// 2. The first total, 90, stays under 100; the second, 270, passes it, and the best score then
// takes the total, not the step's own score.
TEST(BoardScore, BestScoreFollowsOnlyWhenPassed) {
    BoardState s;
    s.bestScore = 100;
    auto step = stepOf({{3, 3}});
    EXPECT_FALSE(updateScore(s, step.groups, step.grid).bestScoreChanged);  // 90
    EXPECT_EQ(s.bestScore, 100);
    EXPECT_TRUE(updateScore(s, step.groups, step.grid).bestScoreChanged);  // 90 + 180
    EXPECT_EQ(s.bestScore, s.score);
}

// From the sixth step on, each step takes 0.03 off the factor: step 6 has 0.97 and step 18 has 1 -
// 13 * 0.03 = 0.61. Step 19 would reach 0.58, so it is held at 0.6.
TEST(BoardScore, SpeedFactorFromTheSixthStepOfATurnNeverBelowPointSix) {
    BoardState s;
    auto step = stepOf({{3, 1}});
    std::vector<float> dms;
    for (int i = 0; i < 25; ++i) {
        updateScore(s, step.groups, step.grid);
        dms.push_back(s.durationMultiply);
    }
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(dms[i], 1.f) << "step " << i + 1;
    EXPECT_NEAR(dms[5], 0.97f, 1e-5);
    EXPECT_NEAR(dms[6], 0.94f, 1e-5);
    EXPECT_NEAR(dms[17], 0.61f, 1e-5);
    for (size_t i = 18; i < dms.size(); ++i) EXPECT_FLOAT_EQ(dms[i], 0.6f) << "step " << i + 1;
    // The factor and the streak belong to one turn. Left over, they would make the next turn start
    // fast and count its first step as part of a chain.
    resetTurnCounters(s);
    EXPECT_FLOAT_EQ(s.durationMultiply, 1.f);
    EXPECT_EQ(s.mergeStreak, 0);
}

// feedbackSound is empty on the steps between, so the list holds the indexes of steps 3, 6 and 9
// only.
TEST(BoardScore, PraiseSoundEveryThirdStepWithARisingIndex) {
    BoardState s;
    auto step = stepOf({{3, 1}});
    std::vector<int> played;
    for (int i = 0; i < 9; ++i)
        if (auto f = updateScore(s, step.groups, step.grid).feedbackSound) played.push_back(*f);
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2}));
}

// The countdown goes 2, 1, 0, and the call that brings it to 0 resets the multiplier and returns
// true. It has to start at 2 because the turn that raised the multiplier also ends with a call.
TEST(BoardScore, RaisedMultiplierSurvivesTheNextTurnThenDrops) {
    BoardState s;
    s.scoreMultiplier = 3;
    s.swapCountToResetMultiplier = MAX_SWAPCOUNT_TO_RESET_MULTIPLIER;
    EXPECT_FALSE(decreaseSwapCountToResetScoreMultiplier(s));  // end of the raising turn
    EXPECT_EQ(s.scoreMultiplier, 3);
    EXPECT_TRUE(decreaseSwapCountToResetScoreMultiplier(s));  // end of the next turn, no bonus
    EXPECT_EQ(s.scoreMultiplier, 1);
    EXPECT_FALSE(decreaseSwapCountToResetScoreMultiplier(s));  // idle countdown stays at 0
    EXPECT_EQ(s.swapCountToResetMultiplier, 0);
}

// The expected burst delay is (0.4 + 0.08 * (L - digits)) * dm, where L is the longest path. The
// origin counts as 0 digits here, not 1 as in pathLength, so with L = 1 it waits 0.48 while its
// neighbours wait 0.4.
TEST(BoardTiming, MergeStepDelaysScaleWithDm) {
    // A line of three tapped in the middle, L = 1.
    EXPECT_FLOAT_EQ(MergeTiming::burstDelay(DIR_LEFT, 1, 1), 0.4f);
    EXPECT_FLOAT_EQ(MergeTiming::burstDelay(0, 1, 1), 0.48f);  // the origin bursts last
    EXPECT_FLOAT_EQ(MergeTiming::newTileDelay(1, 1), 0.73f);
    EXPECT_FLOAT_EQ(MergeTiming::refillDelay(0.73f, 1), 0.83f);
    // The whole step lasts 1.455 at L = 1: 0.73 until the new tile, 0.1 more until the refill and
    // 0.625 before the board is searched again.
    EXPECT_FLOAT_EQ(MergeTiming::refillDelay(0.73f, 1) + MergeTiming::searchAfterRefill(1), 1.455f);
    // Farther members burst first, one 0.08 step per path digit.
    EXPECT_FLOAT_EQ(MergeTiming::burstDelay(33, 3, 1), 0.48f);
    // Path 334 has as many digits as L, so nothing is added to 0.4; path 33 above is one digit
    // short and gets one 0.08.
    EXPECT_FLOAT_EQ(MergeTiming::burstDelay(334, 3, 1), 0.4f);
    // At dm 0.6 the burst follows the blink after 0.24 s plus the path delay.
    EXPECT_NEAR(MergeTiming::burstDelay(3, 2, 0.6f), 0.24f + 0.048f, 1e-6);
    // Two path steps of 0.08 plus 0.65 make 0.81, and dm 0.6 shortens that to 0.486.
    EXPECT_NEAR(MergeTiming::newTileDelay(2, 0.6f), (0.16f + 0.65f) * 0.6f, 1e-6);
}

// --- refill ----------------------------------------------------------------------------------

TEST(BoardRefill, FallsAndNewTilesTable) {
    // A Fall holds column, old row and new row; a Spawn holds row, column, place in the stack and
    // number. Columns are handled from right to left, so the queued 7 goes to column 3 before the
    // 8 goes to column 1. In the last case the 6 falls from row 3 to 4, then the 4 from 1 to 3,
    // then the 3 from 0 to 2, so each lands in a place already free.
    struct Case {
        const char* what;
        Grid before;
        std::deque<int> queued;
        std::vector<Fall> falls;
        std::vector<Spawn> spawns;
        Grid after;
    } cases[] = {
        {"a horizontal group in the top row drops one new tile per freed place",
         gridOf({{1, 0, 4, 0, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}}),
         {7, 8},
         {},
         {{0, 3, 1, 7}, {0, 1, 1, 8}},
         gridOf({{1, 8, 4, 7, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}, {2, 1, 2, 1, 2}, {1, 2, 1, 2, 1}})},
        {"a vertical group: the tile above falls, new tiles stack above the top row",
         gridOf({{9, 2, 1, 2, 1}, {0, 1, 2, 1, 2}, {0, 2, 1, 2, 1}, {5, 1, 2, 1, 2}, {1, 2, 1, 2, 1}}),
         {7, 8},
         {{0, 0, 2}},
         {{1, 0, 1, 7}, {0, 0, 2, 8}},
         gridOf({{8, 2, 1, 2, 1}, {7, 1, 2, 1, 2}, {9, 2, 1, 2, 1}, {5, 1, 2, 1, 2}, {1, 2, 1, 2, 1}})},
        {"gaps below several tiles close from the bottom up",
         gridOf({{3, 2, 1, 2, 1}, {4, 1, 2, 1, 2}, {0, 2, 1, 2, 1}, {6, 1, 2, 1, 2}, {0, 2, 1, 2, 1}}),
         {7, 8},
         {{0, 3, 4}, {0, 1, 3}, {0, 0, 2}},
         {{1, 0, 1, 7}, {0, 0, 2, 8}},
         gridOf({{8, 2, 1, 2, 1}, {7, 1, 2, 1, 2}, {3, 2, 1, 2, 1}, {4, 1, 2, 1, 2}, {6, 2, 1, 2, 1}})},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        engine::Random rng(1);
        BoardState s;
        Grid g = k.before;
        RefillPlan plan;
        // The grid is changed in place and the queue is used up, so the test works on a copy of
        // the grid. Each queue holds as many numbers as there are gaps, which keeps the generator
        // out of the expected result.
        planRefill(g, rng, s, k.queued, plan);
        EXPECT_EQ(plan.falls, k.falls);
        EXPECT_EQ(plan.spawns, k.spawns);
        EXPECT_EQ(g, k.after);
        EXPECT_TRUE(k.queued.empty());
    }
}

TEST(BoardRefill, NewTilesStartStackedAboveTheirColumn) {
    // The start row is minus the place in the stack. Both tiles therefore travel the same
    // distance, from -1 to row 1 and from -2 to row 0, and do not overlap on the way.
    const Spawn first{1, 0, 1, 3}, second{0, 0, 2, 3};
    EXPECT_EQ(first.startRow(), -1);   // 195 above the top row
    EXPECT_EQ(second.startRow(), -2);  // 390 above it
}

TEST(BoardRefill, RandomRefillNeverDropsTheRecordNumber) {
    engine::Random rng(11);
    BoardState s;
    s.currentReached = 9;
    // A record of 9 with the starting range of 4 allows drops of 5 to 8. The grid and the empty
    // queue are made anew each time, so all 25 numbers are drawn at random.
    for (int i = 0; i < 200; ++i) {
        Grid g{};  // all empty: 25 new tiles
        RefillPlan plan;
        std::deque<int> none;
        planRefill(g, rng, s, none, plan);
        ASSERT_EQ(plan.spawns.size(), 25u);
        for (const auto& sp : plan.spawns) ASSERT_TRUE(sp.number >= 5 && sp.number <= 8) << sp.number;
    }
}

// --- hints -----------------------------------------------------------------------------------

TEST(BoardHints, CandidateTable) {
    // A tap raises a tile by one, so a hint needs a neighbour one higher that is connected to
    // another of its kind. In the third case both the 1 at (0, 0) and the 5 at (3, 3) qualify, and
    // the scan from the bottom-right meets the 5 first. The checkerboard fails because its 1s and
    // 3s are two apart.
    struct Case {
        const char* what;
        Grid grid;
        std::optional<Place> want;
    } cases[] = {
        {"a 2 next to two connected 3s",
         gridOf({{10, 20, 30, 40, 50}, {60, 2, 3, 70, 80}, {90, 100, 3, 110, 120}, {130, 140, 150, 160, 170},
                 {180, 190, 200, 210, 220}}),
         Place{1, 1}},
        {"a 2 next to a single 3 is no hint",
         gridOf({{10, 20, 30, 40, 50}, {60, 2, 3, 70, 80}, {90, 100, 110, 120, 130}, {140, 150, 160, 170, 180},
                 {190, 200, 210, 220, 230}}),
         std::nullopt},
        {"of several candidates the one nearest the bottom-right wins",
         gridOf({{1, 2, 2, 40, 50}, {60, 70, 80, 90, 100}, {110, 120, 130, 140, 150}, {160, 170, 180, 5, 6},
                 {190, 200, 210, 220, 6}}),
         Place{3, 3}},
        {"a cash tile never wiggles",
         gridOf({{10, 20, 30, 40, 50}, {60, CELL_PP_NUMBER, -10, 70, 80}, {90, 100, -10, 110, 120},
                 {130, 140, 150, 160, 170}, {180, 190, 200, 210, 220}}),
         std::nullopt},
        {"a dealt checkerboard has no tap that merges",
         gridOf({{1, 3, 1, 3, 1}, {3, 1, 3, 1, 3}, {1, 3, 1, 3, 1}, {3, 1, 3, 1, 3}, {1, 3, 1, 3, 1}}),
         std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SearchWork w;
        EXPECT_EQ(findTipCell(k.grid, w), k.want);
    }
}

// --- a whole turn by the rules ---------------------------------------------------------------

TEST(BoardTurn, TapBetweenTwoThreesMakesAFourAtTheTappedPlace) {
    // The tapped 2 becomes a 3 and joins the 3s beside it, which scores 9 * 10 = 90. This frees
    // (2, 1) and (2, 3), so the 7 and 8 above each fall one row. The new tiles are at most 3 and
    // land in separate columns beside 5s and 6s and above 7s, so no draw can start a second step.
    Grid g = gridOf({{5, 7, 6, 7, 5}, {6, 8, 5, 8, 6}, {5, 3, 2, 3, 5}, {6, 5, 6, 5, 6}, {5, 6, 5, 6, 5}});
    engine::Random rng(5);
    BoardState s;
    std::deque<int> none;
    const TurnResult t = playTurn(s, g, {2, 2}, rng, none);
    EXPECT_TRUE(t.merged);
    EXPECT_EQ(t.steps, 1);
    EXPECT_EQ(g[2][2], 4);
    EXPECT_EQ(s.score, 90);
    EXPECT_EQ(s.scoreMultiplier, 1);
    EXPECT_EQ(s.life, 5);
    EXPECT_EQ(s.swapCount, 1);
    // The columns closed up and a new tile in 1 to currentReached - 1 dropped on top.
    EXPECT_EQ(g[2][1], 8);
    EXPECT_EQ(g[1][1], 7);
    EXPECT_TRUE(g[0][1] >= 1 && g[0][1] <= 3);
    EXPECT_TRUE(g[0][3] >= 1 && g[0][3] <= 3);
}

TEST(BoardTurn, NoGroupCostsALifeAndTheLastLifeEndsTheGame) {
    // The numbers are ten apart, so raising the corner by one on each of the two taps cannot match
    // a neighbour.
    Grid g = gridOf({{100, 110, 120, 130, 140}, {150, 160, 170, 180, 190}, {200, 210, 220, 230, 240},
                     {250, 260, 270, 280, 290}, {300, 310, 320, 330, 340}});
    engine::Random rng(5);
    BoardState s;
    s.life = 2;
    std::deque<int> none;
    TurnResult t = playTurn(s, g, {0, 0}, rng, none);
    EXPECT_FALSE(t.merged);
    EXPECT_FALSE(t.gameOver);
    EXPECT_EQ(s.life, 1);
    t = playTurn(s, g, {0, 0}, rng, none);
    EXPECT_TRUE(t.gameOver);
    EXPECT_EQ(s.life, 0);
}

TEST(BoardTurn, ChainRaisesTheMultiplierAndTheCountdownBringsItBack) {
    // The tap makes three 5s in column 0; every refill drops two tiles of the new number, so
    // the chain climbs until the queue stops feeding it.
    const Grid start = gridOf({{5, 1, 2, 1, 2}, {5, 2, 3, 2, 3}, {4, 1, 2, 1, 2}, {1, 2, 3, 2, 3}, {2, 3, 1, 3, 1}});
    Grid g = start;
    ASSERT_TRUE(wholeBoard(g).empty());
    engine::Random rng(5);
    BoardState s;
    // The 6s land at (1, 0) and (0, 0), above the 6 just made at (2, 0), and form the second
    // group. The 3 and 4 then fill the same two places, match nothing and end the chain.
    std::deque<int> drops{6, 6, 3, 4};
    TurnResult t = playTurn(s, g, {2, 0}, rng, drops);
    EXPECT_EQ(t.steps, 2);
    EXPECT_EQ(g[2][0], 7);
    // The first step scores 15 * 1 * 10. The second raises the multiplier before scoring, so it
    // gives 18 * 2 * 10.
    EXPECT_EQ(s.score, 150 + 360);
    EXPECT_EQ(s.scoreMultiplier, 2);
    EXPECT_EQ(s.swapCountToResetMultiplier, 1);  // set to 2 by the second step, one turn gone
    EXPECT_FLOAT_EQ(s.durationMultiply, 1.f);
    EXPECT_EQ(s.mergeStreak, 0);

    // The next turn merges once without a bonus: still scored at 2, then back to 1.
    g = gridOf({{100, 110, 120, 130, 140}, {150, 160, 170, 180, 190}, {200, 3, 2, 3, 240},
                {250, 260, 270, 280, 290}, {300, 310, 320, 330, 340}});
    // Neither number occurs on the board, so the refill cannot add a second step, which would
    // raise the multiplier again.
    std::deque<int> safe{50, 60};
    t = playTurn(s, g, {2, 2}, rng, safe);
    EXPECT_EQ(t.steps, 1);
    // scoreAdded covers this turn alone, while s.score still includes the 510 from the turn
    // before.
    EXPECT_EQ(t.scoreAdded, 9 * 2 * 10);
    EXPECT_EQ(s.scoreMultiplier, 1);
}
