/*
 * Tears down the base by dropping the three status callbacks.
 */
#include "ads/AdAdapter.h"

namespace Vantor {

void AdAdapter::destroy() {
    interstitialCallback = nullptr;
    rewardedCallback = nullptr;
    bannerCallback = nullptr;
}

}  // namespace Vantor
