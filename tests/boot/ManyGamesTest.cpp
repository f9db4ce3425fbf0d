// Many games in one process, as the headless binary plays them: boot, natural play with the
// reward gate open (cash counters, card rewards, flying gifts, cash tiles, meta rewards), and
// on game over the game-over popup's No Thanks, which loads the game scene again. Whatever a
// game leaves behind would pile up here from game to game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/AnalyticHelper.h"
#include "app/EventManager.h"
#include "app/GameSetup.h"
#include "app/PrefKeys.h"
#include "app/RdmHelper.h"
#include "board/BoardHooks.h"
#include "board/BoardRules.h"
#include "board/GameController.h"
#include "cashout/CashFixture.h"
#include "cashout/UIDirectorCashPP.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmSdk.h"
#include "support/InProcessDriver.h"
#include "support/TestServices.h"
#include "ui/BackPressHandler.h"
#include "ui/Popup.h"
#include "ui/UIDirectorDiamond.h"
#include "ui/UiLinks.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.f / 60.f;

// What one game could leave behind, read when the next game's board first accepts taps.
struct Leftovers {
    size_t nodes = 0;  // alive, in the tree or not
    size_t tweens = 0;
    size_t listeners = 0;  // on the event bus
    size_t backStack = 0;
    size_t popups = 0;
    size_t persistent = 0;  // children of the persistent root
    size_t storeKeys = 0;
    size_t diamondCounters = 0, cashCounters = 0;
};

class ManyGames : public ::testing::Test {
protected:
    void SetUp() override {
        ui::links() = {};
        BoardHooks::defaults() = {};
        AnalyticHelper::reset();
        svc.services.adNetwork = &ads;
        // A returning player: the one-time tutorials would cover the board.
        svc.plain.setInt(PrefKeys::TUT_GAMEPLAY, 1);
        svc.plain.setInt(PrefKeys::TUT_FREE_PP, 1);
        app::setupGame(world);
        ASSERT_TRUE(world.loadSceneNow(app::FIRST_SCENE));
        for (int i = 0; i < 60 * 60 && !GameController::instance; ++i) world.frame(kFrame);
        ASSERT_NE(GameController::instance, nullptr);
        ASSERT_TRUE(untilIdle());
        using cashtest::Rule;
        RdmSdk::Create().LoadConfigFinish(RdmConfig::Parse(cashtest::profileWith(
            {{"FreePP", "direct"}, {"FreeAM", "ad"}, {"ComboPP", "ad"}, {"ComboAM", "direct"}, {"MergePP", "double"},
             {"LevelPP", "direct"}, {"LevelAM", "ad"}, {"FlyAM", "ad"}},
            /*isFloat=*/true)));
        ASSERT_EQ(RdmSdk::rdmStatus, RdmStatus::RDM_OPEN);
        RdmHelper::isRdmEnabled = true;
        EventManager::TriggerEvent(RdmStatusChangedEvent{});
        world.frame(kFrame);
        ASSERT_TRUE(GameController::instance->isRdmEnabled);
    }
    void TearDown() override {
        driver.reset();
        RdmSdk::Destroy();
        RdmHelper::isRdmEnabled = false;
        ui::links() = {};
        BoardHooks::defaults() = {};
        AnalyticHelper::reset();
    }

