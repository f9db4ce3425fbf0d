/*
 * Plays one game's turns on a grid and adds up how long they take. A tap or booster that finds
 * groups leaves them in groups_ and passes the time so far to chain(), which applies merges,
 * refills and blasts and returns the time when nothing is left; settleAfterChain() then does the
 * bookkeeping that turnEnd names. Draws come in a fixed order from the caller's generator, so
 * moving one can change the boards that follow. newGame() or resume() has to come before the first
 * turn, and takeCards() and coinFlyOut() read what a finished turn left behind.
 */
#include "SimBoard.h"

#include <algorithm>
#include <cmath>

#include "app/CollectionX.h"
#include "board/BoardTimings.h"
#include "cashout/RdmCoinFlyOutMeta.h"

using namespace board;

namespace economy {

namespace {

using namespace board::timing;
constexpr double BURST_TO_FADE = 0.2;  // a tile's burst, then its fade-out

double dmOf(const BoardState& s) { return static_cast<double>(s.durationMultiply); }

// Delays are rounded up to frames one by one and then added, so they must not be summed first: two
// steps of 0.02 s take 2 frames each, 4 in all, where one of 0.04 s takes 3.
double wait(double seconds) { return stepSeconds(seconds); }

// From the start of a merge step to the end of a member's disappearance: its burst, the pause
// before its fade and the fade.
double leaveDelay(MovePath movePath, int maxLength, float dm) {
    const double d = dm;
    return wait(MergeTiming::burstDelay(movePath, maxLength, dm)) + wait(BURST_TO_FADE * d) +
           wait(CELL_DESTROY_DURATION * d - 0.01);
}

// The hammer's swing to its strike, then the fade before it hands over to the drop.
double hammerSeconds(double dm) {
    return wait(0.3 * dm) + wait(0.1 * dm) + wait(0.4 * dm) + wait(0.1 * dm) + wait(0.2 * dm) + wait(0.1) + wait(0.4);
}
// A rainbow blast's strike to its hand-over to the drop.
double rainbowSeconds(double dm) { return wait(0.4) + wait(0.7 * dm) + wait(0.5 * dm); }

}  // namespace

void SimBoard::newGame(engine::Random& rng, int bestScore) {
    state = BoardState{};
    state.bestScore = bestScore;
    turnEnd = TurnEnd::None;
    magicWaiting = 0;
    rainbowWaiting = false;
    rdmCellCount = 0;
    queued_.clear();
    grid = deal(rng, state);
}

// saved() stores no waiting blasts, so they start empty here, and the cash count is taken from the
// grid. Restoring the generator from g.random is left to the caller, as none is passed in.
void SimBoard::resume(const SavedGame& g) {
    grid = g.numbers;
    state = g.state;
    turnEnd = g.turnEnd;
    magicWaiting = 0;
    rainbowWaiting = false;
    queued_.assign(g.queuedDrops.begin(), g.queuedDrops.end());
    rdmCellCount = 0;
    for (const auto& row : grid)
        for (int n : row) rdmCellCount += isCashNumber(n);
}

SavedGame SimBoard::saved(const engine::Random& rng) const {
    SavedGame g;
    g.numbers = grid;
    g.state = state;
    g.turnEnd = turnEnd;
    g.random = rng.state();
    g.queuedDrops.assign(queued_.begin(), queued_.end());
    return g;
}

void SimBoard::mergingTaps(std::vector<Place>& out) {
    out.clear();
    for (int r = BOARD_SIZE_Y - 1; r >= 0; --r)
        for (int c = BOARD_SIZE_X - 1; c >= 0; --c)
            if (isTipCandidate(grid, {r, c}, work_)) out.push_back({r, c});
}

void SimBoard::cashTiles(std::vector<Place>& out) const {
    out.clear();
    for (int r = 0; r < BOARD_SIZE_Y; ++r)
        for (int c = 0; c < BOARD_SIZE_X; ++c)
            if (isCashNumber(grid[r][c])) out.push_back({r, c});
}

// On entry groups_ has to hold the result of a search. Each pass does one thing, in this order:
// the found merges, a waiting rainbow blast, the waiting magic blasts. Then the whole board is
// searched again, so blasts wait until no merge is left.
double SimBoard::chain(double t, engine::Random& rng, TurnLog& log) {
    for (;;) {
        if (!groups_.empty()) {
            ++log.steps;
            // Has to run while the grid still holds the merging numbers; the loop below overwrites
            // them.
            updateScore(state, groups_, grid);
            const float dm = state.durationMultiply;
            float longest = 0;
            for (const MergeGroup& group : groups_) {
                const Place o = group.front().place;
                const int n = grid[o.row][o.col];
                const int maxLength = maxPathLength(group);
                for (size_t i = 0; i < group.size(); ++i) {
                    const Place p = group[i].place;
                    const int m = grid[p.row][p.col];
                    if (isCashNumber(m)) log.cashLeft.push_back({t + leaveDelay(group[i].movePath, maxLength, dm), m == CELL_PP_NUMBER});
                }
                // A tapped cash tile has no number of its own to raise: tap() sets checkingNumber_
                // to the record less one, so with a record of 12 it holds 11 and the tile becomes
                // 12.
                const int newNumber = isCashNumber(n) ? checkingNumber_ + 1 : mergedNumber(n);
                log.combine10 += n == 9;
                log.combine12 += n == 11;
                log.combine15 += n == 14;
                // The magic-blast draw comes first; a group that leaves one never makes a rainbow.
                if (rollMagicBlast(rng, newNumber, state.currentReached)) {
                    ++magicWaiting;
                } else if (rollRainbowCondition(rng, state.mergeStreak, static_cast<int>(group.size()), state.currentReached) &&
                           canCreateRainbowBlast(state, rainbowWaiting)) {
                    // The roll comes before canCreateRainbowBlast() in the condition, so a draw it
                    // makes is spent even when no blast may be created; swapping the two would
                    // shift the later draws.
                    rainbowWaiting = true;
                    state.swapCountToCreateRainbowBlast = RAINBOW_BLAST_COOLDOWN;
                }
                if (processReached(state, newNumber).reached) log.reached.push_back(newNumber);
                // Entry 0 is where the new number lands, so only the other places are emptied for
                // the refill.
                for (size_t i = 1; i < group.size(); ++i) grid[group[i].place.row][group[i].place.col] = 0;
                grid[o.row][o.col] = newNumber;
                // The groups of a step merge at the same time, so the refill waits for the
                // slowest.
                longest = std::max(longest, MergeTiming::newTileDelay(maxLength, dm));
            }
            t += wait(MergeTiming::refillDelay(longest, dm));
            planRefill(grid, rng, state, queued_, plan_);
            t += wait(MergeTiming::searchAfterRefill(state.durationMultiply));
        } else if (rainbowWaiting) {
            // A rainbow blast supersedes the magic ones.
            rainbowWaiting = false;
            magicWaiting = 0;
            ++log.rainbowBlasts;
            t = wholeBoardDrop(t + rainbowSeconds(dmOf(state)), rng, log);
        } else if (magicWaiting > 0) {
            targets_.clear();
            // Each search is given the places already picked; when it finds none, fewer tiles than
            // waiting blasts are destroyed.
            for (int i = 0; i < magicWaiting; ++i)
                if (auto p = findLowestCell(grid, targets_)) targets_.push_back(*p);
            magicWaiting = 0;
            if (targets_.empty()) return t;
            const double dm = dmOf(state);
            t += wait(BLASTING_DURATION * 0.8 * dm) + wait(MAGIC_TILE_DELAY);
            scoreDestroyedTiles(state, grid, targets_);
            for (const Place& p : targets_) grid[p.row][p.col] = 0;
            t += wait(CELL_DESTROY_DURATION * dmOf(state));
            planRefill(grid, rng, state, queued_, plan_);
            t += wait(MergeTiming::searchAfterRefill(state.durationMultiply));
        } else {
            return t;
        }
        searchWholeBoard();
    }
}

void SimBoard::searchWholeBoard() {
    rdmCellCount = 0;
    for (const auto& row : grid)
        for (int n : row) rdmCellCount += isCashNumber(n);
    findGroupsWholeBoard(grid, work_, groups_);
}

// Shared by the hammer and the rainbow blast. Returns the time at which the next search is due but
// leaves groups_ as it was, so the caller has to search before chaining on.
double SimBoard::wholeBoardDrop(double t, engine::Random& rng, TurnLog& log) {
    t += wait(DROP_SCORE_DELAY * dmOf(state));
    scoreWholeBoardDrop(state, grid);
    // Cash tiles are logged as gone once they have fallen; the refill runs on its own delay,
    // counted from the same t.
    const double fall = wait(dmOf(state));
    for (int r = 0; r < BOARD_SIZE_Y; ++r)
        for (int c = 0; c < BOARD_SIZE_X; ++c) {
            if (isCashNumber(grid[r][c])) log.cashLeft.push_back({t + fall, grid[r][c] == CELL_PP_NUMBER});
            grid[r][c] = 0;
        }
    const RainbowBonus b = rainbowProgressionBonus(state);
    if (b.reach > 0) {
        if (processReached(state, b.reach).reached) log.reached.push_back(b.reach);
    } else if (b.widenSpawn) {
        state.currentSpawnRange += 1;
    }
    t += wait(DROP_REFILL_DELAY * dmOf(state));
    planRefill(grid, rng, state, queued_, plan_);
    return t + wait(MergeTiming::searchAfterRefill(state.durationMultiply));
}

// The chain has settled: the turn end that the last tap or booster left behind.
void SimBoard::settleAfterChain(TurnLog& log, double t) {
    log.settle = t;
    // turnEnd is not cleared, so a cash tile tapped after an ordinary tap runs the Swap case
    // again. Boosters reset the turn counters without moving the multiplier's countdown.
    switch (turnEnd) {
        case TurnEnd::Swap:
            decreaseSwapCountToResetScoreMultiplier(state);
            resetTurnCounters(state);
            break;
        case TurnEnd::Booster: resetTurnCounters(state); break;
        case TurnEnd::None: break;
    }
}

TurnLog SimBoard::tap(Place p, engine::Random& rng) {
    TurnLog log;
    if (!onBoard(p.row, p.col) || grid[p.row][p.col] == 0) return log;
    log.accepted = true;
    if (isCashNumber(grid[p.row][p.col])) {
        // No life, no tap counted; the chain ends with the turn end left behind.
        checkingNumber_ = state.currentReached - 1;
        groups_.clear();
        groups_.push_back(cashTileGroup(p));
        settleAfterChain(log, chain(0, rng, log));
        return log;
    }
    state.chainMergeCount = 0;
    grid[p.row][p.col] += 1;
    state.swapCount += 1;
    // Counted down before the chain, so a rainbow blast created by this very tap starts with the
    // full cooldown.
    state.swapCountToCreateRainbowBlast = std::max(0, state.swapCountToCreateRainbowBlast - 1);
    const double search = wait(CHECK_MERGE_DELAY * dmOf(state));
    turnEnd = TurnEnd::Swap;
    // Only this tile changed, so groups are sought from it alone.
    const Place starts[1] = {p};
    findGroupsFrom(grid, starts, work_, groups_);
    if (groups_.empty()) {
        // Costs one life, and a stock above FULL_LIFE falls back to it: FULL_LIFE + 3 becomes
        // FULL_LIFE, not FULL_LIFE + 2.
        state.life = std::min(state.life - 1, FULL_LIFE);
        if (state.life <= 0) {
            log.gameOver = true;
            log.settle = search;
            return log;
        }
        log.settle = search;
        // Without a merge the multiplier's countdown still moves, but the turn counters are not
        // reset.
        decreaseSwapCountToResetScoreMultiplier(state);
        return log;
    }
    settleAfterChain(log, chain(search, rng, log));
    return log;
}

TurnLog SimBoard::numberUp(Place p, engine::Random& rng) {
    TurnLog log;
    if (!onBoard(p.row, p.col) || grid[p.row][p.col] <= 0) return log;
    log.accepted = true;
    const int n = grid[p.row][p.col] + NUMBER_UP_AMOUNT;
    if (processReached(state, n).reached) log.reached.push_back(n);
    grid[p.row][p.col] = n;
    const double search = wait(NUMBER_UP_SEARCH_DELAY * dmOf(state));
    turnEnd = TurnEnd::Booster;
    const Place starts[1] = {p};
    findGroupsFrom(grid, starts, work_, groups_);
    // Unlike a tap, a booster that merges nothing costs no life and still settles as a full turn
    // end.
    if (groups_.empty()) {
        settleAfterChain(log, search);
        return log;
    }
    settleAfterChain(log, chain(search, rng, log));
    return log;
}

TurnLog SimBoard::rearrange(engine::Random& rng) {
    TurnLog log;
    log.accepted = true;
    turnEnd = TurnEnd::Booster;
    Vantor::CollectionX::shuffle(grid, rng);
    const double search = wait(REARRANGE_SEARCH_DELAY * dmOf(state));
    searchWholeBoard();
    settleAfterChain(log, chain(search, rng, log));
    return log;
}

TurnLog SimBoard::hammer(engine::Random& rng) {
    TurnLog log;
    log.accepted = true;
    turnEnd = TurnEnd::Booster;
    const double t = wholeBoardDrop(wait(HAMMER_DELAY) + hammerSeconds(dmOf(state)), rng, log);
    // The drop replaced the board, and groups_ still holds an earlier search, which chain() would
    // otherwise merge.
    searchWholeBoard();
    settleAfterChain(log, chain(t, rng, log));
    return log;
}

// Meant for a settled turn. The flags are cleared as they are read, so a second call gives no
// cards, and the generator is drawn from only when a combo card is due.
std::vector<CashEvent> SimBoard::takeCards(engine::Random& rng) {
    std::vector<CashEvent> cards;
    if (state.willShowComboCardReward) {
        state.willShowComboCardReward = false;
        cards.push_back(comboCardFor(rng.range(0, 100)));
    }
    if (state.willShowMergeCardReward) {
        state.willShowMergeCardReward = false;
        cards.push_back(MERGE_PP);
    }
    return cards;
}

bool SimBoard::coinFlyOut(engine::Random& rng, bool gateOn) {
    if (!RdmCoinFlyOutMeta::shouldFlyOut(gateOn, state.currentReached, rdmCellCount)) return false;
    std::vector<Place> taken;
    // Draws again until the two places differ; range() has to exclude its upper end for them to
    // lie on the board.
    while (taken.size() < 2) {
        const Place p{rng.range(0, BOARD_SIZE_Y), rng.range(0, BOARD_SIZE_X)};
        if (std::find(taken.begin(), taken.end(), p) == taken.end()) taken.push_back(p);
    }
    for (size_t i = 0; i < taken.size(); ++i) {
        int& n = grid[taken[i].row][taken[i].col];
        if (isCashNumber(n)) continue;
        n = i == 0 ? CELL_PP_NUMBER : CELL_AM_NUMBER;
        // Counted by hand because no search runs here; the next call then sees these tiles on the
        // board.
        ++rdmCellCount;
    }
    return true;
}

}  // namespace economy
