#pragma once
#include <array>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "platform/engine/Random.h"

// The rules of the board as plain functions over a plain 5 x 5 value: no nodes, no clock, and
// randomness only through the generator passed in. GameController asks these what happens and
// schedules how it looks; a bot or a simulator can play by them alone (playTurn).
namespace board {

constexpr int BOARD_SIZE_X = 5;  // columns
constexpr int BOARD_SIZE_Y = 5;  // rows
constexpr int INITIAL_CURRENT_REACH = 4;
constexpr int INITIAL_SPAWN_RANGE = 4;
constexpr int SCORE_AMP = 10;
constexpr int COMBO_STREAK_TO_CHANGE_SPEED = 5;
constexpr float DURATION_MULTIPLY_CHANGE_PER_STEP = -0.03f;
constexpr float MIN_DURATION_MULTIPLY = 0.6f;
constexpr int MAX_SWAPCOUNT_TO_RESET_MULTIPLIER = 2;
constexpr int CELL_PP_NUMBER = -11;
constexpr int CELL_AM_NUMBER = -12;
// The highest number a tile may carry: far beyond any game, it bounds scripted boards and
// stored records.
constexpr int MAX_CELL_NUMBER = 1000000;
constexpr int FULL_LIFE = 5;
constexpr int NUM_CARD_PER_DIFFICULTY = 10;

// Timings in seconds at dm = 1; every use multiplies them by durationMultiply.
constexpr float DROP_DURATION = 0.625f;
constexpr float DROPDOWN_SPEED = 1600.f;  // board units per second
constexpr float CELL_DESTROY_DURATION = 0.16f;
constexpr float BLASTING_DURATION = 0.8f;
constexpr float CELL_BLINK_DURATION = 0.4f;
constexpr float EXPLOSION_TIME_RANGE_PER_STEP = 0.08f;
constexpr float GAP_MERGE_DURATION = 0.25f;
constexpr float CHECK_MERGE_DELAY = 0.1f;  // tap -> group search, and last new tile -> refill
constexpr float TAP_UNLOCK_DELAY = 1.f;    // deal -> first accepted tap
constexpr float TIP_DELAY = 5.f;
constexpr float TIP_REPEAT = 3.f;

// Directions of movePath digits.
constexpr int DIR_LEFT = 1, DIR_RIGHT = 2, DIR_UP = 3, DIR_DOWN = 4;

// Tile numbers by [row][col]; row 0 is the top. 0 marks an empty place (only between a merge
// and its refill); -11 / -12 are cash tiles.
using Grid = std::array<std::array<int, BOARD_SIZE_X>, BOARD_SIZE_Y>;

struct Place {
    int row = 0, col = 0;
    constexpr bool operator==(const Place&) const = default;
};

constexpr bool onBoard(int row, int col) { return row >= 0 && row < BOARD_SIZE_Y && col >= 0 && col < BOARD_SIZE_X; }
constexpr bool isCashNumber(int n) { return n == CELL_PP_NUMBER || n == CELL_AM_NUMBER; }

// One member of a merge group: its place and the route from the group's origin as decimal
// digits, most significant first (the origin has 0). A route longer than 18 steps (only a
// snake of equal tiles across the whole board) keeps its first 18.
using MovePath = long long;
struct MergingCell {
    Place place;
    MovePath movePath = 0;
    constexpr bool operator==(const MergingCell&) const = default;
};
// The first member is the origin, the tile the group collapses into.
using MergeGroup = std::vector<MergingCell>;

constexpr MovePath MAX_MOVE_PATH = 999'999'999'999'999'999;  // 18 digits
constexpr MovePath appendMovePath(MovePath path, int direction) {
    return path > MAX_MOVE_PATH / 10 ? path : path * 10 + direction;
}
// Decimal digits of the path; the origin's 0 counts as one.
int pathLength(MovePath movePath);
// The longest path length in the group (L).
int maxPathLength(const MergeGroup& group);

// Work lists reused by every search, so that a search allocates nothing once warmed up.
struct SearchWork {
    std::array<std::array<bool, BOARD_SIZE_X>, BOARD_SIZE_Y> checked{};
    std::vector<MergingCell> queue, around;
    MergeGroup scratch;
    std::vector<Place> tip;
    void clearChecked() { checked = {}; }
};

// Breadth-first group search from start (neighbours up, down, left, right), sharing `checked`
// with earlier searches of the same pass. Appends the group to out when it has 3 or more
// members. Cash tiles are never taken into a group and a search from one finds nothing.
bool findListMergingCells(const Grid& g, Place start, SearchWork& w, std::vector<MergeGroup>& out);
// Groups from the given tiles, in order (the tap's search). Clears `checked` first.
void findGroupsFrom(const Grid& g, std::span<const Place> starts, SearchWork& w, std::vector<MergeGroup>& out);
// Every group of the board, visiting rows 4 to 0 and within a row columns 4 to 0, so a group's
// origin is its tile nearest the bottom-right corner in that order. Clears `checked` first.
void findGroupsWholeBoard(const Grid& g, SearchWork& w, std::vector<MergeGroup>& out);

// The values that persist through a game and the counters of the current turn.
struct BoardState {
    int score = 0;
    int bestScore = 0;
    int scoreMultiplier = 1;
    int life = FULL_LIFE;
    int currentReached = INITIAL_CURRENT_REACH;
    int currentSpawnRange = INITIAL_SPAWN_RANGE;
    float durationMultiply = 1.f;
    int swapCount = 0;
    int chainMergeCount = 0;
    int mergeStreak = 0;
    int swapCountToResetMultiplier = 0;
    int swapCountToCreateRainbowBlast = 0;
    int feedbackSoundIndex = 0;
    bool willShowComboCardReward = false;
    bool willShowMergeCardReward = false;
    bool operator==(const BoardState&) const = default;
};

// Number of a tile of a new game: uniform in [max(reached - range, 1), reached].
int getRandomCellNumber(engine::Random& rng, const BoardState& s);
// Number of a refill tile: uniform in [max(reached - range, 1), reached - 1].
int getRandomCellNumberOnDrop(engine::Random& rng, const BoardState& s);
// The next refill number: the first queued one when any, otherwise a random one.
int nextDropNumber(engine::Random& rng, const BoardState& s, std::deque<int>& queued);

// The deal: row by row, left to right, redrawing while the number equals the tile to the left
// or above. No two orthogonal neighbours are equal, so nothing can merge at the start.
Grid deal(engine::Random& rng, const BoardState& s);

constexpr int spawnRangeFor(int reached) { return reached / NUM_CARD_PER_DIFFICULTY + 4; }
constexpr bool hasNewDifficult(int reached) { return reached % NUM_CARD_PER_DIFFICULTY == 0; }

struct ReachOutcome {
    bool reached = false;       // newNumber was a new record
    bool lifeBack = false;      // one life given back (capped at FULL_LIFE)
    bool difficultyUp = false;  // the spawn range widened: show the difficulty comment
};
// Progression when a tile with number newNumber is made.
ReachOutcome processReached(BoardState& s, int newNumber);

// One life more, never above FULL_LIFE; true when the count changed.
bool giveLifeBack(BoardState& s);

// Praise on the HUD after a merge step.
struct BoardComment {
    enum class Kind { NumberAndDifficultyUp, MultiMerge, ComboChain, MultiMergeAndChainMerge };
    Kind kind = Kind::ComboChain;
    int number = 0;   // NumberAndDifficultyUp: the new record
    int biggest = 0;  // MultiMerge*: the largest group size
    int groups = 0;   // ComboChain, MultiMergeAndChainMerge: groups in the step
    constexpr bool operator==(const BoardComment&) const = default;
};

struct ScoreOutcome {
    int scoreAdded = 0;
    bool bestScoreChanged = false;
    bool showMultiplier = false;  // the countdown was reset: show the multiplier
    bool lifeBack = false;  // one life given back (capped at FULL_LIFE)
    std::optional<BoardComment> comment;
    std::optional<int> feedbackSound;  // praise sound index to play
};
// Score and chain rules for the groups of one step, numbers read from g before the merge.
ScoreOutcome updateScore(BoardState& s, const std::vector<MergeGroup>& groups, const Grid& g);

// Run at every turn end after a tap; true when the multiplier dropped back to 1.
bool decreaseSwapCountToResetScoreMultiplier(BoardState& s);
// Turn counters back to rest at the end of a turn.
void resetTurnCounters(BoardState& s);

// The number a group collapses into.
constexpr int mergedNumber(int originNumber) { return originNumber + 1; }

// Delays of a merge step (seconds, already multiplied by dm).
struct MergeTiming {
    static float burstDelay(MovePath movePath, int maxLength, float dm);  // blink, then farthest first
    static float newTileDelay(int maxLength, float dm);               // (L x 0.08 + 0.4 + 0.25) x dm
    static float refillDelay(float longestNewTileDelay, float dm);    // A + 0.1 x dm
    static float searchAfterRefill(float dm) { return DROP_DURATION * dm; }
};

// The refill: columns 4 to 0, rows 4 up to 0; a gap takes the nearest tile above it, and once
// none is left the gap and every place above it get new tiles, the k-th (k = 1 lowest) starting
// at row -k (stacked above the top row).
struct Fall {
    int col = 0, fromRow = 0, toRow = 0;
    constexpr bool operator==(const Fall&) const = default;
};
struct Spawn {
    int row = 0, col = 0, k = 1, number = 0;
    constexpr int startRow() const { return -k; }
    constexpr bool operator==(const Spawn&) const = default;
};
struct RefillPlan {
    std::vector<Fall> falls;
    std::vector<Spawn> spawns;
    void clear() {
        falls.clear();
        spawns.clear();
    }
};
// Fills every empty place of g and describes how; new numbers come from nextDropNumber.
void planRefill(Grid& g, engine::Random& rng, const BoardState& s, std::deque<int>& queued, RefillPlan& out);

// Hints: would tapping the tile at p merge? The candidate is p and at least two connected tiles
// of the next number (the search stops once three are known).
bool isTipCandidate(const Grid& g, Place p, SearchWork& w);
// The first candidate visiting rows 4 to 0, columns 4 to 0; none when no tap can merge.
std::optional<Place> findTipCell(const Grid& g, SearchWork& w);

// A whole turn by the rules alone, without choreography, for bots and simulators. Blasts, cash
// tiles, missions and the meta features are not part of it.
struct TurnResult {
    bool accepted = false;  // false: an empty place or a cash tile
    bool merged = false;
    bool gameOver = false;
    int steps = 0;
    int scoreAdded = 0;
};
TurnResult playTurn(BoardState& s, Grid& g, Place tap, engine::Random& rng, std::deque<int>& queued);

}  // namespace board
