// The boot object, the reward gate, the loading scene and the scene switch, in process.
#include <gtest/gtest.h>

#include "app/EventManager.h"
#include "app/InitScript.h"
#include "app/LoadingScene.h"
#include "app/RdmHelper.h"
#include "app/SceneHelper.h"
#include "app/PrefKeys.h"
#include "board/SuitData.h"
#include "meta/MissionHelper.h"
#include "platform/ads/StandInAdSdk.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"
#include "reward_engine/RdmSdk.h"
#include "reward_engine/ServerTimeHelper.h"
#include "support/Quintile.h"
#include "support/TestServices.h"
#include "ui/CanvasGlobal.h"

using namespace engine;

namespace {

// Runs the boot object, the loading scene, the reward gate and the scene switch in a World that is
// stepped by hand, 1/60 s a frame. The fixture puts the static gate, engine status and mission
// counter back to their start, then a test loads a small first scene and reads scenes, stores and
// statics after a known number of frames. Stored values must be set before that scene is loaded,
// because boot already reads them during the load. The gate reports its changes over the event
// bus, where this listener counts them.
struct GateCounter : EventListener<RdmStatusChangedEvent> {
    int events = 0;
    void OnEvent(RdmStatusChangedEvent) override { ++events; }
};

struct Boot : ::testing::Test {
    // Declared before the world, so the services are built first and are still there while the
    // world is destroyed.
    testsupport::TestServices svc;
    World w{WorldConfig{3}};
    void SetUp() override {
        // These statics outlive a test, and a gate or status left by an earlier one would change
        // what boot does.
        RdmHelper::isRdmEnabled = false;
        RdmSdk::rdmStatus = RdmStatus::NOT_INIT;
        MissionHelper::initCount = 0;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.frame(1.f / 60.f);
    }
    // A first scene with n objects to load and a "Game" scene to go to.
    void firstScene(int n) {
        // The count is captured by value because the registry keeps this builder after firstScene
        // has returned.
        w.scenes().registerScene("First", [n](Node& root) {
            root.add<InitScript>();
            root.add<CanvasGlobal>();
            // Built outside the tree and added last, so the list of objects is complete by the
            // time the loading scene joins the root.
            auto ctrl = std::make_unique<LoadingScene>();
            for (int i = 0; i < n; ++i) {
                auto* o = root.add<Node>("obj");
                o->setActive(false);
                ctrl->objectsToLoad.push_back(o->ref());
            }
            root.addChild(std::move(ctrl));
        });
        w.scenes().registerScene("Game", [](Node& root) { root.add<Node>("GameMarker"); });
        ASSERT_TRUE(w.loadSceneNow("First"));
    }
    // Seconds of frames until the game scene is up.
    double secondsUntilGame(double limit) {
        // Time is read from the world's own clock, not counted from this call. When the limit
        // passes first, the -1 fails the caller's lower bound.
        while (w.time().realtimeSinceStartup < limit) {
            w.frame(1.f / 60.f);
            if (w.scenes().activeScene() == "Game") return w.time().realtimeSinceStartup;
        }
        return -1;
    }
};

TEST_F(Boot, SecondBootObjectDestroysItselfAndInitialisesNothing) {
    firstScene(0);
    InitScript* first = InitScript::instance;
    ASSERT_NE(first, nullptr);
    // The boot object has moved out of the scene to the persistent root, so a scene switch does
    // not take it along.
    EXPECT_EQ(first->parent(), &w.persistentRoot());
    // The second one is already marked destroyed when add returns. The frames after it show that
    // its going does not clear or replace the static instance.
    auto* second = w.sceneRoot()->add<InitScript>();
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_EQ(InitScript::instance, first);
    frames(2);
    EXPECT_EQ(InitScript::instance, first);
    int boots = 0;
    w.persistentRoot().forEachChild([&](Node& n) { boots += dynamic_cast<InitScript*>(&n) != nullptr; });
    EXPECT_EQ(boots, 1);
}

struct LoadingCase {
    int objects;
    double earliest, latest;
};
// Joins the boot fixture with a parameter, so each row below runs in a fresh world with fresh
// services.
struct Loading : Boot, ::testing::WithParamInterface<LoadingCase> {};

// 0.1 s per object, and at least 3 s in all; one more frame for the asynchronous load.
TEST_P(Loading, CountsTheSessionAndWaits) {
    const LoadingCase c = GetParam();
    svc.plain.setInt("sessions", 4);
    firstScene(c.objects);
    EXPECT_EQ(svc.plain.getInt("sessions"), 5);
    double t = secondsUntilGame(10);
    EXPECT_GE(t, c.earliest);
    EXPECT_LE(t, c.latest);
}
// With 30 objects the loading time is 30 x 0.1 = 3.0 s, just the minimum; with 40 it is 4.0 s and
// decides. The 0.1 s above each lower bound leaves about six frames for the asynchronous load.
INSTANTIATE_TEST_SUITE_P(Objects, Loading,
                         ::testing::Values(LoadingCase{0, 3.0, 3.1}, LoadingCase{5, 3.0, 3.1}, LoadingCase{30, 3.0, 3.1},
                                           LoadingCase{40, 4.0, 4.1}));

// The loading screen's tiles look like the board's tiles of the same numbers.
TEST_F(Boot, TheLoadingScreenShowsTheBoardsOwnTiles) {
    w.scenes().registerScene("First", [](Node& root) { LoadingScene::buildScene(root); });
    ASSERT_TRUE(w.loadSceneNow("First"));
    const std::vector<SuitData>& suits = defaultSuitList();
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        // Tile names count from 1 and the suit list from 0, so Tile1 is compared with suits[0]. A
        // missing node and one of the wrong type both give null here.
        auto* tile = dynamic_cast<Image*>(w.root().find("LoadingCanvas/Tile" + std::to_string(n)));
        ASSERT_NE(tile, nullptr);
        auto* number = dynamic_cast<Text*>(tile->find("Number"));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(tile->color, suits[static_cast<size_t>(n - 1)].face);
        EXPECT_EQ(number->color(), suits[static_cast<size_t>(n - 1)].text);
    }
}

