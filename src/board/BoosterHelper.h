#pragma once
#include <array>

#include "app/Events.h"

// The booster inventory, one stored count per booster type (1 of each on a new installation).
class BoosterHelper {
public:
    static constexpr int DEFAULT_COUNT = 1;
    static void init();
    static int getCount(BoosterType type);

private:
    static std::array<int, 4> counts;
};
