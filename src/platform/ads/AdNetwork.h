#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Tweens.h"

namespace engine {
class Node;
}

namespace platform {

// The ad formats of the native advertising SDK, behind its bridge. The network loads ads by
// itself; callers ask whether one is ready and show it. Every listener call arrives on the
// main thread on a later frame than the call that caused it, never inside a show call.

class InterstitialListener {
public:
    virtual ~InterstitialListener() = default;
    virtual void onInterstitialAdShow(const std::string& /*unitId*/) {}
    virtual void onInterstitialAdClose(const std::string& /*unitId*/) {}
    virtual void onInterstitialAdClick(const std::string& /*unitId*/) {}
};

class RewardedVideoListener {
public:
    virtual ~RewardedVideoListener() = default;
    virtual void onRewardedVideoAdPlayStart(const std::string& /*unitId*/) {}
    virtual void onRewardedVideoAdPlayFail(const std::string& /*unitId*/, int /*code*/, const std::string& /*message*/) {}
    // The video left the screen, with or without a reward before it.
    virtual void onRewardedVideoAdPlayClosed(const std::string& /*unitId*/) {}
    virtual void onReward(const std::string& /*unitId*/) {}
    virtual void onRewardedVideoAdPlayClicked(const std::string& /*unitId*/) {}
};

class BannerListener {
public:
    virtual ~BannerListener() = default;
    virtual void onAdImpress(const std::string& /*unitId*/) {}  // once per impression
    virtual void onAdClick(const std::string& /*unitId*/) {}
    // The banner asked for could not be filled.
    virtual void onBannerAdLoadFailed(const std::string& /*unitId*/, int /*code*/, const std::string& /*message*/) {}
};

enum class BannerPosition { Top = 0, Bottom = 1 };

// How a scripted network answers from now on (the driver's "ads" command); unset members
// keep their current answer.
enum class RewardedAnswer { Complete, Skip, Fail, Unavailable };
enum class InterstitialAnswer { Close, Unavailable };
enum class BannerAnswer { Show, Unavailable };
struct AdScript {
    std::optional<RewardedAnswer> rewarded;
    std::optional<InterstitialAnswer> interstitial;
    std::optional<BannerAnswer> banner;
};
std::optional<RewardedAnswer> parseRewardedAnswer(std::string_view s);        // "complete", "skip", "fail", "unavailable"
std::optional<InterstitialAnswer> parseInterstitialAnswer(std::string_view s);  // "close", "unavailable"
std::optional<BannerAnswer> parseBannerAnswer(std::string_view s);            // "show", "unavailable"

class AdNetwork {
public:
    virtual ~AdNetwork() = default;

    // One listener per format; a listener that goes away removes itself first.
    void setInterstitialListener(InterstitialListener* l) { interstitial_ = l; }
    void setRewardedVideoListener(RewardedVideoListener* l) { rewarded_ = l; }
    void setBannerListener(BannerListener* l) { banner_ = l; }
    void removeListener(InterstitialListener* l) { if (interstitial_ == l) interstitial_ = nullptr; }
    void removeListener(RewardedVideoListener* l) { if (rewarded_ == l) rewarded_ = nullptr; }
    void removeListener(BannerListener* l) { if (banner_ == l) banner_ = nullptr; }
    InterstitialListener* interstitialListener() const { return interstitial_; }
    RewardedVideoListener* rewardedVideoListener() const { return rewarded_; }
    BannerListener* bannerListener() const { return banner_; }

    virtual bool hasInterstitial() const = 0;
    virtual void showInterstitial(const std::string& placement) = 0;
    virtual bool hasReward() const = 0;
    virtual void showReward(const std::string& placement) = 0;
    virtual void showOrReShowBanner(BannerPosition position) = 0;
    virtual void hideBanner() = 0;

    // Scripted answers; false when this network does not take a script.
    virtual bool applyScript(const AdScript&) { return false; }

    // The game's own tiles, numbers 1 up (face, number colour): a stand-in network's videos
    // show them, so that their picture matches the board. A real network ignores it.
    struct PreviewTile {
        engine::Color face, number;
    };
    virtual void setPreviewTiles(std::vector<PreviewTile>) {}

private:
    InterstitialListener* interstitial_ = nullptr;
    RewardedVideoListener* rewarded_ = nullptr;
    BannerListener* banner_ = nullptr;
};

// Runs f in the tween update of a later frame than the current one (never in this one, even
// when called before this frame's tweens ran), on the unscaled clock. Without a world, f is
// dropped. owner: f dies with it.
engine::Tween callOnLaterFrame(std::function<void()> f, engine::Node* owner = nullptr);

// The network of this process: scripted headless, on-screen panels with a window.
std::unique_ptr<AdNetwork> makeAdNetwork(bool headless);

}  // namespace platform
