#pragma once
#include <optional>
#include <string_view>

#include "app/Currency.h"
#include "board/BoardRules.h"

// The board's side of the cash economy as plain rules: which cash event a tap, a turn end or
// a cash tile leaving the board raises, and the group a tapped cash tile explodes with. The
// reward engine decides what (if anything) an event pays.
namespace board {

// One cash event of the board: the currency it pays in and the engine's event name.
struct CashEvent {
    Vantor::Currency currency = Vantor::Currency::PayPal;
    std::string_view name;
    constexpr bool operator==(const CashEvent&) const = default;
};

inline constexpr CashEvent FREE_PP{Vantor::Currency::PayPal, "FreePP"};
inline constexpr CashEvent FREE_AM{Vantor::Currency::Amazon, "FreeAM"};
inline constexpr CashEvent COMBO_PP{Vantor::Currency::PayPal, "ComboPP"};
inline constexpr CashEvent COMBO_AM{Vantor::Currency::Amazon, "ComboAM"};
inline constexpr CashEvent MERGE_PP{Vantor::Currency::PayPal, "MergePP"};
inline constexpr CashEvent LEVEL_PP{Vantor::Currency::PayPal, "LevelPP"};
inline constexpr CashEvent LEVEL_AM{Vantor::Currency::Amazon, "LevelAM"};

// Seconds from the tap to its free card, and from a cash tile leaving to its event.
inline constexpr float FREE_CARD_DELAY = 1.f;
inline constexpr float LEVEL_EVENT_DELAY = 0.1f;
inline constexpr int LEVEL_EVENT_TIMER_ID = -321;

// The free card due at this tap, once per installation each: PayPal on the game's first tap,
// Amazon on its second.
constexpr std::optional<CashEvent> freeCardFor(int swapCount, bool ppGiven, bool amGiven) {
    if (swapCount == 1 && !ppGiven) return FREE_PP;
    if (swapCount == 2 && !amGiven) return FREE_AM;
    return std::nullopt;
}

// The combo card's currency from a uniform draw in 0..99: Amazon above 64 (35 %).
constexpr CashEvent comboCardFor(int draw) { return draw > 64 ? COMBO_AM : COMBO_PP; }

constexpr CashEvent levelEventFor(bool isPP) { return isPP ? LEVEL_PP : LEVEL_AM; }

// A tapped cash tile's group: the tile first (path 0), then every neighbour on the board,
// whatever its number, in the order up, down, left, right, each one step away. The group
// collapses into a tile of currentReached at the cash tile's place.
MergeGroup cashTileGroup(Place p);

}  // namespace board
