#pragma once
#include <array>

#include "app/Events.h"

// What a booster costs in the shop.
struct BoosterInfo {
    BoosterType type = BoosterType::None;
    int price = 0;  // diamonds
};

// The booster inventory, one stored count per booster type (1 of each on a new installation).
// Counts live in the encrypted store under "booster_{Type}"; every change is written and saved
// at once and announced with BoosterChangedEvent, so buttons and popups only need to listen.
class BoosterHelper {
public:
    static constexpr int DEFAULT_COUNT = 1;

    static const BoosterInfo boosterNumberUp;   // 100 diamonds
    static const BoosterInfo boosterRearrange;  // 100 diamonds
    static const BoosterInfo boosterBomb;       // the Hammer, 150 diamonds
    // The record of `type`; a None record (price 0) for None.
    static const BoosterInfo& getInfo(BoosterType type);

    // Loads the three counts (start-up; calling it again reloads from the store). A new
    // installation stores the default of 1 each.
    static void init();
    static int getCount(BoosterType type);  // 0 for None
    // count += amount (amount may be negative), persists, saves and raises BoosterChangedEvent.
    // Ignored for None.
    static void update(BoosterType type, int amount);
    // Adds one (a purchase or a reward).
    static void addOne(BoosterType type) { update(type, 1); }
    // Spends one when at least one is owned; false (and nothing changes) otherwise.
    static bool useOne(BoosterType type);

private:
    static std::array<int, 4> counts;
};
