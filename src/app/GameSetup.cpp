/*
 * Connects the game to the engine by registering scene builders as callbacks, then the resources
 * and drivers. Nothing is built here directly; the game scene's callback builds the board first,
 * then the UI, then the cash part.
 */
#include "app/GameSetup.h"

#include "app/LoadingScene.h"
#include "app/SceneHelper.h"
#include "board/BoardDriver.h"
#include "board/GameScene.h"
#include "cashout/CashSetup.h"
#include "reward_engine/RdmDriver.h"
#include "ui/GameUi.h"

namespace app {

void setupGame(engine::World& world) {
    world.scenes().registerScene(FIRST_SCENE, [](engine::Node& root) { LoadingScene::buildScene(root); });
    world.scenes().registerScene(SceneHelper::SN_GAME, [](engine::Node& root) {
        buildGameScene(root);
        buildGameUi(root);
        buildCashOnBoard();
    });
    registerUiResources(world);
    registerCashResources(world);
    registerBoardDriver();
    registerUiDriver();
    registerRewardEngineDriver();
}

void teardownGame() {}

}  // namespace app
