#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdNetwork.h"

namespace platform {

// The headless stand-in: answers every show as scripted, one listener call per later frame.
//   rewarded complete:    start, reward, closed
//   rewarded skip:        start, closed
//   rewarded fail:        play failure
//   rewarded unavailable: not ready (a show anyway: play failure)
//   interstitial close:   shown, closed; unavailable: not ready (a show anyway: nothing)
//   banner show:          one impression per show request; unavailable: a load failure
// Ads are always in stock otherwise. The answer is taken when the show is asked for.
class ScriptedAdNetwork : public AdNetwork {
public:
    static constexpr const char* UNIT_INTERSTITIAL = "scripted-interstitial";
    static constexpr const char* UNIT_REWARDED = "scripted-rewarded";
    static constexpr const char* UNIT_BANNER = "scripted-banner";

    // listenersOf: deliver to that network's listeners instead of this one's (a network that
    // hands its shows to a script).
    explicit ScriptedAdNetwork(AdNetwork* listenersOf = nullptr);
    ~ScriptedAdNetwork() override;

    bool hasInterstitial() const override { return script_.interstitial != InterstitialAnswer::Unavailable; }
    void showInterstitial(const std::string& placement) override;
    bool hasReward() const override { return script_.rewarded != RewardedAnswer::Unavailable; }
    void showReward(const std::string& placement) override;
    void showOrReShowBanner(BannerPosition position) override;
    void hideBanner() override { bannerVisible_ = false; }
    bool applyScript(const AdScript& s) override;

    RewardedAnswer rewardedAnswer() const { return *script_.rewarded; }
    InterstitialAnswer interstitialAnswer() const { return *script_.interstitial; }
    BannerAnswer bannerAnswer() const { return *script_.banner; }
    bool bannerVisible() const { return bannerVisible_; }
    int interstitialShows = 0, rewardedShows = 0, bannerRequests = 0;

private:
    using Step = std::function<void(AdNetwork& listeners)>;
    // Each step on a later frame than the one before; dropped once this network is gone.
    void play(std::vector<Step> steps);
    AdNetwork& listeners() { return listenersOf_ ? *listenersOf_ : *this; }

    AdScript script_{RewardedAnswer::Complete, InterstitialAnswer::Close, BannerAnswer::Show};
    AdNetwork* listenersOf_ = nullptr;
    bool bannerVisible_ = false;
    std::shared_ptr<ScriptedAdNetwork*> alive_;
};

}  // namespace platform
