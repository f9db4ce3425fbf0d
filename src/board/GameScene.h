#pragma once
#include "platform/engine/Node.h"

// Builds the game scene's board into a scene root: the background and the GameController
// with its board view. The HUD and booster buttons are added afterwards by their own builders
// (the top ~420 and the bottom ~300 reference units are left free for them).
void buildGameScene(engine::Node& sceneRoot);

// Where the board's centre sits in the 1080 x 1920 reference layout.
inline constexpr float GAME_BOARD_X = 540.f;
inline constexpr float GAME_BOARD_Y = 1020.f;
