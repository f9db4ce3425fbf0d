#pragma once
#include "platform/engine/World.h"

// Hooks the meta rewards into the game: the templates of the diamond store
// ("Popups/PopupDiamondStore") and of the three buy-booster popups
// ("Popups/PopupBooster{Type}"), the board's gameplay-tutorial hook (through
// BoardHooks::defaults(), so every later board has it) and the driver's snapshot member
// "diamonds". Called from registerUiResources; calling it again only re-registers.
void registerMetaResources(engine::World& world);
