#include "meta/DiamondHelper.h"

#include "platform/Services.h"

int DiamondHelper::diamonds = 0;

void DiamondHelper::initDiamonds() {
    auto* store = platform::services().encrypted;
    diamonds = store ? store->getInt("diamonds", 0) : 0;
}
