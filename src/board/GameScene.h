#pragma once
#include "platform/engine/Node.h"

// Builds the game scene's board into a scene root.
void buildGameScene(engine::Node& sceneRoot);
