#pragma once
#include "ads/AdTypes.h"

namespace Vantor {

// What the ad manager needs of one ad network, per format: readiness, load, show, and status
// reports through the callback given at init. The base serves nothing: never ready, and
// every request is ignored.
class AdAdapter {
public:
    virtual ~AdAdapter() = default;

    AdStatusCallback interstitialCallback, rewardedCallback, bannerCallback;

    virtual void destroy();
    virtual void initInterstitial(AdStatusCallback callback) { interstitialCallback = std::move(callback); }
    virtual bool isInterstitialReady() { return false; }
    virtual void loadInterstitial() {}
    virtual void showInterstitial() {}
    virtual void initRewarded(AdStatusCallback callback) { rewardedCallback = std::move(callback); }
    virtual bool isRewardedReady() { return false; }
    virtual void loadRewarded() {}
    virtual void showRewarded() {}
    virtual void displayBanner() {}
    virtual void hideBanner() {}
    virtual void initBanner(AdStatusCallback callback) { bannerCallback = std::move(callback); }
    virtual void loadAndShowBanner() {}
};

}  // namespace Vantor
