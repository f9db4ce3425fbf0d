/*
 * Gives ads tests a controlled run of the game in which time moves only when the test asks for it.
 * SetUp clears the process-wide links, hooks and analytics state, points the services at the
 * fixture's own network and recorder, and only then builds the world and registers resources into
 * it. What the code under test does then lands in the recorder, the hand-driven network's counters
 * or the timeline, where the test reads it. TearDown takes the world down and resets the same
 * global state, so no test inherits it from the one before.
 */
#pragma once
// A world with the global canvas and the ads part on memory stores and the headless device,
// with the scripted ad network (or a hand-driven one) and an analytics recorder. Frames run
// at 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AdsSetup.h"
#include "ads/AnalyticHelper.h"
#include "app/Driver.h"
#include "app/EventManager.h"
#include "app/GameProgress.h"
#include "app/GameSetting.h"
#include "app/InitScript.h"
#include "app/LineSource.h"
#include "board/BoardHooks.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/engine/World.h"
#include "support/InProcessDriver.h"
#include "support/TestServices.h"
#include "ui/CanvasGlobal.h"
#include "ui/GameUi.h"
#include "ui/UiLinks.h"

class RecordingAnalytics : public platform::AnalyticsService {
public:
    struct Event {
        std::string name;
        std::vector<platform::AnalyticsParam> params;
        std::string text(const std::string& param) const {
            for (auto& p : params)
                if (p.name == param && std::holds_alternative<std::string>(p.value)) return std::get<std::string>(p.value);
            return "<none>";
        }
    };
    std::string status = "available";
    std::vector<Event> events;
    std::vector<std::pair<std::string, std::string>> properties;

    // Answers inside the call itself, so a test that wants another status must set it before the
    // boot asks.
    void checkDependencies(std::function<void(const std::string&)> done) override { done(status); }
    void logEvent(const std::string& name, const std::vector<platform::AnalyticsParam>& params) override {
        events.push_back({name, params});
    }
    void setUserProperty(const std::string& name, const std::string& value) override { properties.emplace_back(name, value); }

    int count(const std::string& name) const {
        int n = 0;
        for (auto& e : events) n += e.name == name;
        return n;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& e : events) out.push_back(e.name);
        return out;
    }
    // Searches from the newest event back and gives null when none matches. The pointer aims into
    // events, so the next logEvent may invalidate it.
    const Event* last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
};

// A network the test drives by hand: readiness is set, and every listener call is made by
// the test when it wants it.
class ManualAdNetwork : public platform::AdNetwork {
public:
    bool rewardedReady = true, interstitialReady = true;
    // A show request is only counted; the ad stays "open" until the test makes the matching
    // listener call below.
    int rewardedShows = 0, interstitialShows = 0, bannerRequests = 0;
    bool hasInterstitial() const override { return interstitialReady; }
    void showInterstitial(const std::string&) override { ++interstitialShows; }
    bool hasReward() const override { return rewardedReady; }
    void showReward(const std::string&) override { ++rewardedShows; }
    void showOrReShowBanner(platform::BannerPosition) override { ++bannerRequests; }
    void hideBanner() override {}

    // Reward and close are separate calls, so a test can send them in either order or leave one
    // out. Without a registered listener they do nothing.
    void reward() {
        if (auto* l = rewardedVideoListener()) l->onReward("manual");
    }
    void rewardedClosed() {
        if (auto* l = rewardedVideoListener()) l->onRewardedVideoAdPlayClosed("manual");
    }
    void rewardedFailed() {
        if (auto* l = rewardedVideoListener()) l->onRewardedVideoAdPlayFail("manual", 1, "broken");
    }
    void interstitialClosed() {
        if (auto* l = interstitialListener()) l->onInterstitialAdClose("manual");
    }
    void bannerImpression() {
        if (auto* l = bannerListener()) l->onAdImpress("manual");
    }
};

// Records AdActionEvent and any other step of a test, in order.
struct Timeline : public EventListener<AdActionEvent> {
    std::vector<std::string> steps;
    void OnEvent(AdActionEvent e) override { steps.push_back(std::string(enumName(e.adAction))); }
    // The returned callback holds a pointer to this timeline, so it must not be called after the
    // fixture is gone.
    std::function<void()> mark(std::string what) {
        return [this, what] { steps.push_back(what); };
    }
};

class AdsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before registerAdsResources, which fills only the hooks that are still empty; a
        // leftover from an earlier test would otherwise stay in place.
        ui::links() = {};
        BoardHooks::defaults() = {};
        AnalyticHelper::reset();
        // Opens the gate by hand, since this fixture does not run the InitScript that would
        // normally set it.
        InitScript::analyticsAvailable = true;
        services.services.adNetwork = &scripted;
        services.services.analytics = &analytics;
        world = std::make_unique<engine::World>();
        GameSetting::init();
        GameProgress::init();
        registerAdsResources(*world);
        registerUiDriver();
        world->sceneRoot()->add<CanvasGlobal>();
        cg = CanvasGlobal::instance;
        ASSERT_NE(cg, nullptr);
        EventRegister::StartEventListener<AdActionEvent>(&timeline);
        frames(1);
    }
    void TearDown() override {
        // The timeline is a member of the fixture, so it has to leave the event register before it
        // is destroyed.
        EventRegister::StopEventListener<AdActionEvent>(&timeline);
        driver.reset();
        world.reset();
        ui::links() = {};
        BoardHooks::defaults() = {};
        InitScript::analyticsAvailable = false;
        AnalyticHelper::reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(1.f / 60.f);
    }
    // Rounds up to whole frames. The small subtraction keeps float noise from adding one: 0.2 s
    // gives 11.999 and so 12 frames, while 0.01 s gives 0.599 and still runs 1.
    void seconds(float s) { frames(static_cast<int>(std::ceil(s * 60.f - 1e-3f))); }

    // The manager after its adapters came up (1 s after its start).
    AdManager& startedManager() {
        AdManager& m = AdManager::instance();
        m.startupInit();
        // One frame more than the delay, so the setup has run when this returns: with a delay of 1
        // s that makes 61 frames.
        seconds(AdManager::ADAPTER_SETUP_DELAY + 1.f / 60.f);
        return m;
    }
    void useManualNetwork() { services.services.adNetwork = &manual; }

    app::Driver::Json run(const app::Driver::Json& cmd) { return driver.run(cmd); }
    bool click(const std::string& name) { return driver.click(name); }
    std::string toastText() { return driver.toastText(); }

    // Declared before the world, so the services, networks and recorder outlive it on destruction
    // as well.
    testsupport::TestServices services;
    platform::ScriptedAdNetwork scripted;
    ManualAdNetwork manual;
    RecordingAnalytics analytics;
    Timeline timeline;
    std::unique_ptr<engine::World> world;
    CanvasGlobal* cg = nullptr;

private:
    testsupport::InProcessDriver driver;
};
