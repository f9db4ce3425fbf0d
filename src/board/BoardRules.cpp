/*
 * Works out what a turn does to the grid and the score, without drawing or waiting. A tap raises
 * one tile, the group search looks for three or more connected equals, updateScore and
 * processReached change the BoardState, planRefill drops tiles and adds new ones, and the whole
 * board is searched again until nothing merges; playTurn runs this cycle in one go. The searches
 * share a SearchWork, whose marks and buffers the next search overwrites.
 */
#include "board/BoardRules.h"

#include <algorithm>

namespace board {

namespace {

struct Step {
    int dr, dc, dir;
};
// Visiting order of every neighbour walk: up, down, left, right.
constexpr Step kAround[4] = {{-1, 0, DIR_UP}, {1, 0, DIR_DOWN}, {0, -1, DIR_LEFT}, {0, 1, DIR_RIGHT}};

int at(const Grid& g, Place p) { return g[p.row][p.col]; }

}  // namespace

int pathLength(MovePath movePath) {
    int digits = 1;
    for (MovePath p = movePath < 0 ? -movePath : movePath; p >= 10; p /= 10) ++digits;
    return digits;
}

int maxPathLength(const MergeGroup& group) {
    int l = 0;
    for (const auto& m : group) l = std::max(l, pathLength(m.movePath));
    return l;
}

bool findListMergingCells(const Grid& g, Place start, SearchWork& w, std::vector<MergeGroup>& out) {
    if (!onBoard(start.row, start.col) || w.checked[start.row][start.col]) return false;
    w.checked[start.row][start.col] = true;
    const int number = at(g, start);
    if (number <= 0) return false;  // an empty place, or a cash tile (it builds its own group)

    MergeGroup& group = w.scratch;
    group.clear();
    // The start leads the group with path 0; playTurn relies on it being first, since the merged
    // number lands there.
    group.push_back({start, 0});
    w.queue.clear();
    size_t head = 0;
    MergingCell current = group.front();
    for (;;) {
        w.around.clear();
        for (const Step& s : kAround) {
            const int r = current.place.row + s.dr, c = current.place.col + s.dc;
            if (!onBoard(r, c) || w.checked[r][c] || g[r][c] != number) continue;
            // Marking a tile when it is found, not when it is expanded, keeps one reached from two
            // sides from entering the group twice.
            w.checked[r][c] = true;
            w.around.push_back({{r, c}, appendMovePath(current.movePath, s.dir)});
        }
        w.queue.insert(w.queue.end(), w.around.begin(), w.around.end());
        group.insert(group.end(), w.around.begin(), w.around.end());
        if (head == w.queue.size()) break;
        // First in, first out: nearer tiles are expanded first, so each path is a shortest route
        // from the start.
        current = w.queue[head++];
    }
    if (group.size() < 3) return false;
    out.push_back(group);
    return true;
}

void findGroupsFrom(const Grid& g, std::span<const Place> starts, SearchWork& w, std::vector<MergeGroup>& out) {
    out.clear();
    w.clearChecked();
    for (Place p : starts) findListMergingCells(g, p, w, out);
}

void findGroupsWholeBoard(const Grid& g, SearchWork& w, std::vector<MergeGroup>& out) {
    out.clear();
    w.clearChecked();
    // Scanning from the bottom right makes the lowest, then rightmost, tile of each group its
    // origin.
    for (int r = BOARD_SIZE_Y - 1; r >= 0; --r)
        for (int c = BOARD_SIZE_X - 1; c >= 0; --c)
            if (g[r][c] != 0) findListMergingCells(g, {r, c}, w, out);
}

int getRandomCellNumber(engine::Random& rng, const BoardState& s) {
    const int lo = std::max(s.currentReached - s.currentSpawnRange, 1);
    // The upper bound is exclusive: record 7 with spawn range 4 gives 3 to 7 here, but 3 to 6 in
    // getRandomCellNumberOnDrop.
    return rng.range(lo, s.currentReached + 1);
}

int getRandomCellNumberOnDrop(engine::Random& rng, const BoardState& s) {
    const int lo = std::max(s.currentReached - s.currentSpawnRange, 1);
    return rng.range(lo, s.currentReached);
}

int nextDropNumber(engine::Random& rng, const BoardState& s, std::deque<int>& queued) {
    if (!queued.empty()) {
        const int n = queued.front();
        queued.pop_front();
        return n;
    }
    return getRandomCellNumberOnDrop(rng, s);
}

Grid deal(engine::Random& rng, const BoardState& s) {
    Grid g{};
    for (int r = 0; r < BOARD_SIZE_Y; ++r)
        for (int c = 0; c < BOARD_SIZE_X; ++c) {
            // Drawn again until it differs from the tiles to the left and above, so a fresh deal
            // holds no group. The range must contain at least two numbers, or the loop would never
            // end.
            int n = getRandomCellNumber(rng, s);
            while ((c > 0 && n == g[r][c - 1]) || (r > 0 && n == g[r - 1][c])) n = getRandomCellNumber(rng, s);
            g[r][c] = n;
        }
    return g;
}

bool giveLifeBack(BoardState& s) {
    const int before = s.life;
    s.life = std::min(s.life + 1, FULL_LIFE);
    return s.life != before;
}

ReachOutcome processReached(BoardState& s, int newNumber) {
    ReachOutcome o;
    if (newNumber <= s.currentReached) return o;
    o.reached = true;
    o.lifeBack = true;
    giveLifeBack(s);
    s.currentReached = newNumber;
    const int range = spawnRangeFor(newNumber);
    o.difficultyUp = s.currentSpawnRange < range;
    // Also lowers a range that a rainbow blast had raised.
    s.currentSpawnRange = range;
    return o;
}

ScoreOutcome updateScore(BoardState& s, const std::vector<MergeGroup>& groups, const Grid& g) {
    ScoreOutcome o;
    s.mergeStreak += 1;
    if (s.mergeStreak > COMBO_STREAK_TO_CHANGE_SPEED)
        s.durationMultiply =
            std::clamp(s.durationMultiply + DURATION_MULTIPLY_CHANGE_PER_STEP, MIN_DURATION_MULTIPLY, 1.f);

    const int count = static_cast<int>(groups.size());
    const bool firstStep = s.chainMergeCount == 0;
    s.chainMergeCount += count;

    int extra = 0, biggest = 0, sum = 0;
    for (const auto& group : groups) {
        const int size = static_cast<int>(group.size());
        extra += std::max(size - 3, 0);
        biggest = std::max(biggest, size);
        // A cash tile's number is a marker, not a value: it adds nothing (as in a whole-board
        // drop), so a cash tile's explosion never lowers the score.
        for (const auto& m : group) sum += std::max(at(g, m.place), 0);
    }

    // A turn's first step has streak 1 and leaves the multiplier alone. Three 4s in the second
    // step, with the multiplier going from 1 to 2, add 12 x 2 x 10 = 240.
    if (s.mergeStreak >= 2) s.scoreMultiplier += 1;
    o.scoreAdded = sum * s.scoreMultiplier * SCORE_AMP;
    s.score += o.scoreAdded;
    if (s.score > s.bestScore) {
        s.bestScore = s.score;
        o.bestScoreChanged = true;
    }

    // A lone group of three in a turn's first step gives 1 + 0 - 1 = 0 and does not arm the
    // countdown; a group of four gives 1 + 1 - 1 = 1 and does, as does any later step.
    if (count + extra - (firstStep ? 1 : 0) >= 1) {
        s.swapCountToResetMultiplier = MAX_SWAPCOUNT_TO_RESET_MULTIPLIER;
        o.showMultiplier = true;
    }

    if (biggest >= 5 || s.chainMergeCount == 4) {
        o.lifeBack = true;
        giveLifeBack(s);
    }

    if (count >= 2 && biggest >= 4)
        o.comment = BoardComment{BoardComment::Kind::MultiMergeAndChainMerge, 0, biggest, count};
    else if (biggest >= 4)
        o.comment = BoardComment{BoardComment::Kind::MultiMerge, 0, biggest, 0};
    else if (count >= 2)
        o.comment = BoardComment{BoardComment::Kind::ComboChain, 0, 0, count};

    if (count >= 2) s.willShowComboCardReward = true;
    if (biggest >= 4) s.willShowMergeCardReward = true;

    if (s.mergeStreak % 3 == 0) {
        o.feedbackSound = s.feedbackSoundIndex;
        s.feedbackSoundIndex += 1;
    }
    return o;
}

// True just on the step from 1 to 0, which also resets the multiplier; a countdown already at 0
// stays there and reports false.
bool decreaseSwapCountToResetScoreMultiplier(BoardState& s) {
    if (s.swapCountToResetMultiplier <= 0) return false;
    s.swapCountToResetMultiplier -= 1;
    if (s.swapCountToResetMultiplier != 0) return false;
    s.scoreMultiplier = 1;
    return true;
}

void resetTurnCounters(BoardState& s) {
    s.feedbackSoundIndex = 0;
    s.mergeStreak = 0;
    s.durationMultiply = 1.f;
}

float MergeTiming::burstDelay(MovePath movePath, int maxLength, float dm) {
    // Bursts run from the far ends inward: with maxLength 3, a three-digit path waits 0 steps, a
    // one-digit path 2, and the origin, path 0, all 3.
    const int steps = movePath == 0 ? maxLength : maxLength - pathLength(movePath);
    return CELL_BLINK_DURATION * dm + EXPLOSION_TIME_RANGE_PER_STEP * dm * static_cast<float>(steps);
}

float MergeTiming::newTileDelay(int maxLength, float dm) {
    return (static_cast<float>(maxLength) * EXPLOSION_TIME_RANGE_PER_STEP + CELL_BLINK_DURATION + GAP_MERGE_DURATION) * dm;
}

float MergeTiming::refillDelay(float longestNewTileDelay, float dm) { return longestNewTileDelay + CHECK_MERGE_DELAY * dm; }

void planRefill(Grid& g, engine::Random& rng, const BoardState& s, std::deque<int>& queued, RefillPlan& out) {
    out.clear();
    for (int c = BOARD_SIZE_X - 1; c >= 0; --c) {
        for (int r = BOARD_SIZE_Y - 1; r >= 0; --r) {
            if (g[r][c] != 0) continue;
            // Take a column of 5, 0, 3, 0, 0 from the top: the 3 falls to row 4, the 5 to row 3,
            // then rows 2, 1 and 0 get new tiles with k 1, 2 and 3.
            int above = r - 1;
            while (above >= 0 && g[above][c] == 0) --above;
            if (above >= 0) {
                g[r][c] = g[above][c];
                g[above][c] = 0;
                out.falls.push_back({c, above, r});
                continue;
            }
            for (int row = r, k = 1; row >= 0; --row, ++k) {
                const int n = nextDropNumber(rng, s, queued);
                g[row][c] = n;
                out.spawns.push_back({row, c, k, n});
            }
            break;
        }
    }
}

bool isTipCandidate(const Grid& g, Place p, SearchWork& w) {
    if (!onBoard(p.row, p.col)) return false;
    const int number = at(g, p);
    if (number <= 0) return false;  // cash tiles never hint
    // A tap would raise this tile by one, so its neighbours are compared with the raised number: a
    // 4 touching two 5s is a hint.
    const int up = number + 1;
    auto& candidate = w.tip;
    candidate.clear();
    candidate.push_back(p);
    // Wipes the shared marks, so this must not be called with the same w in the middle of another
    // search.
    w.clearChecked();
    w.checked[p.row][p.col] = true;
    w.queue.clear();
    size_t head = 0;
    Place current = p;
    for (;;) {
        for (const Step& s : kAround) {
            const int r = current.row + s.dr, c = current.col + s.dc;
            if (!onBoard(r, c) || w.checked[r][c] || g[r][c] != up) continue;
            w.checked[r][c] = true;
            candidate.push_back({r, c});
            w.queue.push_back({{r, c}, 0});
        }
        if (candidate.size() > 2) break;  // three known: enough, the whole group is not measured
        if (head == w.queue.size()) break;
        current = w.queue[head++].place;
    }
    return candidate.size() >= 3;
}

std::optional<Place> findTipCell(const Grid& g, SearchWork& w) {
    for (int r = BOARD_SIZE_Y - 1; r >= 0; --r)
        for (int c = BOARD_SIZE_X - 1; c >= 0; --c)
            if (isTipCandidate(g, {r, c}, w)) return Place{r, c};
    return std::nullopt;
}

TurnResult playTurn(BoardState& s, Grid& g, Place tap, engine::Random& rng, std::deque<int>& queued) {
    TurnResult t;
    if (!onBoard(tap.row, tap.col) || g[tap.row][tap.col] <= 0) return t;
    t.accepted = true;
    s.chainMergeCount = 0;
    g[tap.row][tap.col] += 1;
    s.swapCount += 1;
    s.swapCountToCreateRainbowBlast = std::max(0, s.swapCountToCreateRainbowBlast - 1);

    SearchWork w;
    std::vector<MergeGroup> groups;
    const Place starts[1] = {tap};
    findGroupsFrom(g, starts, w, groups);
    if (groups.empty()) {
        // The tile stays raised after a tap that merges nothing. Losing the last life returns
        // before the multiplier countdown moves.
        s.life -= 1;
        if (s.life <= 0) {
            t.gameOver = true;
            return t;
        }
        decreaseSwapCountToResetScoreMultiplier(s);
        return t;
    }

    RefillPlan plan;
    while (!groups.empty()) {
        ++t.steps;
        // Scored before the grid changes, because the groups list only places and their numbers
        // are read from g.
        t.scoreAdded += updateScore(s, groups, g).scoreAdded;
        for (const auto& group : groups) {
            const Place origin = group.front().place;
            const int newNumber = mergedNumber(at(g, origin));
            for (size_t i = 1; i < group.size(); ++i) g[group[i].place.row][group[i].place.col] = 0;
            // The record moves up before planRefill runs, so new tiles are already drawn from the
            // new range.
            processReached(s, newNumber);
            g[origin.row][origin.col] = newNumber;
        }
        planRefill(g, rng, s, queued, plan);
        findGroupsWholeBoard(g, w, groups);
    }
    t.merged = true;
    // A turn that armed the countdown also uses up one count of it here.
    decreaseSwapCountToResetScoreMultiplier(s);
    resetTurnCounters(s);
    return t;
}

}  // namespace board
