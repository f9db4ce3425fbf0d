/*
 * Serves booster counts from an array in memory and mirrors each change to the encrypted store.
 * The counts are 0 until init has run. Spending and adding both go through update, which changes
 * the array, writes and saves, and only then raises the event, so a listener that reads getCount
 * already gets the new value.
 */
#include "board/BoosterHelper.h"

#include "app/PrefKeys.h"
#include "platform/Services.h"

// Slots are picked by the enum's numeric value, so a new booster type needs a value below 4 or a
// longer array.
std::array<int, 4> BoosterHelper::counts{};

const BoosterInfo BoosterHelper::boosterNumberUp{BoosterType::NumberUp, 100};
const BoosterInfo BoosterHelper::boosterRearrange{BoosterType::Rearrange, 100};
const BoosterInfo BoosterHelper::boosterBomb{BoosterType::Hammer, 150};

namespace {
bool isBooster(BoosterType t) { return t == BoosterType::NumberUp || t == BoosterType::Rearrange || t == BoosterType::Hammer; }
}  // namespace

const BoosterInfo& BoosterHelper::getInfo(BoosterType type) {
    static const BoosterInfo none{};
    switch (type) {
        case BoosterType::NumberUp: return boosterNumberUp;
        case BoosterType::Rearrange: return boosterRearrange;
        case BoosterType::Hammer: return boosterBomb;
        case BoosterType::None: break;
    }
    return none;
}

void BoosterHelper::init() {
    auto* store = platform::services().encrypted;
    bool wrote = false;
    for (BoosterType t : {BoosterType::NumberUp, BoosterType::Rearrange, BoosterType::Hammer}) {
        int& c = counts[static_cast<int>(t)];
        // Without a store each count restarts at the default and changes last only as long as the
        // process.
        if (!store) {
            c = DEFAULT_COUNT;
            continue;
        }
        const std::string key = PrefKeys::boosterKey(t);
        // A new installation writes its gift at once, so the inventory is on record from the start.
        if (!store->hasKey(key)) {
            store->setInt(key, DEFAULT_COUNT);
            wrote = true;
        }
        c = store->getInt(key, DEFAULT_COUNT);
    }
    if (wrote) store->save();
}

int BoosterHelper::getCount(BoosterType type) {
    return isBooster(type) ? counts[static_cast<int>(type)] : 0;
}

void BoosterHelper::update(BoosterType type, int amount) {
    if (!isBooster(type)) return;
    int& c = counts[static_cast<int>(type)];
    c += amount;
    if (auto* store = platform::services().encrypted) {
        store->setInt(PrefKeys::boosterKey(type), c);
        store->save();
    }
    BoosterChangedEvent::trigger(type);
}

// With one left, the first call takes the count to 0 and returns true; the next returns false and
// raises no event.
bool BoosterHelper::useOne(BoosterType type) {
    if (getCount(type) <= 0) return false;
    update(type, -1);
    return true;
}
