/*
 * Builds the playable game screen and replaces the metas' two outside flows, collecting a reward
 * and showing a rewarded video, with recorders that a test steers. SetUp() clears the static
 * helpers, installs the recorders and sets the clock before it builds the scene, then waits until
 * the board is idle. From then on a tap ends in a recorder, which notes the request and answers at
 * once or keeps the answer for the test to call. TearDown() clears the same static state, which
 * would otherwise carry over into the next test.
 */
#pragma once
// The game screen (board, HUD, metas) on the global canvas, with the collect flow and the
// rewarded videos answered by the test, and a known local clock.
#include <functional>
#include <string>
#include <vector>

#include "app/EventManager.h"
#include "app/PrefKeys.h"
#include "app/RdmHelper.h"
#include "board/BoardDriver.h"
#include "board/BoosterHelper.h"
#include "board/GameController.h"
#include "board/GameScene.h"
#include "cashout/CashSetup.h"
#include "meta/MetaLinks.h"
#include "meta/MissionHelper.h"
#include "reward_engine/ServerTimeHelper.h"
#include "ui/UiDriver.h"
#include "ui/UiFixture.h"

// The flags are read at the moment a flow is asked for, so a test can change them between two
// taps.
class MetaFixture : public UiFixture {
protected:
    struct Collect {
        Vantor::Currency currency;
        std::string eventName;
    };
    std::vector<Collect> collects;
    // Call one to end its flow. The entries stay in the list afterwards, so front() keeps meaning
    // the first collect of the test.
    std::vector<std::function<void()>> heldCollects;  // completions, when holdCollects
    bool holdCollects = false;
    std::vector<std::string> videos;  // item ids asked for
    bool videoPays = true;
    std::vector<std::function<void()>> heldVideos;  // their answers, when holdVideos
    bool holdVideos = false;
    // Set by SetUp() once the scene is built; the fixture does not own it.
    GameController* gc = nullptr;

    // Before the board starts; the clock is set first so the mission starts at it.
    virtual const char* startClock() const { return "2026-12-24T10:00:00"; }

    // The order matters: the links have to be in place before the scene can use them, and
    // MissionHelper::init() comes after the board so that it runs on the fixed clock. A failed
    // ASSERT in here makes the test framework skip the test body, but TearDown() still runs.
    void SetUp() override {
        UiFixture::SetUp();
        RdmHelper::isRdmEnabled = false;
        ServerTimeHelper::reset();
        MissionHelper::reset();
        meta::resetCollectCounts();
        BoosterHelper::init();
        meta::links().showCollectWithEvent = [this](Vantor::Currency c, const std::string& e, std::function<void()> done) {
            collects.push_back({c, e});
            if (holdCollects) heldCollects.push_back(std::move(done));
            else if (done) done();
        };
        meta::links().showRewardedVideoValidated = [this](const std::string& id, bool, std::function<void()> ok,
                                                          std::function<void()> failed) {
            videos.push_back(id);
            if (holdVideos) {
                // The answer is chosen when the video is asked for. Changing videoPays afterwards
                // does not change one that is already held.
                heldVideos.push_back(videoPays ? std::move(ok) : std::move(failed));
            } else if (videoPays) {
                if (ok) ok();
            } else if (failed) {
                failed();
            }
        };
        world->wallClock().setLocal(startClock());
        services.plain.setInt(PrefKeys::TUT_GAMEPLAY, 1);  // no tutorial dim over the screen
        registerBoardDriver();
        buildGameScene(*world->sceneRoot());
        buildGameUi(*world->sceneRoot());
        buildCashOnBoard();  // the meta controller
        gc = GameController::instance;
        ASSERT_NE(gc, nullptr);
        MissionHelper::init();
        ASSERT_TRUE(untilIdle());
    }
    void TearDown() override {
        // Drops the recorders, whose lambdas point to this fixture, before it is destroyed.
        meta::links() = {};
        RdmHelper::isRdmEnabled = false;
        ServerTimeHelper::reset();
        MissionHelper::reset();
        UiFixture::TearDown();
    }

    // Runs frames until the board is idle, at most 1800 by default, 30 s at 60 frames a second. It
    // returns true without running a frame if the board is idle already, so after an input run a
    // frame or two first.
    bool untilIdle(int maxFrames = 60 * 30) {
        for (int i = 0; i < maxFrames; ++i) {
            if (gc->cellState == CellState::Idle) return true;
            frames(1);
        }
        return false;
    }
    // Opens or closes the reward gate as the engine's answer does.
    void setGate(bool open) {
        // The flag changes before the event goes out, so a listener that reads it sees the new
        // state.
        RdmHelper::isRdmEnabled = open;
        EventManager::TriggerEvent(RdmStatusChangedEvent{});
    }
    // Each comparison adds 0 or 1. Completed and held collects count alike, since both are
    // recorded when they are asked for.
    int collectsOf(const std::string& eventName) const {
        int n = 0;
        for (const Collect& c : collects) n += c.eventName == eventName;
        return n;
    }
    // Takes a fresh snapshot on each call, so it reflects the state at that moment.
    app::Driver::Json meta() { return run({{"cmd", "state"}})["meta"]; }
    // The two markers tell a node that could not be read from one that has no label of that name,
    // so a failed comparison shows which it was.
    std::string text(const std::string& under, const std::string& name) {
        auto a = run({{"cmd", "texts"}, {"under", under}});
        if (!a.value("ok", false)) return "<no " + under + ">";
        return a["texts"].value(name, std::string("<none>"));
    }
    // A node that is not found counts as inactive, and so does one below an inactive parent.
    bool isActive(const std::string& path) {
        engine::Node* n = ui::driver::findTopActive(path);
        return n && n->activeInHierarchy();
    }
    void setEncrypted(const std::string& key, int v) { services.encrypted.setInt(key, v); }
    // The odd default makes a missing key stand out from stored values such as 0 or -1.
    int encrypted(const std::string& key, int def = -999) { return services.encrypted.getInt(key, def); }
};
