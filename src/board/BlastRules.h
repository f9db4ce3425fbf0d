#pragma once
#include <optional>
#include <span>

#include "board/BoardRules.h"
#include "platform/engine/Random.h"

// The rules of boosters and blasts, as plain functions like the rest of board/BoardRules.h.
namespace board {

constexpr int RAINBOW_BLAST_COOLDOWN = 3;    // taps before another rainbow blast can be made
constexpr int RAINBOW_STREAK_PERIOD = 7;     // every 7th merge step of a turn makes one
constexpr int RAINBOW_BONUS_STREAK = 16;     // a whole-board drop this deep into a turn helps progress
constexpr int RAINBOW_BONUS_MAX_REACHED = 6;
constexpr int RAINBOW_BONUS_MAX_SPAWN_RANGE = 6;
constexpr int NUMBER_UP_AMOUNT = 2;

// Out of ten, the chance that a merge into newNumber leaves a magic blast behind: new records
// are the likeliest, and anything more than two below the record never does.
constexpr int magicBlastChanceInTen(int newNumber, int currentReached) {
    if (newNumber > currentReached) return 4;
    if (newNumber == currentReached) return 3;
    if (newNumber == currentReached - 1) return 2;
    if (newNumber == currentReached - 2) return 1;
    return 0;
}
// One draw in [0, 10).
bool rollMagicBlast(engine::Random& rng, int newNumber, int currentReached);

// Whether a merging group qualifies for a rainbow blast (the cooldown is checked apart). Draws
// only for a group of exactly five below record 13.
bool rollRainbowCondition(engine::Random& rng, int mergeStreak, int groupSize, int currentReached);

// Rainbow blasts are made only when the condition holds, no tap cooldown is left and none waits.
constexpr bool canCreateRainbowBlast(const BoardState& s, bool rainbowWaiting) {
    return s.swapCountToCreateRainbowBlast <= 0 && !rainbowWaiting;
}

// The tile a magic blast goes for: scanning rows 4 to 0 and columns 4 to 0, the first with the
// smallest number, skipping cash tiles, empty places and the excluded places.
std::optional<Place> findLowestCell(const Grid& g, std::span<const Place> exclude);

// The whole-board drop of a rainbow blast or the hammer: the multiplier rises by one (and its
// countdown is armed like after any bonus), every tile scores number x multiplier x 10 (cash
// tiles score nothing), and the best score follows. The grid itself is left to the caller.
struct WholeBoardScore {
    int scoreAdded = 0;
    bool bestScoreChanged = false;
};
WholeBoardScore scoreWholeBoardDrop(BoardState& s, const Grid& g);

// Score of tiles destroyed by magic blasts (no multiplier change).
WholeBoardScore scoreDestroyedTiles(BoardState& s, const Grid& g, std::span<const Place> places);

// Progress after a whole-board drop deep in a chain: a record one higher while records are low,
// otherwise a wider spawn range up to 6.
struct RainbowBonus {
    int reach = 0;            // > 0: processReached(reach)
    bool widenSpawn = false;  // currentSpawnRange += 1
};
RainbowBonus rainbowProgressionBonus(const BoardState& s);

}  // namespace board
