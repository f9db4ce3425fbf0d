#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/engine/Random.h"
#include "platform/engine/World.h"

namespace Vantor {

// Random picks and list helpers. Every draw is a uniform integer in [low, high) from the
// given generator; the overloads without one use the world's generator. Picks from an empty
// list (or at an index outside it) answer a default-constructed value and change nothing.
class CollectionX {
public:
    template <class T>
    static T sampleOne(const std::vector<T>& list, engine::Random& rng) {
        if (list.empty()) return T{};
        return list[static_cast<size_t>(rng.range(0, count(list)))];
    }
    template <class T>
    static T sampleOne(const std::vector<T>& list) {
        return sampleOne(list, engine::world().random());
    }

    // As sampleOne, and the element is removed.
    template <class T>
    static T takeOne(std::vector<T>& list, engine::Random& rng) {
        if (list.empty()) return T{};
        return takeOne(list, rng.range(0, count(list)));
    }
    template <class T>
    static T takeOne(std::vector<T>& list) {
        return takeOne(list, engine::world().random());
    }
    // Removes and returns the element at index.
    template <class T>
    static T takeOne(std::vector<T>& list, int index) {
        if (index < 0 || index >= count(list)) return T{};
        T item = std::move(list[static_cast<size_t>(index)]);
        list.erase(list.begin() + index);
        return item;
    }

    // For each i from the front: swap element i with one drawn from [i, count).
    template <class T>
    static void shuffle(std::vector<T>& list, engine::Random& rng) {
        const int n = count(list);
        for (int i = 0; i < n; ++i) {
            const int j = rng.range(i, n);
            std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
        }
    }
    template <class T>
    static void shuffle(std::vector<T>& list) {
        shuffle(list, engine::world().random());
    }

    // Grid shuffle: for each cell (i, j) in row-major order, draw a in [0, rows) and b in
    // [0, columns) and swap the two cells. Deliberately not a uniform permutation: the
    // rearrange booster relies on exactly this procedure.
    template <class T, size_t R, size_t C>
    static void shuffle(std::array<std::array<T, C>, R>& grid, engine::Random& rng) {
        shuffleCells(R, C, [&](size_t i, size_t j) -> T& { return grid[i][j]; }, rng);
    }
    template <class T, size_t R, size_t C>
    static void shuffle(std::array<std::array<T, C>, R>& grid) {
        shuffle(grid, engine::world().random());
    }
    template <class T, size_t R, size_t C>
    static void shuffle(T (&grid)[R][C], engine::Random& rng) {
        shuffleCells(R, C, [&](size_t i, size_t j) -> T& { return grid[i][j]; }, rng);
    }
    template <class T, size_t R, size_t C>
    static void shuffle(T (&grid)[R][C]) {
        shuffle(grid, engine::world().random());
    }
    // Rows of unequal length are not a grid: nothing is changed.
    template <class T>
    static void shuffle(std::vector<std::vector<T>>& grid, engine::Random& rng) {
        if (grid.empty()) return;
        const size_t columns = grid[0].size();
        for (const auto& row : grid)
            if (row.size() != columns) return;
        shuffleCells(grid.size(), columns, [&](size_t i, size_t j) -> T& { return grid[i][j]; }, rng);
    }
    template <class T>
    static void shuffle(std::vector<std::vector<T>>& grid) {
        shuffle(grid, engine::world().random());
    }

    // Elements with index in [start, end], inclusive; end = -1 means the last index. Bounds
    // outside the list are clamped to it.
    template <class T>
    static std::vector<T> slice(const std::vector<T>& list, int start, int end = -1) {
        const int n = count(list);
        if (end == -1 || end >= n) end = n - 1;
        if (start < 0) start = 0;
        if (start > end) return {};
        return std::vector<T>(list.begin() + start, list.begin() + end + 1);
    }

    template <class T, class Pred>
    static std::vector<T> filter(const std::vector<T>& list, Pred&& predicate) {
        std::vector<T> out;
        for (const T& x : list)
            if (predicate(x)) out.push_back(x);
        return out;
    }

    // Appends x unless already present; true when appended.
    template <class T>
    static bool addUnique(std::vector<T>& list, const T& x) {
        if (std::find(list.begin(), list.end(), x) != list.end()) return false;
        list.push_back(x);
        return true;
    }
    template <class T>
    static void addAllUnique(std::vector<T>& list, const std::vector<T>& other) {
        for (const T& x : other) addUnique(list, x);
    }

    template <class Map, class K, class V>
    static void addOrReplace(Map& map, const K& key, V&& value) {
        map.insert_or_assign(key, std::forward<V>(value));
    }

private:
    template <class T>
    static int count(const std::vector<T>& list) {
        return static_cast<int>(list.size());
    }
    template <class Cell>
    static void shuffleCells(size_t rows, size_t columns, Cell&& cell, engine::Random& rng) {
        const int r = static_cast<int>(rows), c = static_cast<int>(columns);
        for (size_t i = 0; i < rows; ++i) {
            for (size_t j = 0; j < columns; ++j) {
                const auto a = static_cast<size_t>(rng.range(0, r));
                const auto b = static_cast<size_t>(rng.range(0, c));
                using std::swap;
                swap(cell(i, j), cell(a, b));
            }
        }
    }
};

}  // namespace Vantor
