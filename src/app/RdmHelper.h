#pragma once
#include <functional>
#include <string>

// The reward gate. isRdmEnabled is true exactly when the reward engine is open and the boot
// object does not disable it; reInit recomputes it and raises RdmStatusChangedEvent when it
// changed.
struct RdmHelper {
    static bool isRdmEnabled;
    static void reInit();
    // The validated rewarded video of cash features: on success the reward engine counts the
    // watched ad (while the gate is open) before onSuccess runs. Logs the request and the
    // success for itemId. Defined with the ad manager (ads/RdmHelperAds.cpp).
    static void showRewardedVideoValidated(const std::string& itemId, std::function<void()> onSuccess,
                                           std::function<void()> onFailed);
};
