#pragma once
#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

#include "board/BlastRules.h"
#include "board/BoardRules.h"
#include "board/CashRules.h"
#include "board/SavedGame.h"
#include "platform/engine/Random.h"

// The board of one simulated game, played by the rules alone: the conductor GameController is
// for the screen, this one for the simulator. It asks the same rules (board/BoardRules,
// BlastRules, CashRules) in the same order as the game, drawing from one generator where the
// game draws from its world's, so that a seed and a sequence of taps give the game's boards.
// Instead of scheduling steps it adds their durations up: every happening of a turn comes with
// its time in seconds after the turn began.
namespace economy {

// A timed step of the game ends on the first frame (1/60 s) at or after its delay.
inline double stepSeconds(double seconds) { return std::ceil(std::max(0.0, seconds) * 60 - 1e-4) / 60; }

// What one turn (a tap, a cash tile, a booster) did, with times from its start.
struct TurnLog {
    bool accepted = false;
    bool gameOver = false;  // the last life went; nothing else follows
    int steps = 0;          // merge steps of the chain
    // The turn-end bookkeeping runs (the cards are raised after it), then the meta pass.
    double settle = 0;
    // Cash tiles that finished leaving the board, with their kind.
    struct CashLeft {
        double at = 0;
        bool pp = true;
    };
    std::vector<CashLeft> cashLeft;
    std::vector<int> reached;  // new records made, in order
    int combine10 = 0, combine12 = 0, combine15 = 0, rainbowBlasts = 0;
};

class SimBoard {
public:
    board::Grid grid{};
    board::BoardState state;
    board::TurnEnd turnEnd = board::TurnEnd::None;
    int magicWaiting = 0;
    bool rainbowWaiting = false;
    // Cash tiles on the board as the last whole-board search counted them (rdmCellCount).
    int rdmCellCount = 0;

    // A new game: fresh values, the deal from rng.
    void newGame(engine::Random& rng, int bestScore);
    // A game played on after a restart.
    void resume(const board::SavedGame& saved);
    board::SavedGame saved(const engine::Random& rng) const;

    // A tap on the tile at p: an ordinary tile is raised by one, a cash tile explodes with its
    // neighbours. Not accepted on an empty place.
    TurnLog tap(board::Place p, engine::Random& rng);
    // Boosters: NumberUp on the tile at p, Rearrange, Hammer (the 0.5 s before the hammer included).
    TurnLog numberUp(board::Place p, engine::Random& rng);
    TurnLog rearrange(engine::Random& rng);
    TurnLog hammer(engine::Random& rng);

    // The cards of the turn end, in the game's order: the combo card (its currency drawn) and
    // the merge card. Clears the flags.
    std::vector<board::CashEvent> takeCards(engine::Random& rng);
    // The coin fly-out at the end of a turn with the gate open, from record 10 on while no
    // cash tile is on the board: two distinct random places become a PayPal and an Amazon
    // cash tile. True when it flew.
    bool coinFlyOut(engine::Random& rng, bool gateOn);

    // Taps that merge (hint candidates), cash tiles, in the hint's scan order.
    void mergingTaps(std::vector<board::Place>& out);
    void cashTiles(std::vector<board::Place>& out) const;

private:
    // Merge steps from `groups` found at time t, then the blasts, until the board is stable.
    double chain(double t, engine::Random& rng, TurnLog& log);
    double wholeBoardDrop(double t, engine::Random& rng, TurnLog& log);
    void settleAfterChain(TurnLog& log, double t);
    // The whole-board search: cash tiles recounted, then every group of the board.
    void searchWholeBoard();

    std::vector<board::MergeGroup> groups_;
    board::SearchWork work_;
    board::RefillPlan plan_;
    std::deque<int> queued_;  // stays empty: no script queues refills here
    std::vector<board::Place> targets_;
    int checkingNumber_ = 0;  // of the cash tile being tapped
};

// How long the meta pass holds the board after a coin fly-out: the delay, the flight of the
// shots from the counters to their tiles (0.6 to 1.2 s on the game's screen; its middle) and the
// second after the hit.
inline constexpr double COIN_FLY_OUT_SECONDS = 0.5 + 0.9 + 1.0;

}  // namespace economy
