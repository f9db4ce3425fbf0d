#pragma once
#include "platform/engine/World.h"

namespace app {

inline constexpr const char* FIRST_SCENE = "Loading";

// Registers the scenes, resources and driver commands of the game.
void setupGame(engine::World& world);
void teardownGame();

}  // namespace app
