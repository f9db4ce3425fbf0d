#include "board/GameScene.h"

#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"

// Placeholder until the board lands: an empty board frame.
void buildGameScene(engine::Node& root) {
    using namespace engine;
    auto* bg = root.add<Image>("Background", Color::rgb(0x1B1F3B), Vec2{REFERENCE_WIDTH, REFERENCE_HEIGHT});
    bg->setPosition({REFERENCE_WIDTH / 2, REFERENCE_HEIGHT / 2});
    auto* board = root.add<Image>("Board", Color::rgb(0x2E3466), Vec2{1000, 1000});
    board->shape = Image::Shape::RoundedRect;
    board->cornerRadius = 36;
    board->setPosition({REFERENCE_WIDTH / 2, 980});
}
