#pragma once
#include "platform/engine/World.h"

class IngameUI;

// Hooks the meta rewards into the game: the popup templates (diamond store, buy-booster
// popups, daily reward, lucky wheel, three-day mission), the board's hooks (gameplay tutorial,
// mission progress) through BoardHooks::defaults(), and the driver's snapshot members
// "diamonds" and "meta". Called from registerUiResources; calling it again only re-registers.
void registerMetaResources(engine::World& world);

// Puts the metas on the game screen's HUD: the wheel and mission icons beside the boosters,
// the interval gift box, the number-reward strip, and the calendar button's mark. The screen's
// meta controller takes the three metas into its list when it is made (adoptGameMetas).
void buildMetaUi(IngameUI& hud);
