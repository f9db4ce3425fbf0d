/*
 * Runs ads for three formats through network adapters and hands the results back to callers.
 * startupInit schedules the set-up, setupAdapter fills a format's slot from its priority digits,
 * and the handler it installs sends status reports through onStatus to the per-format methods.
 * Those put off the work that ends a show or replaces an adapter to a later frame. A show leaves a
 * callback and a showing flag behind, and the finish methods clear both before answering. Formats
 * that name the same service share one adapter.
 */
#include "ads/AdManager.h"

#include <climits>

#include "ads/AnalyticHelper.h"
#include "ads/SimpleAdAdapter.h"
#include "app/Events.h"
#include "platform/Log.h"
#include "platform/ads/AdNetwork.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"

namespace Vantor {

AdManager* AdManager::_instance = nullptr;

AdManager::AdManager() : Node("AdManager") {
    // The first live manager holds the pointer; a later one takes it over only when the holder is
    // already marked destroyed.
    if (!_instance || _instance->isDestroyed()) _instance = this;
}

AdManager::~AdManager() {
    // A manager that never held the pointer, or has lost it to a successor, must not clear it.
    if (_instance == this) _instance = nullptr;
}

AdManager& AdManager::instance() {
    if (_instance && !_instance->isDestroyed()) return *_instance;
    _instance = nullptr;
    // The constructor registers the new node in _instance, so the next call finds it.
    return *engine::world().persistentRoot().add<AdManager>();
}

void AdManager::nextFrame(std::function<void()> f) { platform::callOnLaterFrame(std::move(f), this); }

// Callers pass lambdas that capture a bare this, which is why the manager is set as the owner of
// the delayed call.
void AdManager::afterSeconds(float seconds, std::function<void()> f) {
    engine::world().tweens().delayedCall(seconds, std::move(f)).setOwner(this).setUnscaled();
}

// The pointers lead to the manager's own fields, so a write through a Slot changes the manager
// itself.
AdManager::Slot AdManager::slot(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return {&interstitialAdapter, &interstitalServiceName, &interstitialPriority, &interstitialFactor};
        case AdFormat::Rewarded: return {&rewardedAdapter, &rewardedServiceName, &rewardedPriority, &rewardedFactor};
        case AdFormat::Banner: break;
    }
    return {&bannerAdapter, &bannerServiceName, &bannerPriority, &bannerFactor};
}

void AdManager::startupInit() {
    if (initialized) return;
    // Set before the delay runs out, so a second call within that second does not schedule
    // everything twice.
    initialized = true;
    afterSeconds(ADAPTER_SETUP_DELAY, [this] {
        interstitialPriority = DEFAULT_INTERSTITIAL_PRIORITY;
        rewardedPriority = DEFAULT_REWARDED_PRIORITY;
        bannerPriority = DEFAULT_BANNER_PRIORITY;
        setupAdapter(AdFormat::Interstitial);
        setupAdapter(AdFormat::Rewarded);
        setupAdapter(AdFormat::Banner);
        // Only the rewarded video is fetched here: the first interstitial has its own timer below,
        // and the banner waits for loadAndShowBannerAd.
        loadRewardedAd();
    });
    afterSeconds(FIRST_INTERSTITIAL_LOAD_DELAY, [this] {
        if (!isLoadingInterstitial && !isInterstitialAdReady()) loadInterstitialAd();
    });
}

