#pragma once
#include "platform/engine/World.h"

// Hooks the cash-out screens into the game: the popup templates ("Popups/PopupCashOut",
// "Popups/PopupInputEmail", "Popups/PopupOrderRequest", "Popups/PopupRedeem24h",
// "Popups/PopupInputEmail24h", "Popups/Popup24hCashOut") and the tutorials
// ("Tutorial24hMenu", "TutorialOpen24hAM"); the board's automatic Amazon check (through
// BoardHooks::defaults()); the balance counters' refresh after an accepted redeem; the HUD's
// 24-hour button and the Amazon introduction after the PayPal list; the engine's settle
// listener for redeems answered later; and the driver's snapshot member "cashout". Calling it
// again only re-registers.
void registerCashOutResources(engine::World& world);
