/*
 * Answers show calls with fixed series of listener callbacks and draws nothing. A show method
 * counts the request, looks up the current answer in script_ and hands the matching steps to
 * play(), which runs them one per frame. Listeners are looked up when a step runs, not when the ad
 * is asked for, so one set or removed in between is respected.
 */
#include "platform/ads/ScriptedAdNetwork.h"

#include "platform/Log.h"

namespace platform {

namespace {
// A step is queued only after the one before it has run, so no two share a frame: a show in frame
// 10 gives start in 11, reward in 12 and close in 13. The shared pointer keeps the steps alive
// between frames, and the chain stops once the network is gone.
void runFrom(std::weak_ptr<ScriptedAdNetwork*> alive, std::shared_ptr<std::vector<std::function<void()>>> steps,
             size_t i) {
    if (i >= steps->size()) return;
    callOnLaterFrame([alive, steps, i] {
        if (alive.expired()) return;
        (*steps)[i]();
        runFrom(alive, steps, i + 1);
    });
}
}  // namespace

ScriptedAdNetwork::ScriptedAdNetwork(AdNetwork* listenersOf)
    : listenersOf_(listenersOf), alive_(std::make_shared<ScriptedAdNetwork*>(this)) {}

ScriptedAdNetwork::~ScriptedAdNetwork() = default;

bool ScriptedAdNetwork::applyScript(const AdScript& s) {
    // Only answers that are set are copied, so a script can't empty one; the show methods
    // dereference them without a check.
    if (s.rewarded) script_.rewarded = s.rewarded;
    if (s.interstitial) script_.interstitial = s.interstitial;
    if (s.banner) script_.banner = s.banner;
    return true;
}

void ScriptedAdNetwork::play(std::vector<Step> steps) {
    auto calls = std::make_shared<std::vector<std::function<void()>>>();
    for (auto& s : steps) calls->push_back([this, s = std::move(s)] { s(listeners()); });
    runFrom(alive_, std::move(calls), 0);
}

void ScriptedAdNetwork::showReward(const std::string&) {
    // Requests are counted before the answer is looked at, so refused ones count too.
    ++rewardedShows;
    const std::string unit = UNIT_REWARDED;
    auto start = [unit](AdNetwork& n) {
        if (auto* l = n.rewardedVideoListener()) l->onRewardedVideoAdPlayStart(unit);
    };
    auto closed = [unit](AdNetwork& n) {
        if (auto* l = n.rewardedVideoListener()) l->onRewardedVideoAdPlayClosed(unit);
    };
    auto fail = [unit](int code, std::string message) {
        return [unit, code, message](AdNetwork& n) {
            if (auto* l = n.rewardedVideoListener()) l->onRewardedVideoAdPlayFail(unit, code, message);
        };
    };
    switch (*script_.rewarded) {
        case RewardedAnswer::Complete:
            play({start,
                  [unit](AdNetwork& n) {
                      if (auto* l = n.rewardedVideoListener()) l->onReward(unit);
                  },
                  closed});
            break;
        // A skip differs from a completed video only by the missing onReward. The two failures
        // below send neither start nor close.
        case RewardedAnswer::Skip: play({start, closed}); break;
        case RewardedAnswer::Fail: play({fail(1, "the video could not be played")}); break;
        case RewardedAnswer::Unavailable: play({fail(2, "no video is loaded")}); break;
    }
}

void ScriptedAdNetwork::showInterstitial(const std::string&) {
    ++interstitialShows;
    // An unavailable interstitial produces a log line and no callback.
    if (*script_.interstitial == InterstitialAnswer::Unavailable) {
        log::warn("scripted ads: interstitial shown while none is loaded");
        return;
    }
    const std::string unit = UNIT_INTERSTITIAL;
    play({[unit](AdNetwork& n) {
              if (auto* l = n.interstitialListener()) l->onInterstitialAdShow(unit);
          },
          [unit](AdNetwork& n) {
              if (auto* l = n.interstitialListener()) l->onInterstitialAdClose(unit);
          }});
}

void ScriptedAdNetwork::showOrReShowBanner(BannerPosition) {
    ++bannerRequests;
    const std::string unit = UNIT_BANNER;
    // An unfilled banner reports code 3 on a later frame and leaves bannerVisible_ as it was.
    if (*script_.banner == BannerAnswer::Unavailable) {
        play({[unit](AdNetwork& n) {
            if (auto* l = n.bannerListener()) l->onBannerAdLoadFailed(unit, 3, "no banner to fill");
        }});
        return;
    }
    bannerVisible_ = true;
    play({[unit](AdNetwork& n) {
        if (auto* l = n.bannerListener()) l->onAdImpress(unit);
    }});
}

}  // namespace platform
