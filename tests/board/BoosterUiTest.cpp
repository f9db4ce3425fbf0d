// The booster buttons and panels in the game scene, driven the way scripts drive them.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/Driver.h"
#include "app/GameProgress.h"
#include "app/GameSetting.h"
#include "app/LineSource.h"
#include "board/BoardDriver.h"
#include "board/BoardFixture.h"
#include "board/BoosterHelper.h"
#include "meta/DiamondHelper.h"
#include "platform/engine/World.h"
#include "support/TestServices.h"
#include "ui/BoosterButton.h"
#include "ui/BoosterConfirmUI.h"
#include "ui/CanvasGlobal.h"
#include "ui/CanvasLocal.h"
#include "ui/GameUi.h"
#include "ui/Popup.h"

using Json = app::Driver::Json;

namespace {

// Nests the grid as an array of row arrays, so [row][col] keeps its place; set_board takes this
// shape under numbers, and state gives it back.
Json gridJson(const board::Grid& g) {
    Json rows = Json::array();
    for (const auto& row : g) rows.push_back(Json(row));
    return rows;
}

}  // namespace

// The tests step the frames themselves, so a panel or a blast needs frames() after the click that
// starts it. Results are read from the state answer or straight from the nodes.
class BoosterUiTest : public ::testing::Test {
protected:
    // Declared first and therefore destroyed last, after the world and the driver.
    testsupport::TestServices services;
    std::unique_ptr<engine::World> world;
    GameController* gc = nullptr;
    std::ostringstream answers;
    std::unique_ptr<app::LineSource> lines;
    std::unique_ptr<app::Driver> driver;

    void SetUp() override {
        world = std::make_unique<engine::World>();
        GameSetting::init();
        GameProgress::init();
        DiamondHelper::initDiamonds();
        BoosterHelper::init();
        registerUiResources(*world);
        registerUiDriver();
        registerBoardDriver();
        world->sceneRoot()->add<CanvasGlobal>();
        buildGameScene(*world->sceneRoot());
        buildGameUi(*world->sceneRoot());
        // Read only after buildGameScene; the assertion ends the set-up before untilIdle() would
        // follow a null pointer.
        gc = GameController::instance;
        ASSERT_NE(gc, nullptr);
        // An empty stream: no line comes from it, and commands go straight to execute().
        lines = std::make_unique<app::LineSource>(std::make_unique<std::istringstream>());
        driver = std::make_unique<app::Driver>(*lines, answers, app::Driver::Host{});
        ASSERT_TRUE(untilIdle());
    }
    void TearDown() override {
        // The driver was built on *lines, so it goes before its source.
        driver.reset();
        lines.reset();
        world.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(1.f / 60.f);
    }
    // Looks before each frame, so a board already idle costs no time. The default limit is 1800
    // frames, 30 s of simulated time; a board that does not settle gives false instead of hanging
    // the test.
    bool untilIdle(int maxFrames = 60 * 30) {
        for (int i = 0; i < maxFrames; ++i) {
            if (gc->cellState == CellState::Idle) return true;
            frames(1);
        }
        return false;
    }
    Json run(const Json& cmd) { return driver->execute(cmd); }
    // An answer without an ok field counts as a failure. The check is an EXPECT, so the test goes
    // on and the caller still gets the answer.
    Json ok(const Json& cmd) {
        Json a = run(cmd);
        EXPECT_TRUE(a.value("ok", false)) << cmd.dump() << " -> " << a.dump();
        return a;
    }
    Json click(const std::string& name) { return ok({{"cmd", "click"}, {"name", name}}); }
    Json state() { return run({{"cmd", "state"}}); }
    BoosterConfirmUI* panel(BoosterType t) {
        return dynamic_cast<BoosterConfirmUI*>(world->root().find("BoosterConfirmUI" + std::string(enumName(t))));
    }
};

TEST_F(BoosterUiTest, TheSnapshotAndTheButtonsShowTheStoredCounts) {
    EXPECT_EQ(state()["boosters"], Json::parse(R"({"NumberUp":1,"Rearrange":1,"Hammer":1})"));
    // update() takes a change, not a total: 1 in stock plus 4 makes the 5 shown below.
    BoosterHelper::update(BoosterType::Rearrange, 4);
    EXPECT_EQ(state()["boosters"]["Rearrange"], 5);
    Json t = ok({{"cmd", "texts"}, {"under", "ButtonBoosterRearrange"}});
    EXPECT_EQ(t["texts"]["TextAmount"], "5");
}

