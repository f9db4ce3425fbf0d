/*
 * Boots the game from one persistent object and records play time when it quits. onCreated claims
 * the single instance, loads saved state and prepares services; onFirstFrame then listens for
 * attribution and asks for the server time. Attribution starts the reward engine through
 * startRdmInCallback. Services may be null, so each step that uses one checks it first.
 */
#include "app/InitScript.h"

#include <algorithm>

#include "ads/AdManager.h"
#include "ads/AnalyticHelper.h"
#include "ads/RatingHelper.h"
#include "app/GameProgress.h"
#include "app/GameSetting.h"
#include "app/PrefKeys.h"
#include "app/RdmHelper.h"
#include "app/TimerHost.h"
#include "board/BoosterHelper.h"
#include "meta/DiamondHelper.h"
#include "meta/MissionHelper.h"
#include "platform/Log.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmSdk.h"
#include "reward_engine/ServerTimeHelper.h"

InitScript* InitScript::instance = nullptr;
bool InitScript::analyticsAvailable = false;

InitScript::~InitScript() {
    // A duplicate being destroyed must not clear the pointer or the timer host, which belong to
    // the surviving instance.
    if (instance == this) {
        instance = nullptr;
        app::setTimerHost(nullptr);
    }
}

void InitScript::onCreated() {
    if (instance && instance != this) {
        // The flag makes onFirstFrame and onApplicationQuit return at once if they still run on
        // this duplicate.
        duplicate_ = true;
        destroy();
        return;
    }
    if (instance == this) return;
    instance = this;
    auto& w = engine::world();
    w.dontDestroyOnLoad(*this);
    app::setTimerHost(this);

    w.targetFrameRate = 60;
    w.input().setMultiTouch(false);

    AdManager::instance().startupInit();

    GameProgress::init();
    DiamondHelper::initDiamonds();
    BoosterHelper::init();
    GameSetting::init();
    RatingHelper::init();
    RdmSdk::Create();  // balances and counters read from the first frame, before the engine opens
    MissionHelper::resumeAtBoot();
    // Set before onFirstFrame requests the time, so the missions' handler is in place when the
    // answer comes.
    ServerTimeHelper::setOnServerTimeKnown([] { MissionHelper::onServerTimeKnown(); });

    w.tweens().reserve(400, 150);

    auto& s = platform::services();
    if (s.system) s.system->keepScreenOn(true);
    // This can only switch the feature off: a disableRdm that is already true stays true whatever
    // the settings say.
    disableRdm = disableRdm || !s.settings.cashFeaturesEnabled;

    w.tweens().delayedCall(0.1f, [] {
        auto* a = platform::services().analytics;
        if (!a) {
            platform::log::error("analytics dependencies: no analytics service");
            return;
        }
        a->checkDependencies([](const std::string& status) {
            if (status == "available") {
                InitScript::analyticsAvailable = true;
                AnalyticHelper::onAnalyticsAvailable();  // the country and language set below
            } else {
                platform::log::error("Could not resolve all analytics dependencies: " + status);
            }
        });
    }).setOwner(this);

    // Country and language as user properties; the platform answers "" when it cannot tell.
    if (s.system) {
        std::string country = s.system->countryCode(), language = s.system->languageCode();
        if (!country.empty()) AnalyticHelper::setUserProperty("user_country", country);
        if (!language.empty()) AnalyticHelper::setUserProperty("user_language", language);
    }
}

void InitScript::onFirstFrame() {
    if (duplicate_) return;
    auto* sdk = platform::services().adSdk;
    if (sdk) {
        engine::Ref<InitScript> self = ref<InitScript>();
        // The listener holds a Ref and resolves it on each call, so an attribution that arrives
        // after this object is gone is ignored.
        sdk->setAttributionListener([self](const platform::Attribution& a) {
            if (InitScript* s = self.get()) s->startRdmInCallback(a);
        });
    }
    ServerTimeHelper::getServerTime();
}

void InitScript::startRdmInCallback(const platform::Attribution& attribution) {
    auto* sdk = platform::services().adSdk;
    platform::DeviceInfo d = sdk ? sdk->deviceInfo() : platform::DeviceInfo{};
    InitInfo info;
    info.gameId = d.gameName;
    info.idfa = d.advertisingId;
    info.appVersion = d.appVersion;
    info.deviceId = d.deviceId;
    info.channel = attribution.network;
    info.packageName = d.packageName;
    // Success and failure both end in reInit, so the helper is refreshed whichever way the engine
    // start goes.
    RdmApi::Init(
        info,
        [] {
            platform::log::info("init the rmd success");
            RdmHelper::reInit();
        },
        [] {
            platform::log::info("init the rmd fail");
            RdmHelper::reInit();
        });
}

// Adds this run's seconds to the total kept for the current day. The stored date decides whether
// that total is extended or started again.
void InitScript::recordOnlineTime(int today, long long secondsSinceMidnight, double runSeconds) {
    auto* store = platform::services().encrypted;
    if (!store) return;
    int stored = store->getInt(PrefKeys::OR_ONLINE_TIME, 0);
    int date = store->getInt(PrefKeys::OR_LAST_ONLINE_DATE, 0);
    // Frame times add up in binary fractions: 100 s of frames may sum to 99.999999...
    long long run = static_cast<long long>(runSeconds + 1e-6);
    // Only the part of the run since midnight counts for today: a 3600 s run that ends at 00:10
    // gives 600. The lower bound keeps a negative input from reducing the total.
    long long played = std::max(0LL, std::min(secondsSinceMidnight, run));
    // A later day replaces the old total, while the same day adds to it: 500 stored plus 600
    // played gives 1100. If today is before the stored date, as after the clock is set back, both
    // values stay as they are.
    if (today > date) {
        store->setInt(PrefKeys::OR_LAST_ONLINE_DATE, today);
        store->setInt(PrefKeys::OR_ONLINE_TIME, static_cast<int>(played));
    } else if (today == date) {
        // The sum is made in 64 bits and capped, so the cast back to int cannot overflow.
        long long total = std::min<long long>(static_cast<long long>(stored) + played, INT32_MAX);
        store->setInt(PrefKeys::OR_ONLINE_TIME, static_cast<int>(total));
    }
    store->save();
}

void InitScript::onApplicationQuit() {
    // Only the registered instance records; a second one would add the same run twice.
    if (duplicate_ || instance != this) return;
    auto& w = engine::world();
    auto now = w.wallClock().now();
    recordOnlineTime(now.dateInt(), now.secondsSinceMidnight(), w.time().realtimeSinceStartup);
}
