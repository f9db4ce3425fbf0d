#pragma once
#include "platform/engine/World.h"

// Connects the ads part to the game at start-up: the "PopupRating" template, the interface's
// validated rewarded video (ui::links), the board's rating question and banner request
// (BoardHooks::defaults; hooks already set by someone else are left alone), and the driver
// command {"cmd":"ads",...} that scripts the simulated ad network.
void registerAdsResources(engine::World& world);
