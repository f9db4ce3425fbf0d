#include "board/BoosterHelper.h"

#include "app/PrefKeys.h"
#include "platform/Services.h"

std::array<int, 4> BoosterHelper::counts{};

void BoosterHelper::init() {
    auto* store = platform::services().encrypted;
    for (BoosterType t : {BoosterType::NumberUp, BoosterType::Rearrange, BoosterType::Hammer})
        counts[static_cast<int>(t)] = store ? store->getInt(PrefKeys::boosterKey(t), DEFAULT_COUNT) : DEFAULT_COUNT;
}

int BoosterHelper::getCount(BoosterType type) {
    int i = static_cast<int>(type);
    return i > 0 && i < 4 ? counts[i] : 0;
}
