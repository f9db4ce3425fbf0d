/*
 * Wires the ads part into the interface, the board and the driver. The installed lambdas look up
 * AdManager when they are called, so registering them does not create the manager. The driver
 * command turns text answers into a script and passes it to the ad network of the platform
 * services.
 */
#include "ads/AdsSetup.h"

#include "ads/AdManager.h"
#include "ads/PopupRating.h"
#include "ads/RatingHelper.h"
#include "app/Driver.h"
#include "board/BoardHooks.h"
#include "board/SuitData.h"
#include "platform/Services.h"
#include "platform/ads/AdNetwork.h"
#include "ui/ResourceLoader.h"
#include "ui/UiLinks.h"

namespace {

using Json = app::Driver::Json;

// Reads one member of the ads command into out; false (with why) when it is there but wrong.
template <class T>
bool readAnswer(const Json& cmd, const char* member, std::optional<T> (*parse)(std::string_view), const char* choices,
                std::optional<T>& out, std::string& why) {
    // An absent member is fine and leaves out unset.
    if (!cmd.contains(member)) return true;
    const Json& v = cmd[member];
    // A value that is not a string skips the parser, so out stays empty and the test below rejects
    // it. This relies on out being empty on entry.
    if (v.is_string()) out = parse(v.get<std::string>());
    if (!out) why = std::string("\"") + member + "\" must be one of " + choices;
    return out.has_value();
}

Json adsCommand(const Json& cmd) {
    platform::AdScript script;
    std::string why;
    // The chain stops at the first bad member, and nothing has reached the network yet: a valid
    // "rewarded" next to a wrong "banner" changes nothing.
    if (!readAnswer(cmd, "rewarded", &platform::parseRewardedAnswer, "complete, skip, fail, unavailable", script.rewarded, why) ||
        !readAnswer(cmd, "interstitial", &platform::parseInterstitialAnswer, "close, unavailable", script.interstitial, why) ||
        !readAnswer(cmd, "banner", &platform::parseBannerAnswer, "show, unavailable", script.banner, why))
        return app::Driver::fail(why);
    platform::AdNetwork* network = platform::services().adNetwork;
    if (!network) return app::Driver::fail("there is no ad network");
    if (!network->applyScript(script)) return app::Driver::fail("this ad network takes no script");
    return app::Driver::ok();
}

}  // namespace

void registerAdsResources(engine::World& world) {
    world.resources().registerFactory(ResourceLoader::getPathPopup<PopupRating>(), [] { return std::make_unique<PopupRating>(); });

    auto& links = ui::links();
    // Links and hooks are filled only while empty, so whatever was set before this call stays in
    // force.
    if (!links.showRewardedVideoValidated)
        links.showRewardedVideoValidated = [](std::function<void()> onSuccess, std::function<void()> onFailed) {
            AdManager::instance().showRewardedVideoValidated(std::move(onSuccess), std::move(onFailed));
        };

    BoardHooks& hooks = BoardHooks::defaults();
    if (!hooks.checkToShowPopupRating) hooks.checkToShowPopupRating = &RatingHelper::checkToShowPopupRating;
    // Every new game asks for the banner (the manager ignores it while a request is out).
    if (!hooks.onBoardStarted) hooks.onBoardStarted = [] { AdManager::instance().loadAndShowBannerAd(nullptr); };

    app::Driver::addCommand("ads", adsCommand);

    // A stand-in video's picture shows the board's own tiles.
    if (platform::AdNetwork* network = platform::services().adNetwork) {
        // Passes the face and text of each default suit; without an ad network the step is
        // skipped.
        std::vector<platform::AdNetwork::PreviewTile> tiles;
        for (const SuitData& s : defaultSuitList()) tiles.push_back({s.face, s.text});
        network->setPreviewTiles(std::move(tiles));
    }
}
