#pragma once
// A world with the global canvas and the popup templates, on memory stores and the headless
// device. Frames run at 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "app/Driver.h"
#include "app/GameProgress.h"
#include "app/GameSetting.h"
#include "app/LineSource.h"
#include "app/SceneHelper.h"
#include "board/BoardDriver.h"
#include "board/GameScene.h"
#include "meta/DiamondHelper.h"
#include "platform/engine/World.h"
#include "support/InProcessDriver.h"
#include "support/TestServices.h"
#include "ui/CanvasGlobal.h"
#include "ui/GameUi.h"
#include "ui/UiLinks.h"

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ui::links() = {};
        world = std::make_unique<engine::World>();
        GameSetting::init();
        GameProgress::init();
        DiamondHelper::initDiamonds();
        registerUiResources(*world);
        registerUiDriver();
        world->sceneRoot()->add<CanvasGlobal>();
        cg = CanvasGlobal::instance;
        ASSERT_NE(cg, nullptr);
        frames(1);
    }
    void TearDown() override {
        driver.reset();
        world.reset();
        ui::links() = {};
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(1.f / 60.f);
    }
    void seconds(float s) { frames(static_cast<int>(std::ceil(s * 60.f - 1e-3f))); }

    // Runs a driver command; the driver is made on first use.
    app::Driver::Json run(const app::Driver::Json& cmd) { return driver.run(cmd); }
    bool click(const std::string& name) { return driver.click(name); }
    // Presses back and lets the handler see it.
    void back() {
        run({{"cmd", "back"}});
        frames(1);
    }
    std::string toastText() { return driver.toastText(); }
    // The game scene as the lead builds it, here with the interface only.
    void registerGameScene() {
        world->scenes().registerScene(SceneHelper::SN_GAME, [](engine::Node& root) { buildGameUi(root); });
    }
    // The game scene with the board under the interface, and the board's driver commands.
    void registerBoardGameScene() {
        registerBoardDriver();
        world->scenes().registerScene(SceneHelper::SN_GAME, [](engine::Node& root) {
            buildGameScene(root);
            buildGameUi(root);
        });
    }
    // Lets a running scene transition finish, so that none leaks into the next test.
    void finishTransition() {
        for (int i = 0; i < 600 && SceneHelper::transitionRunning(); ++i) frames(1);
    }

    testsupport::TestServices services;
    std::unique_ptr<engine::World> world;
    CanvasGlobal* cg = nullptr;

private:
    testsupport::InProcessDriver driver;
};