void AdManager::setupAdapter(AdFormat format) {
    Slot s = slot(format);
    // The priority is read as decimal digits from the right, with factor selecting one. Priority 3
    // with factor 1 gives 3; after a failed load factor is 10 and 3 / 10 % 10 gives 0, which
    // leaves the format without an adapter. Factor 0 marks the digits as used up.
    const int service = *s.factor == 0 ? 0 : (*s.priority / *s.factor) % 10;
    if (service <= 0) {
        *s.adapter = nullptr;
        return;
    }
    std::shared_ptr<AdAdapter> adapter;
    if (service == static_cast<int>(AdService::Morrowlink)) adapter = std::make_shared<SimpleAdAdapter>();
    if (!adapter) {
        *s.adapter = nullptr;
        return;
    }
    const std::string name(enumName(static_cast<AdService>(service)));
    *s.serviceName = name;
    AdFormat others[2];
    switch (format) {
        case AdFormat::Interstitial: others[0] = AdFormat::Rewarded, others[1] = AdFormat::Banner; break;
        case AdFormat::Rewarded: others[0] = AdFormat::Interstitial, others[1] = AdFormat::Banner; break;
        case AdFormat::Banner: others[0] = AdFormat::Interstitial, others[1] = AdFormat::Rewarded; break;
    }
    // An adapter already serving another format under this name replaces the one just made. With
    // the default priorities the interstitial keeps its new adapter and the other two formats join
    // it. The adapter pointer is tested too, because a service name stays behind after its adapter
    // is dropped.
    for (AdFormat o : others) {
        Slot other = slot(o);
        if (*other.adapter && *other.serviceName == name) {
            adapter = *other.adapter;
            break;
        }
    }
    *s.adapter = adapter;

    engine::Ref<AdManager> self = ref<AdManager>();
    // The handler captures the format, so reports from a shared adapter reach the right methods,
    // and a reference instead of this, so a report after the manager is gone does nothing.
    AdStatusCallback handler = [self, format](AdStatus status, const std::string& message) {
        if (AdManager* m = self.get()) m->onStatus(format, status, message);
    };
    switch (format) {
        case AdFormat::Interstitial:
            adapter->initInterstitial(std::move(handler));
            platform::log::info("\tinter service = " + name);
            break;
        case AdFormat::Rewarded:
            adapter->initRewarded(std::move(handler));
            platform::log::info("\trewarded service = " + name);
            break;
        case AdFormat::Banner:
            adapter->initBanner(std::move(handler));
            platform::log::info("\tbanner service = " + name);
            break;
    }
}

void AdManager::onStatus(AdFormat format, AdStatus status, const std::string& message) {
    if (!*slot(format).adapter) return;  // a report for a format that has lost its adapter
    switch (format) {
        case AdFormat::Interstitial: onInterstitialStatus(status, message); break;
        case AdFormat::Rewarded: onRewardedStatus(status, message); break;
        case AdFormat::Banner: onBannerStatus(status, message); break;
    }
}

void AdManager::onLoadFailed(AdFormat format, const std::string& message) {
    Slot s = slot(format);
    std::shared_ptr<AdAdapter> failing = *s.adapter;
    if (!failing) return;
    // Logged before setupAdapter runs, since that may overwrite the service name.
    AnalyticHelper::logEventLoadAdFailed(*s.serviceName, std::string(enumName(format)), message);
    const int holders = (interstitialAdapter == failing) + (rewardedAdapter == failing) + (bannerAdapter == failing);
    // destroy() clears the callbacks of all three formats, so an adapter that another format still
    // holds must be left running.
    if (holders < 2) failing->destroy();
    if (format == AdFormat::Interstitial) {
        isLoadingInterstitial = false;
        // The adapter is about to be dropped, so a show still open is ended here and its caller
        // gets an answer.
        if (showingInterstitial_) finishInterstitial();
    } else if (format == AdFormat::Banner) {
        isLoadingBanner = false;
        isLoadedBanner = false;
    } else if (showingRewarded_) {
        finishRewarded(false, rewardedShow_);
    }
    *s.adapter = nullptr;
    *s.factor = *s.factor > INT_MAX / 10 ? 0 : *s.factor * 10;
    // The factor now points at the next digit, or is 0 when another multiplication by 10 would
    // overflow an int. Priority 33 would try service 3 once more and then stop. If no adapter
    // results, the load calls below return without doing anything.
    setupAdapter(format);
    switch (format) {
        case AdFormat::Interstitial: loadInterstitialAd(); break;
        case AdFormat::Rewarded: loadRewardedAd(); break;
        // The banner is not requested again here; the waiting callback is dropped without being
        // run.
        case AdFormat::Banner: bannerAdPresentCallback = nullptr; break;
    }
}

