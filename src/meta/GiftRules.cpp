/*
 * Runs the two gift boxes' turn-taking as a state machine over a Cycle and a time passed in by the
 * caller. setup() starts a cycle, advance() moves it through the timed phases, tap() parks it in
 * Paying, and paid() sends it on to Switching. Presentation changes are appended to the caller's
 * event list, which may be null. The end of the file looks up tile numbers for the number-reward
 * strip.
 */
#include "meta/GiftRules.h"

#include <algorithm>
#include <cmath>

namespace gift {

namespace {
void fire(std::vector<Event>* fired, Trigger t, Box b) {
    if (fired) fired->push_back({t, b});
}

Box other(Box b) { return b == Box::PayPal ? Box::Amazon : Box::PayPal; }

void startSwitch(Cycle& c, double at, std::vector<Event>* fired) {
    fire(fired, Trigger::Disappear, c.current);
    c.phase = Phase::Switching;
    c.since = at;
}
}  // namespace

void setup(Cycle& c, bool gateOn, double now, std::vector<Event>* fired) {
    // Raised even when the gate is off, so a payment begun before any set-up no longer matches in
    // paid().
    ++c.serial;
    c.current = Box::PayPal;
    c.since = now;
    c.phase = gateOn ? Phase::Closed : Phase::Off;
    if (gateOn) fire(fired, Trigger::Appear, c.current);
}

void advance(Cycle& c, double now, std::vector<Event>* fired) {
    // Loops because one late call can cross several boundaries. From a set-up at 0, a call at 60
    // opens the box at 31, sends it away at 52 and brings up the other at 52.5, which has then
    // already used 7.5 of its 31 seconds.
    for (;;) {
        switch (c.phase) {
            case Phase::Closed:
                if (now < c.since + CLOSED_SECONDS) return;
                // The phase starts at its boundary, not at now, so late frames do not add up to
                // drift.
                c.since += CLOSED_SECONDS;
                c.phase = Phase::Open;
                fire(fired, Trigger::Open, c.current);
                break;
            case Phase::Open:
                if (now < c.since + OPEN_SECONDS) return;
                startSwitch(c, c.since + OPEN_SECONDS, fired);
                break;
            case Phase::Switching:
                if (now < c.since + SWITCH_SECONDS) return;
                c.since += SWITCH_SECONDS;
                // The box changes only when the switch ends; until then current is still the one
                // going away.
                c.current = other(c.current);
                c.phase = Phase::Closed;
                fire(fired, Trigger::Appear, c.current);
                break;
            case Phase::Off:
            case Phase::Paying: return;
        }
    }
}

double countdownLeft(const Cycle& c, double now) {
    if (c.phase == Phase::Closed) return std::max(0.0, c.since + CLOSED_SECONDS - now);
    if (c.phase == Phase::Open) return std::max(0.0, c.since + OPEN_SECONDS - now);
    return 0;
}

// Cuts the fraction off: 23.5 seconds left shows 23, and the whole last second shows 0.
int64_t countdownShown(const Cycle& c, double now) { return static_cast<int64_t>(std::trunc(countdownLeft(c, now))); }

Tap tap(Cycle& c, bool gateOn, double now) {
    Tap t;
    if (c.phase != Phase::Closed && c.phase != Phase::Open) return t;
    // With the gate off the tap ends the cycle without pay or event, and advance() stays idle
    // until the next setup().
    if (!gateOn) {
        c.phase = Phase::Off;
        c.since = now;
        return t;
    }
    // Leaving Closed or Open here is what makes a second tap on the same box return an empty Tap.
    c.phase = Phase::Paying;
    c.since = now;
    t.pays = true;
    t.serial = c.serial;
    if (c.current == Box::PayPal) {
        t.currency = Vantor::Currency::PayPal;
        t.eventName = "CountPP";
    } else {
        t.currency = Vantor::Currency::Amazon;
        t.eventName = "CountAM";
    }
    return t;
}

void paid(Cycle& c, int serial, double now, std::vector<Event>* fired) {
    if (serial != c.serial || c.phase != Phase::Paying) return;
    startSwitch(c, now, fired);
}

}  // namespace gift

namespace numberreward {

std::optional<int> indexOf(int number) {
    for (size_t i = 0; i < NUMBERS.size(); ++i)
        if (NUMBERS[i] == number) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace numberreward
