#pragma once
// The "Game" scene as the game builds it (board, HUD, cash counters, metas) in a world of its
// own, on memory stores, the headless device and the scripted ad network, with the reward
// engine opened from a profile text and the gate open. Frames run at 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AnalyticHelper.h"
#include "app/EventManager.h"
#include "app/GameProgress.h"
#include "app/GameSetting.h"
#include "app/InitScript.h"
#include "app/PrefKeys.h"
#include "app/RdmHelper.h"
#include "app/SceneHelper.h"
#include "board/BoardDriver.h"
#include "board/BoardHooks.h"
#include "board/GameController.h"
#include "board/GameScene.h"
#include "cashout/CashSetup.h"
#include "cashout/PopupCardReward.h"
#include "cashout/RdmCurrencyHelper.h"
#include "cashout/UIDirectorCashAM.h"
#include "cashout/UIDirectorCashPP.h"
#include "meta/DiamondHelper.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmSdk.h"
#include "support/InProcessDriver.h"
#include "support/TestServices.h"
#include "ui/CanvasGlobal.h"
#include "ui/GameUi.h"
#include "ui/UiLinks.h"

namespace cashtest {

// One pop rule: the event always passes and pays a fixed amount.
struct Rule {
    std::string event;
    std::string pick;  // "ad", "direct", "double", "nopop"
    double amount = 0.25;
};

// A configuration with PayPal and Amazon, the given rules under the currency their event
// names end with, and one cash-out item of 10 each. isFloat false makes whole-unit currencies.
inline std::string profileWith(const std::vector<Rule>& rules, bool isFloat = true) {
    auto currency = [&](const std::string& name, const std::string& suffix) {
        std::string pops;
        for (const Rule& r : rules) {
            if (r.event.size() < 2 || r.event.compare(r.event.size() - 2, 2, suffix) != 0) continue;
            if (!pops.empty()) pops += ",";
            pops += R"({"name":"event_with_rate","pick_condition":")" + r.pick + R"(","param":"100","event":")" + r.event +
                    R"(","coin_rule_name":"fixed_coin","coin_num":")" + std::to_string(r.amount) + R"("})";
        }
        return R"({"currency":")" + name + R"(","is_float":")" + (isFloat ? "1" : "0") +
               R"(","item_configs":[{"item_name":")" + name + R"(10","value":"10","item_conditions":[]}],"pop_rules":[)" +
               pops + R"(],"cash_rule":{"name":"rand_cost_total","params":[{"param":"0,0.1,0.5"}]}})";
    };
    return R"({"isSuccess":true,"data":{"returnType":"pass","mulit_currency":[)" + currency("PayPal", "PP") + "," +
           currency("Amazon", "AM") + "]}}";
}

class CashFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ui::links() = {};
        BoardHooks::defaults() = {};
        AnalyticHelper::reset();
        services.services.adNetwork = &ads;
        // A returning player: the one-time tutorials would cover the board.
        services.plain.setInt(PrefKeys::TUT_GAMEPLAY, 1);
        services.plain.setInt(PrefKeys::TUT_FREE_PP, 1);
        world = std::make_unique<engine::World>();
        GameSetting::init();
        GameProgress::init();
        DiamondHelper::initDiamonds();
        registerUiResources(*world);
        registerCashResources(*world);
        registerUiDriver();
        registerBoardDriver();
        world->scenes().registerScene(SceneHelper::SN_GAME, [](engine::Node& root) {
            buildGameScene(root);
            buildGameUi(root);
            buildCashOnBoard();
        });
        world->sceneRoot()->add<CanvasGlobal>();
        cg = CanvasGlobal::instance;
        ASSERT_NE(cg, nullptr);
        AdManager::instance().startupInit();
        world->loadSceneNow(SceneHelper::SN_GAME);
        seconds(AdManager::ADAPTER_SETUP_DELAY + 0.1f);
        board = GameController::instance;
        ASSERT_NE(board, nullptr);
    }
    void TearDown() override {
        driver.reset();
        world.reset();
        RdmSdk::Destroy();
        RdmHelper::isRdmEnabled = false;
        ui::links() = {};
        BoardHooks::defaults() = {};
        AnalyticHelper::reset();
    }

    // Opens the engine with this configuration and the gate with it.
    void openEngine(const std::string& profile) {
        RdmSdk::Create().LoadConfigFinish(RdmConfig::Parse(profile));
        ASSERT_EQ(RdmSdk::rdmStatus, RdmStatus::RDM_OPEN);
        RdmHelper::isRdmEnabled = true;
        EventManager::TriggerEvent(RdmStatusChangedEvent{});
        frames(1);
        ASSERT_TRUE(board->isRdmEnabled);
    }
    void openEngine(const std::vector<Rule>& rules, bool isFloat = true) { openEngine(profileWith(rules, isFloat)); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(1.f / 60.f);
    }
    void seconds(float s) { frames(static_cast<int>(std::ceil(s * 60.f - 1e-3f))); }
    bool untilIdle(float timeout = 30) {
        for (int i = 0; i < timeout * 60; ++i) {
            if (board->cellState == CellState::Idle) return true;
            frames(1);
        }
        return false;
    }

    app::Driver::Json run(const app::Driver::Json& cmd) { return driver.run(cmd); }
    bool click(const std::string& name) { return driver.click(name); }
    std::string textOf(const std::string& under, const std::string& name) {
        auto a = run({{"cmd", "texts"}, {"under", under}});
        return a["texts"].contains(name) ? a["texts"][name].get<std::string>() : std::string("<none>");
    }
    int cashFx() { return run({{"cmd", "state"}})["cashFx"].get<int>(); }
    PopupCardReward* cardPopup() { return dynamic_cast<PopupCardReward*>(Popup::findActive(PopupCardReward::CLASS_NAME)); }
    bool cardShown() { return cardPopup() != nullptr; }

    static double pp() { return RdmCurrencyHelper::cashPP(); }
    static double am() { return RdmCurrencyHelper::cashAM(); }
    void scriptAds(const char* rewarded, const char* interstitial = "close") {
        run({{"cmd", "ads"}, {"rewarded", rewarded}, {"interstitial", interstitial}});
    }

    testsupport::TestServices services;
    platform::ScriptedAdNetwork ads;
    std::unique_ptr<engine::World> world;
    CanvasGlobal* cg = nullptr;
    GameController* board = nullptr;

private:
    testsupport::InProcessDriver driver;
};

// Counts the calls of a completion.
struct Completion {
    int calls = 0;
    std::function<void()> fn() {
        return [this] { ++calls; };
    }
};

}  // namespace cashtest
