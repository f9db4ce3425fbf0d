/*
 * Assembles the game scene's interface and registers the popup factories. Registration must come
 * before a popup is first opened, because CanvasGlobal looks templates up by these same paths and
 * answers a missing one with a toast.
 */
#include "ui/GameUi.h"

#include "ads/AdsSetup.h"
#include "board/GameController.h"
#include "cashout/CashOutSetup.h"
#include "meta/MetaUi.h"
#include "ui/BoardLink.h"
#include "ui/BoosterBar.h"
#include "ui/CanvasLocal.h"
#include "ui/Dialog.h"
#include "ui/IngameUI.h"
#include "ui/PopupGameOver.h"
#include "ui/PopupMenu.h"
#include "ui/ResourceLoader.h"
#include "ui/SavedDataNotice.h"

void buildGameUi(engine::Node& sceneRoot) {
    auto* canvas = sceneRoot.add<CanvasLocal>();
    auto* hud = canvas->add<IngameUI>();
    // Without a board the HUD is still built, only unconnected, and the booster bar receives a
    // null controller.
    if (GameController* board = GameController::instance) connectBoardToUi(*board, *hud);
    // Under the booster bar: a waiting booster's panel covers the metas.
    buildMetaUi(*hud);
    BoosterBar::build(*hud, GameController::instance);
    canvas->add<SavedDataNotice>();
}

void registerUiResources(engine::World& world) {
    auto& r = world.resources();
    r.registerFactory(ResourceLoader::getPathPopup<PopupGameOver>(), [] { return std::make_unique<PopupGameOver>(); });
    r.registerFactory(ResourceLoader::getPathPopup<PopupMenu>(), [] { return std::make_unique<PopupMenu>(); });
    // One class serves two identifiers, so the path comes from the identifier, and the flag
    // chooses the button layout to match it.
    r.registerFactory(ResourceLoader::getPathPopup(Dialog::ID_ONE_BUTTON),
                      [] { return std::make_unique<Dialog>(Dialog::ID_ONE_BUTTON, false); });
    r.registerFactory(ResourceLoader::getPathPopup(Dialog::ID_TWO_BUTTON),
                      [] { return std::make_unique<Dialog>(Dialog::ID_TWO_BUTTON, true); });
    registerAdsResources(world);
    registerMetaResources(world);
    registerCashOutResources(world);
}