// Interstitial.

bool AdManager::isInterstitialAdReady() { return interstitialAdapter && interstitialAdapter->isInterstitialReady(); }

void AdManager::loadInterstitialAd() {
    if (!interstitialAdapter || isLoadingInterstitial) return;
    // Raised before the adapter is called, so that a success reported from inside that call is not
    // overwritten. It stays up until a load success or failure arrives.
    isLoadingInterstitial = true;
    interstitialAdapter->loadInterstitial();
}

void AdManager::showInterstitialAd(std::function<void()> finishCallback) {
    if (showingInterstitial_ || !isInterstitialAdReady()) {
        if (showingInterstitial_) platform::log::warn("an interstitial is already showing: request finished at once");
        if (finishCallback) finishCallback();
        return;
    }
    AdActionEvent::trigger(AdActionEvent::AdAction::Show);
    interstitialAdFinishCallback = std::move(finishCallback);
    showingInterstitial_ = true;
    // The serial ties the timer to this show. If show 1 closes after 5 s and show 2 starts at 40
    // s, the timer of show 1 fires at 60 s, sees serial 2 and leaves the newer show alone.
    const uint64_t show = ++interstitialShow_;
    afterSeconds(INTERSTITIAL_TIMEOUT, [this, show] {
        if (!showingInterstitial_ || interstitialShow_ != show) return;
        platform::log::warn("the interstitial never reported closing: finished after the time-out");
        finishInterstitial();
    });
    interstitialAdapter->showInterstitial();
    AnalyticHelper::logEventShowAd(interstitalServiceName, std::string(enumName(AdFormat::Interstitial)));
}

void AdManager::onInterstitialStatus(AdStatus status, const std::string& message) {
    switch (status) {
        case AdStatus::LoadFailed: nextFrame([this, message] { onLoadFailed(AdFormat::Interstitial, message); }); break;
        // Handled at once because it only lowers a flag and runs no caller code.
        case AdStatus::LoadSucceeded: isLoadingInterstitial = false; break;
        case AdStatus::ShowFailed: nextFrame([this] { finishInterstitial(); }); break;
        case AdStatus::Closed:
            nextFrame([this] { finishInterstitial(); });
            // The checks are made when the delay ends, since another load may have started or
            // finished by then.
            afterSeconds(INTERSTITIAL_RELOAD_DELAY, [this] {
                if (!isLoadingInterstitial && !isInterstitialAdReady()) loadInterstitialAd();
            });
            break;
        default: break;
    }
}

void AdManager::finishInterstitial() {
    if (!showingInterstitial_) return;  // a late close after the time-out
    // Flag and callback are cleared before the callback runs, so a repeated report finds nothing
    // to finish and the callback itself may ask for another ad.
    showingInterstitial_ = false;
    auto cb = std::move(interstitialAdFinishCallback);
    interstitialAdFinishCallback = nullptr;
    if (cb) cb();
    AdActionEvent::trigger(AdActionEvent::AdAction::Hide);
}

// Rewarded video.

bool AdManager::isRewardedAdReady() { return rewardedAdapter && rewardedAdapter->isRewardedReady(); }

void AdManager::loadRewardedAd() {
    if (rewardedAdapter) rewardedAdapter->loadRewarded();
}

void AdManager::showRewardedVideo(std::function<void(bool)> callback) {
    if (showingRewarded_) {
        // The video on screen keeps its caller; this one is told no at once.
        platform::log::warn("a rewarded video is already showing: request refused");
        if (callback) callback(false);
        return;
    }
    if (!isRewardedAdReady()) return;
    AdActionEvent::trigger(AdActionEvent::AdAction::Show);
    rewardedAdFinishCallback = std::move(callback);
    showingRewarded_ = true;
    ++rewardedShow_;
    rewardedAdapter->showRewarded();
    AnalyticHelper::logEventShowAd(rewardedServiceName, std::string(enumName(AdFormat::Rewarded)));
}