    bool untilIdle() {
        for (int i = 0; i < 60 * 600; ++i) {
            GameController* gc = GameController::instance;
            if (gc && gc->cellState == CellState::Idle && !world.scenes().loading()) return true;
            world.frame(kFrame);
        }
        return false;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    // The popups a turn brought (praise, card rewards): back, and where back does not close
    // one, its collect or close button, as a player would.
    void closePopups() {
        const bool withVideo = ++popupTurns % 2 == 0;
        for (int tries = 0; !Popup::activePopups().empty() && tries < 20; ++tries) {
            if (withVideo && driver.click("ButtonCollectAd")) {
            } else if (tries < 2) {
                driver.run({{"cmd", "back"}});
            } else {
                for (const char* b : {"ButtonCollect", "ButtonClose", "Close"})
                    if (driver.click(b)) break;
            }
            frames(30);
        }
    }
    // One turn on the hint tile (the first tile when there is none), played to its end. The
    // flying gift may pass over the tile: it is collected, or the tap waits for it to move on.
    void playTurn() {
        GameController* gc = GameController::instance;
        const auto tip = board::findTipCell(gc->numbers(), work);
        const board::Place p = tip.value_or(board::Place{0, 0});
        app::Driver::Json answer;
        for (int tries = 0; tries < 200; ++tries, frames(10)) {
            answer = driver.run({{"cmd", "tap"}, {"row", p.row}, {"col", p.col}});
            if (answer.value("ok", false)) break;
            if (tries == 0) driver.click("FlyingGift");
            closePopups();
        }
        ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
        for (int i = 0; i < 60 * 600 && gc->cellState != CellState::Idle && gc->getLife() > 0; ++i) world.frame(kFrame);
        if (gc->getLife() > 0) closePopups();
    }
    // Game over: No Thanks once the popup takes taps, then the next game's board.
    void startNextGame() {
        const Ref<GameController> old = GameController::instance->ref<GameController>();
        for (int i = 0; i < 60 * 10 && !Popup::findActive("PopupGameOver"); ++i) world.frame(kFrame);
        frames(120);
        ASSERT_TRUE(driver.click("PopupGameOver/ButtonNoThank"));
        for (int i = 0; i < 60 * 10 && (old || !GameController::instance); ++i) world.frame(kFrame);
        ASSERT_FALSE(old);
        ASSERT_NE(GameController::instance, nullptr);
        ASSERT_TRUE(untilIdle());
    }
    Leftovers leftovers() {
        Leftovers l;
        l.nodes = NodeSlots::liveCount();
        l.tweens = world.tweens().activeCount();
        l.listeners = EventManager::TotalListenerCount();
        l.backStack = BackPressHandler::listeners.size();
        l.popups = Popup::activePopups().size();
        world.persistentRoot().forEachChild([&](Node&) { ++l.persistent; });
        l.storeKeys = svc.plain.keys().size() + svc.encrypted.keys().size();
        l.diamondCounters = InstanceStack<UIDirectorDiamond>::activeCount();
        l.cashCounters = InstanceStack<UIDirectorCashPP>::activeCount();
        return l;
    }

    testsupport::TestServices svc;
    platform::ScriptedAdNetwork ads;
    World world{WorldConfig{11}};
    testsupport::InProcessDriver driver;
    board::SearchWork work;
    int popupTurns = 0;
};

// Counted at the start of each game. Things in flight at that moment (the flying gift's 20 s of
// every 30, the gift box's currency, the counters' effects) move the node and tween counts by
// a few from one start to the next; a game that left even one node or tween behind would lift
// every one of the last ten counts by some forty, above all of the first ten.
TEST_F(ManyGames, FiftyGamesInARowLeaveNothingBehind) {
    constexpr int kGames = 50, kWindow = 10;
    std::vector<Leftovers> starts;
    int turns = 0;
    for (int game = 0; game < kGames; ++game) {
        EXPECT_FALSE(GameController::instance->resumed) << "game " << game << " resumed instead of dealt";
        starts.push_back(leftovers());
        for (int t = 0; t < 400 && GameController::instance->getLife() > 0; ++t, ++turns) {
            playTurn();
            if (HasFatalFailure()) return;
        }
        ASSERT_EQ(GameController::instance->getLife(), 0) << "game " << game << " did not end";
        startNextGame();
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(ads.rewardedShows, 0) << "the cash features did not run";
    EXPECT_GT(turns, kGames * 5);

    // From the second game on: the first start comes straight from the loading scene.
    const auto early = std::vector<Leftovers>(starts.begin() + 1, starts.begin() + 1 + kWindow);
    const auto late = std::vector<Leftovers>(starts.end() - kWindow, starts.end());
    auto least = [](const std::vector<Leftovers>& v, size_t Leftovers::*m) {
        size_t n = v.front().*m;
        for (const Leftovers& l : v) n = std::min(n, l.*m);
        return n;
    };
    auto most = [](const std::vector<Leftovers>& v, size_t Leftovers::*m) {
        size_t n = 0;
        for (const Leftovers& l : v) n = std::max(n, l.*m);
        return n;
    };
    for (auto [name, m] : {std::pair{"nodes", &Leftovers::nodes}, std::pair{"tweens", &Leftovers::tweens}})
        EXPECT_LE(least(late, m), most(early, m)) << name;
    const Leftovers& second = starts[1];
    for (size_t g = 1; g < starts.size(); ++g) {
        const Leftovers& l = starts[g];
        EXPECT_EQ(l.listeners, second.listeners) << "game " << g;
        EXPECT_EQ(l.backStack, second.backStack) << "game " << g;
        EXPECT_EQ(l.popups, 0u) << "game " << g;
        EXPECT_EQ(l.persistent, second.persistent) << "game " << g;
        EXPECT_EQ(l.storeKeys, second.storeKeys) << "game " << g;
        EXPECT_EQ(l.diamondCounters, 1u) << "game " << g;
        EXPECT_EQ(l.cashCounters, 1u) << "game " << g;
    }
}

}  // namespace