TEST_F(BoosterUiTest, NumberUpThroughItsButtonThenNoneLeftOpensTheBuyPopup) {
    board::Grid g = spacedBoard();
    g[2][2] = 7;
    ok({{"cmd", "set_board"}, {"numbers", gridJson(g)}});
    // The tile is 7 and the record 8. The expected 9 is one above the record, which a plain step
    // from 7 to 8 would not reach.
    gc->state.currentReached = 8;
    click("ButtonBoosterNumberUp");
    EXPECT_EQ(state()["board"]["usingBoosterType"], "NumberUp");
    frames(20);
    ASSERT_TRUE(panel(BoosterType::NumberUp)->activeInHierarchy());
    ok({{"cmd", "tap"}, {"row", 2}, {"col", 2}});  // the panel leaves the board free
    Json s = state();
    EXPECT_EQ(s["board"]["numbers"][2][2], 9);
    EXPECT_EQ(s["board"]["usingBoosterType"], "None");
    EXPECT_EQ(s["boosters"]["NumberUp"], 0);
    ASSERT_TRUE(untilIdle());
    frames(20);
    EXPECT_FALSE(panel(BoosterType::NumberUp)->activeInHierarchy());

    auto* button = dynamic_cast<ButtonBooster*>(world->root().find("ButtonBoosterNumberUp"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->textAmount->activeSelf());
    EXPECT_TRUE(button->badgeBuy->activeSelf());

    // The buy popup belongs to the shop; a stand-in answers when the shop has not landed.
    const std::string path = "Popups/PopupBoosterNumberUp";
    if (!world->resources().has(path))
        world->resources().registerFactory(path, [] { return std::make_unique<Popup>("PopupBoosterNumberUp"); });
    // With none left the click opens the popup and selects nothing, so usingBoosterType stays
    // None.
    click("ButtonBoosterNumberUp");
    frames(2);
    EXPECT_EQ(state()["board"]["usingBoosterType"], "None");
    const Json popups = state()["popups"];
    EXPECT_NE(std::find(popups.begin(), popups.end(), Json("PopupBoosterNumberUp")), popups.end()) << popups.dump();
}

TEST_F(BoosterUiTest, HammerThroughItsButtonAndConfirmationIconSmashesTheBoardOnTheSceneLayer) {
    const board::Grid g = threeTwoThreeBoard();
    ok({{"cmd", "set_board"}, {"numbers", gridJson(g)}});
    Json drops = Json::array();
    // One drop for each of the 25 cells, 500 to 740 in steps of 10, so no two refilled tiles hold
    // the same number.
    for (int i = 0; i < 25; ++i) drops.push_back(500 + 10 * i);
    ok({{"cmd", "queue_drops"}, {"numbers", drops}});
    click("ButtonBoosterHammer");
    frames(20);
    click("IconBoosterConfirmHammer");
    // Read with no frame in between: confirming locks the board at once, and no tile has to be
    // chosen.
    EXPECT_EQ(state()["board"]["cellState"], "Move");
    frames(60);
    engine::Node* layer = CanvasLocal::instance;
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(layer->find("HammerBlast"), nullptr);
    ASSERT_TRUE(untilIdle());

    int sum = 0;
    // Summed from the copy in g, because the board itself has been refilled by now. A sum of 60
    // would score 60 * 2 * 10 = 1200.
    for (const auto& row : g)
        for (int n : row) sum += n;
    const Json s = state();
    EXPECT_EQ(s["board"]["scoreMultiplier"], 2);
    EXPECT_EQ(s["board"]["score"], sum * 2 * 10);
    EXPECT_EQ(s["board"]["bestScore"], sum * 2 * 10);
    EXPECT_EQ(s["boosters"]["Hammer"], 0);
    EXPECT_EQ(s["board"]["numbers"][4][4], 500);  // refilled from the queue
}

TEST_F(BoosterUiTest, ThePlaneCancelsAndTheButtonsWaitForAnIdleBoard) {
    ok({{"cmd", "set_board"}, {"numbers", gridJson(spacedBoard())}});
    click("ButtonBoosterRearrange");
    frames(20);
    click("TouchPlane");
    EXPECT_EQ(state()["board"]["usingBoosterType"], "None");
    frames(15);
    EXPECT_FALSE(panel(BoosterType::Rearrange)->activeInHierarchy());
    EXPECT_EQ(BoosterHelper::getCount(BoosterType::Rearrange), 1);

    ok({{"cmd", "tap"}, {"row", 0}, {"col", 0}});  // no merge: the board is locked for a moment
    ASSERT_EQ(gc->cellState, CellState::Move);
    // The click command itself succeeds; it is the booster that stays unselected while cellState
    // is Move. The same click after untilIdle() selects it.
    click("ButtonBoosterHammer");
    EXPECT_EQ(state()["board"]["usingBoosterType"], "None");
    ASSERT_TRUE(untilIdle());
    click("ButtonBoosterHammer");
    EXPECT_EQ(state()["board"]["usingBoosterType"], "Hammer");
}