void AdManager::showRewardedVideoValidated(std::function<void()> onSuccess, std::function<void()> onFailed) {
    // A request made while a video is showing passes this test on purpose: showRewardedVideo then
    // refuses it with false, which leads to onFailed without the toast.
    if (!showingRewarded_ && !isRewardedAdReady()) {
        if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showToast(NO_ADS_MESSAGE, 1.5f);
        if (onFailed) onFailed();
        return;
    }
    showRewardedVideo([onSuccess = std::move(onSuccess), onFailed = std::move(onFailed)](bool result) {
        if (result) {
            if (onSuccess) onSuccess();
        } else if (onFailed) {
            onFailed();
        }
    });
}

void AdManager::onRewardedStatus(AdStatus status, const std::string& message) {
    // Taken when the report arrives, not when the deferred work runs, so a late result cannot end
    // a newer show.
    const uint64_t show = rewardedShow_;
    switch (status) {
        case AdStatus::LoadFailed: nextFrame([this, message] { onLoadFailed(AdFormat::Rewarded, message); }); break;
        case AdStatus::ShowFailed: nextFrame([this, show] { finishRewarded(false, show); }); break;
        case AdStatus::Rewarded: nextFrame([this, show] { finishRewarded(true, show); }); break;
        case AdStatus::Closed:
            // Normally the reward or the failure has come first and this finds nothing to do.
            if (!showingRewarded_) break;
            // A reward that trails the close by 0.4 s still finishes the show with true; the timer
            // then finds no show open and does nothing.
            afterSeconds(REWARDED_CLOSE_GRACE, [this, show] {
                if (!showingRewarded_ || rewardedShow_ != show) return;
                platform::log::info("the rewarded video closed without a reward");
                finishRewarded(false, show);
            });
            break;
        default: break;
    }
}

void AdManager::finishRewarded(bool result, uint64_t show) {
    // The first result for a show wins; later ones, or those with an older serial, are ignored.
    if (!showingRewarded_ || show != rewardedShow_) return;
    showingRewarded_ = false;
    auto cb = std::move(rewardedAdFinishCallback);
    rewardedAdFinishCallback = nullptr;
    if (cb) cb(result);
    AdActionEvent::trigger(AdActionEvent::AdAction::Hide);
}

// Banner.

void AdManager::loadAndShowBannerAd(std::function<void()> onShow) {
    // An ignored request also drops its onShow, which is never run. Until set-up has given the
    // banner an adapter, requests end here.
    if (!bannerAdapter || isLoadingBanner) return;
    bannerAdPresentCallback = std::move(onShow);
    isLoadingBanner = true;
    bannerAdapter->loadAndShowBanner();
}

void AdManager::displayBanner() {
    // Has an effect only after a banner has been reported as shown, and not after a later load
    // failure.
    if (isLoadedBanner && bannerAdapter) bannerAdapter->displayBanner();
}

void AdManager::hideBanner() {
    if (isLoadedBanner && bannerAdapter) bannerAdapter->hideBanner();
}

void AdManager::onBannerStatus(AdStatus status, const std::string& message) {
    switch (status) {
        case AdStatus::ShowSucceeded:
            nextFrame([this] {
                // Lowering the flag before the callback lets that callback request a new banner.
                isLoadingBanner = false;
                isLoadedBanner = true;
                auto cb = std::move(bannerAdPresentCallback);
                bannerAdPresentCallback = nullptr;
                if (cb) cb();
                AnalyticHelper::logEventShowAd(bannerServiceName, std::string(enumName(AdFormat::Banner)));
            });
            break;
        case AdStatus::LoadFailed: nextFrame([this, message] { onLoadFailed(AdFormat::Banner, message); }); break;
        default: break;
    }
}

}  // namespace Vantor
