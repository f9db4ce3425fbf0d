#pragma once
#include <array>
#include <string>
#include <string_view>

#include "app/Currency.h"
#include "platform/engine/Random.h"

// The lucky wheel's rules: the eight slot values, the spin length and the snap that picks the
// winning slot. Slot k sits under the pointer when the wheel's angle is 45 x k.
namespace wheel {

inline constexpr int NUM_ITEMS = 8;
inline constexpr int ID_REWARD_PP = -1;
inline constexpr int ID_REWARD_AM = -2;
inline constexpr float ANGLE_PER_ITEM = 45.f;
inline constexpr float SNAP_THRESHOLD = 13.5f;                    // 0.3 of a slot
inline constexpr int DIAMOND_MIN = 60, DIAMOND_MAX = 399;        // inclusive
inline constexpr float SPIN_SPEED = 300.f;                        // degrees per second
inline constexpr float SNAP_SPEED = 8.f;                          // degrees per second
inline constexpr float STOP_BEFORE_END = 0.2f;                    // seconds

using Slots = std::array<int, NUM_ITEMS>;

// With the reward gate on: two PayPal, two Amazon and four diamond slots; off: eight diamond
// slots. Diamond amounts are random in 60..399; the order is shuffled.
Slots fillSlots(bool gateOn, engine::Random& rng);

struct Spin {
    float from = 0, to = 0;  // degrees
    float duration = 0;      // |to - from| / 300 seconds, eased in and out
};
// Six full turns plus 0..719 degrees more from the current angle.
Spin planSpin(float currentAngle, engine::Random& rng);

struct Snap {
    float from = 0;          // the stop angle, in [0, 360)
    float target = 0;        // a slot boundary, 45 x k
    int winningIndex = 0;    // k modulo 8
    float duration = 0;      // at 8 degrees per second
};
// The stop angle snaps back to the slot below when less than 13.5 degrees past it, otherwise on
// to the next slot.
Snap snapAt(float angle);

enum class PrizeKind { Diamonds, PayPal, Amazon };
struct Prize {
    PrizeKind kind = PrizeKind::Diamonds;
    int diamonds = 0;                                     // Diamonds only
    Vantor::Currency currency = Vantor::Currency::Diamond;
    std::string_view eventName;                           // the collect event of cash prizes
};
Prize prizeOf(int slotValue, int multiply);

// The slot's text: "#,##0" diamonds, empty for cash slots (they show an icon).
std::string slotLabel(int slotValue);

}  // namespace wheel
