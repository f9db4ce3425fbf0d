/*
 * Keeps the diamond balance in memory and writes it through to the encrypted store; with no store
 * the balance starts at 0 and changes last only for the run.
 */
#include "meta/DiamondHelper.h"

#include <climits>
#include <cstdint>

#include "app/PrefKeys.h"
#include "platform/Services.h"

int DiamondHelper::diamonds = 0;

void DiamondHelper::initDiamonds() {
    auto* store = platform::services().encrypted;
    diamonds = store ? store->getInt(PrefKeys::DIAMONDS, 0) : 0;
}

void DiamondHelper::update(int amount) {
    if (amount == 0) return;
    // Added in 64 bits, as the int sum could overflow: INT_MAX - 10 plus 100 ends at INT_MAX.
    const int64_t sum = static_cast<int64_t>(diamonds) + amount;
    diamonds = static_cast<int>(sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : sum);
    if (auto* store = platform::services().encrypted) {
        store->setInt(PrefKeys::DIAMONDS, diamonds);
        store->save();
    }
}

const std::vector<DiamondPack>& DiamondHelper::diamondPacks() {
    static const std::vector<DiamondPack> packs{{"", Vantor::Currency::Ad, FREE_PACK_AMOUNT, "Free"}};
    return packs;
}