TEST_F(Boot, GateFollowsTheEngineAndRaisesOneEventPerChange) {
    firstScene(0);
    GateCounter counter;
    EventManager::AddListener<RdmStatusChangedEvent>(&counter);
    RdmSdk::rdmStatus = RdmStatus::RDM_OPEN;
    // Writing the engine's status changes nothing by itself; the gate is worked out in reInit. The
    // second call finds the gate already open and must not raise another event.
    RdmHelper::reInit();
    RdmHelper::reInit();
    EXPECT_TRUE(RdmHelper::isRdmEnabled);
    EXPECT_EQ(counter.events, 1);
    RdmSdk::rdmStatus = RdmStatus::RDM_CLOSE;
    RdmHelper::reInit();
    EXPECT_FALSE(RdmHelper::isRdmEnabled);
    EXPECT_EQ(counter.events, 2);
    // Disabled by the boot object: an open engine keeps the gate closed, and no event.
    InitScript::instance->disableRdm = true;
    RdmSdk::rdmStatus = RdmStatus::RDM_OPEN;
    // The mission set-up runs on reInit even when the gate is held closed, so the counter has to
    // rise by one although no event comes.
    int missionsBefore = MissionHelper::initCount;
    RdmHelper::reInit();
    EXPECT_FALSE(RdmHelper::isRdmEnabled);
    EXPECT_EQ(counter.events, 2);
    EXPECT_EQ(MissionHelper::initCount, missionsBefore + 1);
    // The listener lives on this stack frame and must leave the bus before the test returns.
    EventManager::RemoveListener<RdmStatusChangedEvent>(&counter);
}

// Before the engine has answered (it has no server here, so it takes a while).
struct BootMission : Boot {
    void SetUp() override {
        Boot::SetUp();
        ServerTimeHelper::reset();
        MissionHelper::reset();
        // A fixed local time, because the mission's day is worked out from the stored start date
        // and the clock.
        w.wallClock().setLocal("2026-12-26T11:00:00");
    }
    // Mission state is static as well, so it is cleared again for the tests that follow.
    void TearDown() override { MissionHelper::reset(); }
};

TEST_F(BootMission, AMissionOfAnEarlierRunCountsItsDayFromTheFirstFrame) {
    svc.encrypted.setString(PrefKeys::DATE_START_3DAYMISSION, "2026-12-24 10:00:00");
    firstScene(0);
    frames(5);
    ASSERT_NE(RdmSdk::rdmStatus, RdmStatus::RDM_CLOSE);
    // From 24 December 10:00 to 26 December 11:00 is two days and an hour. Days count from 0, so
    // this is index 2, and progress made now is filed under it.
    EXPECT_EQ(MissionHelper::currentDayIndex(), 2);
    MissionHelper::increaseTaskProgress(Vantor::MissionType::Combine15, 1);
    EXPECT_EQ(MissionHelper::getTaskProgress(Vantor::MissionType::Combine15, 2), 1);
    EXPECT_EQ(svc.encrypted.getString(PrefKeys::DATE_START_3DAYMISSION), "2026-12-24 10:00:00");
}

TEST_F(BootMission, ANewInstallationStartsItsMissionOnlyWithTheGatesAnswer) {
    firstScene(0);
    frames(5);
    ASSERT_NE(RdmSdk::rdmStatus, RdmStatus::RDM_CLOSE);
    EXPECT_EQ(MissionHelper::initCount, 0);
    EXPECT_FALSE(svc.encrypted.hasKey(PrefKeys::DATE_START_3DAYMISSION));
    // No mission has started, so the progress is dropped and day 0 still reads 0.
    MissionHelper::increaseTaskProgress(Vantor::MissionType::Combine10, 1);
    EXPECT_EQ(MissionHelper::getTaskProgress(Vantor::MissionType::Combine10, 0), 0);
}

