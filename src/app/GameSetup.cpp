#include "app/GameSetup.h"

#include "app/LoadingScene.h"
#include "app/SceneHelper.h"
#include "board/GameScene.h"

namespace app {

void setupGame(engine::World& world) {
    world.scenes().registerScene(FIRST_SCENE, [](engine::Node& root) { LoadingScene::buildScene(root); });
    world.scenes().registerScene(SceneHelper::SN_GAME, [](engine::Node& root) { buildGameScene(root); });
}

void teardownGame() {}

}  // namespace app
