#pragma once
#include "platform/engine/Node.h"
#include "platform/engine/World.h"

// Hooks the cash features into the game: the card reward popup's template
// ("Popups/PopupCardReward"), the "TutorialFreePP" template, the board's cash events through
// BoardHooks::defaults() (so every later board has them), and the driver's snapshot member
// "cashFx" (flying cash icons on screen).
void registerCashResources(engine::World& world);

// The cash part of the "Game" scene, after the board and the HUD: the two balance counters
// in the HUD's cash group, and the meta controller with the coin fly-out, plugged into the
// board's end-of-turn pass.
void buildCashOnBoard();
