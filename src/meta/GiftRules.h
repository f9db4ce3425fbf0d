#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Currency.h"

// The interval gift boxes' timing and the number-reward strip's progress, over plain values
// and a clock in real seconds.
namespace gift {

// The PayPal box and the Amazon box take turns.
enum class Box { PayPal, Amazon };
// Off: no box (gate off, or stopped by a tap with the gate off). Closed: up, counting down to
// opening. Open: open, counting down to leaving. Paying: tapped, waiting for the collect flow.
// Switching: going away before the other box comes up.
enum class Phase { Off, Closed, Open, Paying, Switching };
// The presentation states a box is sent to.
enum class Trigger { Appear, Open, Disappear };

inline constexpr double CLOSED_SECONDS = 31;
inline constexpr double OPEN_SECONDS = 21;
inline constexpr double SWITCH_SECONDS = 0.5;

constexpr std::string_view enumName(Box b) { return b == Box::PayPal ? "PayPal" : "Amazon"; }
constexpr std::string_view enumName(Phase p) {
    switch (p) {
        case Phase::Off: return "Off";
        case Phase::Closed: return "Closed";
        case Phase::Open: return "Open";
        case Phase::Paying: return "Paying";
        case Phase::Switching: return "Switching";
    }
    return "";
}

struct Cycle {
    Phase phase = Phase::Off;
    Box current = Box::PayPal;
    double since = 0;   // when the phase began
    int serial = 0;     // counts set-ups, so a payment of an earlier cycle cannot move this one
};

struct Event {
    Trigger trigger;
    Box box;
};

// Set-up (the meta's start and every gate change): with the gate on the PayPal box comes up now.
void setup(Cycle& c, bool gateOn, double now, std::vector<Event>* fired);
// Moves through every phase boundary up to now, in order.
void advance(Cycle& c, double now, std::vector<Event>* fired);
// Seconds left of the running countdown (Closed or Open); 0 when none runs.
double countdownLeft(const Cycle& c, double now);
// The countdown in whole seconds, as shown.
int64_t countdownShown(const Cycle& c, double now);

struct Tap {
    bool pays = false;
    Vantor::Currency currency = Vantor::Currency::PayPal;
    std::string_view eventName;  // "CountPP" or "CountAM"
    int serial = 0;              // hand back to paid()
};
// A tap on the box pays once per appearance, while it is up (closed or open).
Tap tap(Cycle& c, bool gateOn, double now);
// The collect flow of that tap ended: the box goes away and the other one follows.
void paid(Cycle& c, int serial, double now, std::vector<Event>* fired);

}  // namespace gift

namespace numberreward {

// Tiles whose first arrival in a game shows the strip, in order.
inline constexpr std::array<int, 5> NUMBERS{6, 8, 10, 12, 15};
std::optional<int> indexOf(int number);
// The bar at item k: k / 4.
inline float barFor(int index) { return static_cast<float>(index) / static_cast<float>(NUMBERS.size() - 1); }

}  // namespace numberreward