TEST_F(Boot, StartsTheEngineOnceTheAttributionArrivesAndRecomputesTheGate) {
    testsupport::TempDir dir;
    platform::StandInAdSdk sdk(dir.path);
    svc.services.adSdk = &sdk;
    firstScene(0);
    // Loading the scene does not start the engine yet; that happens within the next few frames,
    // once the attribution has come in.
    EXPECT_EQ(RdmSdk::rdmStatus, RdmStatus::NOT_INIT);
    frames(5);
    EXPECT_EQ(RdmSdk::rdmStatus, RdmStatus::INITING);
    frames(60 * 25);  // no server: its attempts run out
    EXPECT_EQ(RdmSdk::rdmStatus, RdmStatus::RDM_CLOSE);
    // The engine closing also counts as an answer: the gate is worked out again and the mission
    // set up, though the gate stays shut.
    EXPECT_GE(MissionHelper::initCount, 1);
    EXPECT_FALSE(RdmHelper::isRdmEnabled);
    // The stand-in keeps one device id per installation.
    EXPECT_EQ(platform::StandInAdSdk(dir.path).deviceInfo().deviceId, sdk.deviceInfo().deviceId);
    EXPECT_EQ(sdk.deviceInfo().deviceId.size(), 32u);
}

TEST_F(Boot, OnlineTimeRules) {
    struct Case {
        int storedDate, storedSeconds, today;
        long long sinceMidnight;
        double run;
        int expectDate, expectSeconds;
    };
    // In the midnight row the run lasted 7200 s but the new day is only 30 s old, so 30 is stored
    // and the old day's 300 dropped. In the last row 10 + 99.9999999 must give 110, where plain
    // truncation would give 109.
    const Case cases[] = {
        {0, 0, 20261224, 50000, 100.0, 20261224, 100},             // first quit ever
        {20261224, 100, 20261224, 50000, 200.0, 20261224, 300},    // same day adds up
        {20261224, 300, 20261225, 30, 7200.0, 20261225, 30},       // over midnight: only after midnight
        {20261225, 30, 20261220, 50000, 99.0, 20261225, 30},       // clock set back: nothing
        {20261224, 10, 20261224, 50000, 99.9999999, 20261224, 110},  // frame sums just under a whole second
    };
    for (const Case& c : cases) {
        // Both keys are written for every row, so no row depends on the one before.
        svc.encrypted.setInt("or_last_online_date", c.storedDate);
        svc.encrypted.setInt("or_online_time", c.storedSeconds);
        InitScript::recordOnlineTime(c.today, c.sinceMidnight, c.run);
        EXPECT_EQ(svc.encrypted.getInt("or_last_online_date"), c.expectDate) << c.today;
        EXPECT_EQ(svc.encrypted.getInt("or_online_time"), c.expectSeconds) << c.today;
    }
}

TEST_F(Boot, SceneSwitchFadesSwitchesHoldsAndClears) {
    firstScene(0);
    frames(1);
    Node* cover = CanvasGlobal::instance->groupSceneTransition.get();
    ASSERT_NE(cover, nullptr);
    int switched = 0;
    // The fade in takes 0.5 s, and the hold and fade out another 0.5 s and 0.3 s. The checks fall
    // at 15 frames (0.25 s, about half covered), 35 frames (0.58 s, covered and switched) and 95
    // frames (1.58 s, past the full 1.3 s).
    ASSERT_TRUE(SceneHelper::performSceneTransition("Game", 0.5f, 0.5f, 0.3f, [&] { ++switched; }));
    EXPECT_FALSE(SceneHelper::performSceneTransition("Game", 0.5f, 0.5f, 0.3f));  // one at a time
    EXPECT_TRUE(cover->activeSelf());
    frames(15);  // a quarter second in
    EXPECT_GT(cover->alpha(), 0.3f);
    EXPECT_LT(cover->alpha(), 0.7f);
    EXPECT_EQ(switched, 0);
    frames(20);
    EXPECT_EQ(switched, 1);
    EXPECT_EQ(w.scenes().activeScene(), "Game");
    EXPECT_FLOAT_EQ(cover->alpha(), 1.f);
    frames(60);  // the hold and the fade out
    EXPECT_FALSE(cover->activeSelf());
    EXPECT_FALSE(SceneHelper::transitionRunning());
    // Still one: the callback belongs to the switch and is not called again when the cover clears.
    EXPECT_EQ(switched, 1);
}

TEST_F(Boot, SceneSwitchWithoutFadeInSwitchesOnItsFirstStep) {
    firstScene(0);
    frames(1);
    // With a fade in of 0 the cover must be full and the scene changed after a single frame, with
    // no partial alpha in between.
    ASSERT_TRUE(SceneHelper::performSceneTransition("Game", 0, 0.1f, 0.1f));
    frames(1);
    EXPECT_FLOAT_EQ(CanvasGlobal::instance->groupSceneTransition->alpha(), 1.f);
    EXPECT_EQ(w.scenes().activeScene(), "Game");
    frames(30);
    EXPECT_FALSE(SceneHelper::transitionRunning());
    // Asked only after the first transition has ended, since a running one would refuse any call.
    // Here it is the unregistered scene name that is refused.
    EXPECT_FALSE(SceneHelper::performSceneTransition("Nowhere", 0, 0, 0));
}

}  // namespace
