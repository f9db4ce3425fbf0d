/*
 * Connects the ad network service to the three status callbacks of an adapter. Each init call
 * stores its callback and then registers this object as listener, which happens once for all
 * formats. Shows go straight to the network, and its listener calls come back through report as an
 * AdStatus for the matching callback. The network is looked up anew on each use, so without one
 * the queries answer false and the shows do nothing.
 */
#include "ads/SimpleAdAdapter.h"

#include "platform/Services.h"

namespace Vantor {

namespace {
void report(const AdStatusCallback& cb, AdStatus status, const std::string& message = {}) {
    if (cb) {
        auto copy = cb;  // the handler may replace the callback
        copy(status, message);
    }
}
}  // namespace

SimpleAdAdapter::~SimpleAdAdapter() {
    // Only while the network we registered with is still the process's one (tests swap them).
    if (registeredWith_ && registeredWith_ == platform::services().adNetwork) {
        // The casts choose the removeListener overload, as this object is a listener of three
        // kinds and each has to be removed.
        registeredWith_->removeListener(static_cast<platform::InterstitialListener*>(this));
        registeredWith_->removeListener(static_cast<platform::RewardedVideoListener*>(this));
        registeredWith_->removeListener(static_cast<platform::BannerListener*>(this));
    }
}

platform::AdNetwork* SimpleAdAdapter::network() const { return platform::services().adNetwork; }

void SimpleAdAdapter::registerOnce() {
    if (isInited) return;
    isInited = true;
    platform::AdNetwork* n = network();
    if (!n) return;
    n->setBannerListener(this);
    n->setInterstitialListener(this);
    n->setRewardedVideoListener(this);
    registeredWith_ = n;
}

void SimpleAdAdapter::initInterstitial(AdStatusCallback callback) {
    // Stored before registering, so a listener call made during registration already finds its
    // callback.
    interstitialCallback = std::move(callback);
    registerOnce();
}

void SimpleAdAdapter::initRewarded(AdStatusCallback callback) {
    rewardedCallback = std::move(callback);
    registerOnce();
}

void SimpleAdAdapter::initBanner(AdStatusCallback callback) {
    bannerCallback = std::move(callback);
    registerOnce();
}

bool SimpleAdAdapter::isInterstitialReady() {
    auto* n = network();
    return n && n->hasInterstitial();
}

bool SimpleAdAdapter::isRewardedReady() {
    auto* n = network();
    return n && n->hasReward();
}

// Stays silent when no ad is there: the caller gets neither a success nor a failure and has to ask
// again later.
void SimpleAdAdapter::loadInterstitial() {
    if (isInterstitialReady()) report(interstitialCallback, AdStatus::LoadSucceeded);
}

void SimpleAdAdapter::loadRewarded() {
    if (isRewardedReady()) report(rewardedCallback, AdStatus::LoadSucceeded);
}

void SimpleAdAdapter::showInterstitial() {
    if (auto* n = network()) n->showInterstitial(PLACEMENT);
}

void SimpleAdAdapter::showRewarded() {
    if (auto* n = network()) n->showReward(PLACEMENT);
}

void SimpleAdAdapter::loadAndShowBanner() {
    if (auto* n = network()) n->showOrReShowBanner(platform::BannerPosition::Bottom);
}

// Showing and loading are the same request here, because the network call covers both a first show
// and a repeated one.
void SimpleAdAdapter::displayBanner() { loadAndShowBanner(); }

void SimpleAdAdapter::hideBanner() {
    if (auto* n = network()) n->hideBanner();
}

void SimpleAdAdapter::onInterstitialAdClose(const std::string&) { report(interstitialCallback, AdStatus::Closed); }

// Only the message is passed on; the unit id and the numeric code are dropped.
void SimpleAdAdapter::onRewardedVideoAdPlayFail(const std::string&, int, const std::string& message) {
    report(rewardedCallback, AdStatus::ShowFailed, message);
}

void SimpleAdAdapter::onRewardedVideoAdPlayClosed(const std::string&) { report(rewardedCallback, AdStatus::Closed); }

// The reward and the closing are separate reports, so a caller that pays out must act on Rewarded
// and not take Closed as proof.
void SimpleAdAdapter::onReward(const std::string&) { report(rewardedCallback, AdStatus::Rewarded); }

void SimpleAdAdapter::onAdImpress(const std::string&) { report(bannerCallback, AdStatus::ShowSucceeded); }

void SimpleAdAdapter::onBannerAdLoadFailed(const std::string&, int, const std::string& message) {
    report(bannerCallback, AdStatus::LoadFailed, message);
}

}  // namespace Vantor
