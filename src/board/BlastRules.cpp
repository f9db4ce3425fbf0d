/*
 * Decides when magic and rainbow blasts appear, which tile a magic blast goes for and what they
 * score. The functions keep nothing between calls: randomness comes from the caller's generator,
 * and the scoring ones change only the BoardState passed in, reading a grid that must still hold
 * the tiles being scored.
 */
#include "board/BlastRules.h"

#include <algorithm>

namespace board {

bool rollMagicBlast(engine::Random& rng, int newNumber, int currentReached) {
    const int a = rng.range(0, 10);
    return a < magicBlastChanceInTen(newNumber, currentReached);
}

bool rollRainbowCondition(engine::Random& rng, int mergeStreak, int groupSize, int currentReached) {
    // Streaks 7, 14 and so on qualify whatever the group size and use no draw; streak 0 needs its
    // own test because 0 % 7 is 0 too.
    if (mergeStreak >= 1 && mergeStreak % RAINBOW_STREAK_PERIOD == 0) return true;
    if (groupSize < 5) return false;
    if (groupSize > 5) return true;
    if (currentReached <= 7) {
        // 0.5 + 0.5 x 0.8: a second chance when the first draw misses.
        if (rng.range(0, 10) < 5) return true;
        return rng.range(0, 10) < 8;
    }
    if (currentReached <= 12) return rng.range(0, 10) < 8;
    return true;
}

std::optional<Place> findLowestCell(const Grid& g, std::span<const Place> exclude) {
    std::optional<Place> best;
    int lowest = 0;
    for (int r = BOARD_SIZE_Y - 1; r >= 0; --r)
        for (int c = BOARD_SIZE_X - 1; c >= 0; --c) {
            const int n = g[r][c];
            if (n <= 0) continue;  // empty or a cash tile
            const Place p{r, c};
            if (std::find(exclude.begin(), exclude.end(), p) != exclude.end()) continue;
            // Strict less-than keeps the first tile found on a tie, so the lower row wins, then
            // the column further right.
            if (!best || n < lowest) {
                best = p;
                lowest = n;
            }
        }
    return best;
}

namespace {
WholeBoardScore addScore(BoardState& s, int added) {
    WholeBoardScore o;
    o.scoreAdded = added;
    s.score += added;
    if (s.score > s.bestScore) {
        s.bestScore = s.score;
        o.bestScoreChanged = true;
    }
    return o;
}
}  // namespace

WholeBoardScore scoreWholeBoardDrop(BoardState& s, const Grid& g) {
    // Raised before the sum is scored: tiles adding up to 60 at multiplier 1 give 60 x 2 x 10 =
    // 1200.
    s.scoreMultiplier += 1;
    s.swapCountToResetMultiplier = MAX_SWAPCOUNT_TO_RESET_MULTIPLIER;
    int sum = 0;
    for (const auto& row : g)
        for (int n : row) sum += std::max(n, 0);
    return addScore(s, sum * s.scoreMultiplier * SCORE_AMP);
}

WholeBoardScore scoreDestroyedTiles(BoardState& s, const Grid& g, std::span<const Place> places) {
    int sum = 0;
    // Places off the board are skipped, while a place listed twice counts twice.
    for (const Place& p : places)
        if (onBoard(p.row, p.col)) sum += std::max(g[p.row][p.col], 0);
    return addScore(s, sum * s.scoreMultiplier * SCORE_AMP);
}

RainbowBonus rainbowProgressionBonus(const BoardState& s) {
    RainbowBonus b;
    if (s.mergeStreak < RAINBOW_BONUS_STREAK) return b;
    if (s.currentReached <= RAINBOW_BONUS_MAX_REACHED) b.reach = s.currentReached + 1;
    else if (s.currentSpawnRange < RAINBOW_BONUS_MAX_SPAWN_RANGE) b.widenSpawn = true;
    return b;
}

}  // namespace board
