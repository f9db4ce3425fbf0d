/*
 * Fills a scene root from back to front: a full-size backdrop, a lighter band, then the
 * GameController, which therefore draws above both.
 */
#include "board/GameScene.h"

#include "board/GameController.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"

void buildGameScene(engine::Node& root) {
    using namespace engine;
    auto* bg = root.add<Image>("Background", Color::rgb(0x161A33), Vec2{REFERENCE_WIDTH, REFERENCE_HEIGHT});
    bg->setPosition({REFERENCE_WIDTH / 2, REFERENCE_HEIGHT / 2});
    // Neither backdrop image takes part in hit testing, so they cannot catch taps meant for the
    // board.
    bg->raycastTarget = false;
    // A lighter band behind the board lifts it from the page.
    auto* band = root.add<Image>("BoardBand", Color::rgb(0x1E2346), Vec2{REFERENCE_WIDTH, 1180});
    band->setPosition({REFERENCE_WIDTH / 2, GAME_BOARD_Y});
    band->raycastTarget = false;
    auto* gc = root.add<GameController>();
    gc->setPosition({GAME_BOARD_X, GAME_BOARD_Y});
}
