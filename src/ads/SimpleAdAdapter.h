#pragma once
#include "ads/AdAdapter.h"
#include "platform/ads/AdNetwork.h"

namespace Vantor {

// The adapter over the native advertising SDK (platform::services().adNetwork): forwards
// readiness and shows, and turns the SDK's listener calls into status reports. The SDK loads
// ads by itself, so a load only reports an ad that is already there.
class SimpleAdAdapter : public AdAdapter,
                        public platform::InterstitialListener,
                        public platform::RewardedVideoListener,
                        public platform::BannerListener {
public:
    static constexpr const char* PLACEMENT = "test";

    SimpleAdAdapter() = default;
    ~SimpleAdAdapter() override;
    SimpleAdAdapter(const SimpleAdAdapter&) = delete;
    SimpleAdAdapter& operator=(const SimpleAdAdapter&) = delete;

    bool isInited = false;

    void initInterstitial(AdStatusCallback callback) override;
    void initRewarded(AdStatusCallback callback) override;
    void initBanner(AdStatusCallback callback) override;
    bool isInterstitialReady() override;
    bool isRewardedReady() override;
    void loadInterstitial() override;
    void loadRewarded() override;
    void showInterstitial() override;
    void showRewarded() override;
    void loadAndShowBanner() override;
    void displayBanner() override;
    void hideBanner() override;

    // SDK listeners.
    void onInterstitialAdClose(const std::string& unitId) override;
    void onRewardedVideoAdPlayFail(const std::string& unitId, int code, const std::string& message) override;
    void onRewardedVideoAdPlayClosed(const std::string& unitId) override;
    void onReward(const std::string& unitId) override;
    void onAdImpress(const std::string& unitId) override;
    void onBannerAdLoadFailed(const std::string& unitId, int code, const std::string& message) override;

private:
    void registerOnce();
    platform::AdNetwork* network() const;
    platform::AdNetwork* registeredWith_ = nullptr;
};

}  // namespace Vantor
