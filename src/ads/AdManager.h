#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ads/AdAdapter.h"
#include "ads/AdTypes.h"
#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"

namespace Vantor {

// The one ad manager of the process: a persistent node that picks an adapter per format 1 s
// after start, shows interstitials, rewarded videos and the banner through it, and turns the
// adapter's status reports into the callers' callbacks one frame later (so no caller runs
// inside a network callback). AdActionEvent Show is raised right before a full-screen ad and
// exactly one Hide follows it.
//
// Every show request is answered: a second rewarded video asked for while one is out is
// refused with a failure, a rewarded video that closes without reward or failure fails after
// a short grace, and an interstitial that never reports closing is finished after a time-out.
class AdManager : public engine::Node {
public:
    static constexpr int DEFAULT_INTERSTITIAL_PRIORITY = 3;
    static constexpr int DEFAULT_REWARDED_PRIORITY = 3;
    static constexpr int DEFAULT_BANNER_PRIORITY = 3;
    static constexpr float ADAPTER_SETUP_DELAY = 1.0f;
    static constexpr float FIRST_INTERSTITIAL_LOAD_DELAY = 30.f;
    static constexpr float INTERSTITIAL_RELOAD_DELAY = 30.f;
    // A rewarded video's reward may trail its close by a moment on some networks.
    static constexpr float REWARDED_CLOSE_GRACE = 1.0f;
    static constexpr float INTERSTITIAL_TIMEOUT = 60.f;
    static constexpr const char* NO_ADS_MESSAGE = "No more ads are available, please try again later!";

    AdManager();
    ~AdManager() override;

    // The manager, created (as a persistent node of the current world) on first access.
    static AdManager& instance();
    static AdManager* instanceOrNull() { return _instance; }

    bool initialized = false;
    std::shared_ptr<AdAdapter> interstitialAdapter, rewardedAdapter, bannerAdapter;
    std::string interstitalServiceName, rewardedServiceName, bannerServiceName;
    int interstitialPriority = 0, rewardedPriority = 0, bannerPriority = 0;
    int interstitialFactor = 1, rewardedFactor = 1, bannerFactor = 1;
    bool isLoadingInterstitial = false;
    bool isLoadingBanner = false, isLoadedBanner = false;
    std::function<void()> interstitialAdFinishCallback;
    std::function<void(bool)> rewardedAdFinishCallback;
    std::function<void()> bannerAdPresentCallback;

    void startupInit();

    bool isInterstitialAdReady();
    void loadInterstitialAd();
    // finishCallback runs once the interstitial is over, or at once when none can show.
    void showInterstitialAd(std::function<void()> finishCallback);

    bool isRewardedAdReady();
    void loadRewardedAd();
    // callback(true) when the video paid out, callback(false) when it failed or was skipped.
    // Nothing at all when no video is ready; callback(false) at once while another one is out.
    void showRewardedVideo(std::function<void(bool)> callback);
    // The gate of every ad-paid reward: onSuccess after the reward, onFailed otherwise; with no
    // video ready, the "no more ads" toast and onFailed at once.
    void showRewardedVideoValidated(std::function<void()> onSuccess, std::function<void()> onFailed);

    void loadAndShowBannerAd(std::function<void()> onShow);
    void displayBanner();
    void hideBanner();
    bool isBannerAdLoaded() const { return isLoadedBanner; }

    bool isShowingInterstitial() const { return showingInterstitial_; }
    bool isShowingRewarded() const { return showingRewarded_; }

    // Adapter set-up for one format from its priority's current digit (public for tests).
    void setupAdapter(AdFormat format);

private:
    struct Slot {
        std::shared_ptr<AdAdapter>* adapter;
        std::string* serviceName;
        int* priority;
        int* factor;
    };
    Slot slot(AdFormat format);
    void onStatus(AdFormat format, AdStatus status, const std::string& message);
    void onInterstitialStatus(AdStatus status, const std::string& message);
    void onRewardedStatus(AdStatus status, const std::string& message);
    void onBannerStatus(AdStatus status, const std::string& message);
    void onLoadFailed(AdFormat format, const std::string& message);
    void finishInterstitial();
    void finishRewarded(bool result, uint64_t show);
    void nextFrame(std::function<void()> f);
    void afterSeconds(float seconds, std::function<void()> f);

    static AdManager* _instance;
    bool showingInterstitial_ = false, showingRewarded_ = false;
    uint64_t interstitialShow_ = 0, rewardedShow_ = 0;  // serials of the shows, for late timers
};

}  // namespace Vantor

using Vantor::AdManager;
