/*
 * Maps the words of a driver script to answers, puts callbacks off to a later frame, and builds
 * the scripted or the on-screen network. A word the parsers don't know, or one in another case,
 * gives nullopt rather than a default, so the caller can tell it from a real answer.
 */
#include "platform/ads/AdNetwork.h"

#include "platform/ads/DesktopAdNetwork.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/engine/World.h"

namespace platform {

std::optional<RewardedAnswer> parseRewardedAnswer(std::string_view s) {
    if (s == "complete") return RewardedAnswer::Complete;
    if (s == "skip") return RewardedAnswer::Skip;
    if (s == "fail") return RewardedAnswer::Fail;
    if (s == "unavailable") return RewardedAnswer::Unavailable;
    return std::nullopt;
}

std::optional<InterstitialAnswer> parseInterstitialAnswer(std::string_view s) {
    if (s == "close") return InterstitialAnswer::Close;
    if (s == "unavailable") return InterstitialAnswer::Unavailable;
    return std::nullopt;
}

std::optional<BannerAnswer> parseBannerAnswer(std::string_view s) {
    if (s == "show") return BannerAnswer::Show;
    if (s == "unavailable") return BannerAnswer::Unavailable;
    return std::nullopt;
}

engine::Tween callOnLaterFrame(std::function<void()> f, engine::Node* owner) {
    auto* w = engine::World::currentOrNull();
    if (!w || !f) return {};
    // The frame of the call is kept because tweens may still run in it. Called in frame 10, the
    // routine returns true (wait) while the count is at most 10, then runs f once in frame 11 and
    // returns false to end.
    const uint64_t frame = w->time().frameCount;
    engine::Tween t = w->tweens().routine([f = std::move(f), frame](float) {
        auto* now = engine::World::currentOrNull();
        if (now && now->time().frameCount <= frame) return true;
        f();
        return false;
    });
    t.setUnscaled();
    if (owner) t.setOwner(owner);
    return t;
}

std::unique_ptr<AdNetwork> makeAdNetwork(bool headless) {
    if (headless) return std::make_unique<ScriptedAdNetwork>();
    return std::make_unique<DesktopAdNetwork>();
}

}  // namespace platform
