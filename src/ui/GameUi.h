#pragma once
#include "platform/engine/Node.h"
#include "platform/engine/World.h"

// Entry points of the interface for the start-up code.

// Adds the scene's canvas (CanvasLocal) with the HUD (IngameUI) to the "Game" scene; call it
// right after the board has built its part of the scene, so the HUD draws above the board.
void buildGameUi(engine::Node& sceneRoot);

// Registers every popup template under "Popups/<identifier>".
void registerUiResources(engine::World& world);

// Registers the driver's interface commands (click, back, texts, type), the snapshot members
// "popups" and "toast", and the until-conditions "popup:ID" and "no-popup".
void registerUiDriver();
