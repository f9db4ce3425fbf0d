/*
 * Checks the helpers that pick, take, shuffle, slice and filter elements of lists, grids and maps.
 * The random ones get a generator with a fixed seed, so each run gives the same result. Both
 * shuffles are checked by repeating the expected swaps with a second generator of the same seed,
 * which ties down the order of the draws as well as the outcome. The other tests compare plain
 * results, with much of the weight on empty lists and on indexes outside the range.
 */
#include "app/CollectionX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Vantor::CollectionX;

TEST(CollectionX, SampleOneReachesEveryElementAndKeepsTheList) {
    engine::Random rng(7);
    const std::vector<int> list{10, 20, 30};
    std::set<int> seen;
    // 300 draws from three elements make a miss extremely unlikely, and the fixed seed makes the
    // outcome repeatable.
    for (int i = 0; i < 300; ++i) seen.insert(CollectionX::sampleOne(list, rng));
    EXPECT_EQ(seen, (std::set<int>{10, 20, 30}));
    EXPECT_EQ(CollectionX::sampleOne(std::vector<int>{}, rng), 0);  // empty: a default value
}

TEST(CollectionX, TakeOneRemovesWhatItReturns) {
    engine::Random rng(3);
    std::vector<std::string> one{"only"};
    EXPECT_EQ(CollectionX::takeOne(one, rng), "only");
    EXPECT_TRUE(one.empty());
    // An empty list yields a default value, here "", and stays empty.
    EXPECT_EQ(CollectionX::takeOne(one, rng), "");

    std::vector<int> list{1, 2, 3, 4, 5};
    std::vector<int> taken;
    while (!list.empty()) taken.push_back(CollectionX::takeOne(list, rng));
    // The order of taking depends on the generator; sorting leaves only the claim that each
    // element came out exactly once.
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(CollectionX, TakeOneByIndex) {
    std::vector<int> list{1, 2, 3, 4};
    EXPECT_EQ(CollectionX::takeOne(list, 3), 4);  // from the back, as pools do
    EXPECT_EQ(CollectionX::takeOne(list, 0), 1);  // from the front, as work queues do
    EXPECT_EQ(list, (std::vector<int>{2, 3}));
    // After the two takes the list has two elements, so index 2 is the first one past the end.
    EXPECT_EQ(CollectionX::takeOne(list, 2), 0);  // outside: nothing taken
    EXPECT_EQ(CollectionX::takeOne(list, -1), 0);
    EXPECT_EQ(list, (std::vector<int>{2, 3}));
}

TEST(CollectionX, ShuffleDrawsFromTheRemainingTail) {
    std::vector<int> list{0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<int> expected = list;
    engine::Random rng(11), replay(11);
    CollectionX::shuffle(list, rng);
    // Step i swaps with a position from i up to 7, as the upper bound of range is exclusive: step
    // 6 draws 6 or 7, step 7 can only draw itself. Positions already passed are not touched again.
    for (int i = 0; i < 8; ++i) std::swap(expected[static_cast<size_t>(i)], expected[static_cast<size_t>(replay.range(i, 8))]);
    EXPECT_EQ(list, expected);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    std::vector<int> empty;
    CollectionX::shuffle(empty, rng);
    EXPECT_TRUE(empty.empty());
}

// The rearrange booster depends on this exact, non-uniform procedure: each cell in
// row-major order swaps with a cell drawn over the whole grid (row first, then column).
TEST(CollectionX, GridShuffleSwapsEachCellWithAnyCell) {
    std::array<std::array<int, 5>, 4> grid{};
    // Each value names its own cell, so row 2, column 3 holds 23, and all 20 values differ.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j) grid[static_cast<size_t>(i)][static_cast<size_t>(j)] = i * 10 + j;
    auto expected = grid;
    engine::Random rng(5), replay(5);
    CollectionX::shuffle(grid, rng);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 5; ++j) {
            // Row and column are drawn in separate statements to fix their order; swapping these
            // two lines would pair the draws differently. Both cover the full grid, so a cell
            // already visited can be moved again.
            const auto a = static_cast<size_t>(replay.range(0, 4));
            const auto b = static_cast<size_t>(replay.range(0, 5));
            std::swap(expected[i][j], expected[a][b]);
        }
    EXPECT_EQ(grid, expected);
    // Exactly two draws per cell: both generators are now in step.
    EXPECT_EQ(rng.next(), replay.next());

    std::vector<int> cells;
    for (auto& row : grid) cells.insert(cells.end(), row.begin(), row.end());
    std::sort(cells.begin(), cells.end());
    // In a sorted list equal values stand side by side, so finding no such pair among 20 cells
    // means nothing was doubled or lost.
    EXPECT_EQ(std::adjacent_find(cells.begin(), cells.end()), cells.end());
    EXPECT_EQ(cells.size(), 20u);
}

// The same seed must give the same grid whether the rows are built-in arrays or vectors.
TEST(CollectionX, GridShuffleOnArraysAndVectorsAgrees) {
    int raw[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    std::vector<std::vector<int>> rows{{1, 2}, {3, 4}, {5, 6}};
    engine::Random a(9), b(9);
    CollectionX::shuffle(raw, a);
    CollectionX::shuffle(rows, b);
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 2; ++j) EXPECT_EQ(raw[i][j], rows[i][j]);

    std::vector<std::vector<int>> jagged{{1, 2}, {3}};
    // Rows of unequal length are not shuffled at all; the grid comes back as it was.
    CollectionX::shuffle(jagged, a);
    EXPECT_EQ(jagged, (std::vector<std::vector<int>>{{1, 2}, {3}}));
}

TEST(CollectionX, SliceIsInclusive) {
    const std::vector<char> list{'a', 'b', 'c', 'd'};
    struct Case {
        int start, end;
        std::vector<char> expected;
    };
    // An end of -1 means up to the last element. Other bounds are clipped to the list, so 1..99
    // gives b, c, d and -3..0 gives a. A start after the end, or at the size of the list, gives an
    // empty result.
    const Case cases[] = {
        {0, -1, {'a', 'b', 'c', 'd'}},
        {1, 2, {'b', 'c'}},
        {2, -1, {'c', 'd'}},
        {3, 3, {'d'}},
        {2, 1, {}},
        {1, 99, {'b', 'c', 'd'}},
        {-3, 0, {'a'}},
        {4, -1, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CollectionX::slice(list, c.start, c.end), c.expected) << c.start << ".." << c.end;
    EXPECT_TRUE(CollectionX::slice(std::vector<char>{}, 0, -1).empty());
}

TEST(CollectionX, FilterAndUniqueAdds) {
    const std::vector<int> list{5, 2, 8, 1, 9};
    EXPECT_EQ(CollectionX::filter(list, [](int x) { return x > 4; }), (std::vector<int>{5, 8, 9}));

    std::vector<int> set{1, 2};
    EXPECT_FALSE(CollectionX::addUnique(set, 2));
    EXPECT_TRUE(CollectionX::addUnique(set, 3));
    // Duplicates inside the added list count too: of 3, 4, 4, 1, 5 only the first 4 and the 5 are
    // appended, in that order.
    CollectionX::addAllUnique(set, {3, 4, 4, 1, 5});
    EXPECT_EQ(set, (std::vector<int>{1, 2, 3, 4, 5}));

    std::map<std::string, int> map{{"a", 1}};
    // An existing key gets the new value, unlike std::map's insert, which would have kept the 1.
    CollectionX::addOrReplace(map, std::string("a"), 2);
    CollectionX::addOrReplace(map, std::string("b"), 3);
    EXPECT_EQ(map, (std::map<std::string, int>{{"a", 2}, {"b", 3}}));
}

}  // namespace
