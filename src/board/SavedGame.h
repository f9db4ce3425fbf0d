#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/BoardRules.h"
#include "platform/engine/Random.h"

namespace platform {
class PrefStore;
}

// A game in progress as a plain record, so that a game that was closed, killed or crashed is
// played on at the next start. The board writes one whenever it settles (board Idle) after a
// turn or a booster. It holds everything the next turn reads, the random source included, so
// that the next tap after a restart gives what it would have given without one.
namespace board {

constexpr int SAVED_GAME_VERSION = 1;
constexpr size_t MAX_SAVED_QUEUED_DROPS = 10000;

// The turn end a cash-tile tap reuses: the one the previous turn or booster left behind.
enum class TurnEnd { None, Swap, Booster };

struct SavedGame {
    Grid numbers{};  // every place filled; -11 / -12 are cash tiles
    BoardState state;
    TurnEnd turnEnd = TurnEnd::None;
    engine::Random::State random{};  // the random source where the next turn finds it
    std::vector<int> queuedDrops;    // refill numbers a script queued and no refill took yet
    bool operator==(const SavedGame&) const = default;
};

std::string writeSavedGame(const SavedGame& game);
// Nothing, and *why, when the text is not a record this version can play on: not a JSON
// object, another version, or a member missing, of the wrong type or out of what the rules
// can produce.
std::optional<SavedGame> readSavedGame(std::string_view text, std::string* why);

// The record in a store under PrefKeys::SAVED_GAME. Storing writes the one key and saves it:
// one transaction. Loading answers nothing when there is no record and logs one it cannot
// read (it stays until the next deal or game over clears it). Clearing saves only when there
// was a record.
bool storeSavedGame(platform::PrefStore& store, const SavedGame& game);
std::optional<SavedGame> loadSavedGame(const platform::PrefStore& store);
void clearSavedGame(platform::PrefStore& store);

// The same on the platform's encrypted store, with the resumeGame setting applied: while it is
// off nothing is saved or loaded (clearing still clears). Without a store all do nothing.
bool saveGameInProgress(const SavedGame& game);
std::optional<SavedGame> loadGameInProgress();
void clearGameInProgress();
// Removes the record in memory only, for the store's next save to commit: the caller's own
// save then makes it one transaction with its writes.
void dropGameInProgress();

}  // namespace board
