/*
 * Puts the cash counters and the coin fly-out into the game. registerCashResources supplies the
 * factories, board events and a driver member; buildCashOnBoard then works on the live HUD, board
 * and canvas layer, skipping the parts whose node is absent. Counters are built before the fly-out
 * because their icons are its targets.
 */
#include "cashout/CashSetup.h"

#include <memory>

#include "app/Driver.h"
#include "board/BoardHooks.h"
#include "board/GameController.h"
#include "board/MetaController.h"
#include "cashout/BoardCashEvents.h"
#include "cashout/PopupCardReward.h"
#include "cashout/RdmCoinFlyOutMeta.h"
#include "cashout/TutorialFreePP.h"
#include "cashout/UIDirectorCashAM.h"
#include "cashout/UIDirectorCashPP.h"
#include "ui/CanvasLocal.h"
#include "ui/IngameUI.h"
#include "ui/ResourceLoader.h"

namespace {
constexpr float COUNTER_X = 190;
}

void registerCashResources(engine::World& world) {
    auto& r = world.resources();
    r.registerFactory(ResourceLoader::getPathPopup<PopupCardReward>(), [] { return std::make_unique<PopupCardReward>(); });
    r.registerFactory(TutorialFreePP::CLASS_NAME, [] { return std::make_unique<TutorialFreePP>(); });
    BoardCashEvents::connect(BoardHooks::defaults());
    app::Driver::addMember("cashFx", [] { return app::Driver::Json(UIDirectorCash::flyingIconCount()); });
}

void buildCashOnBoard() {
    IngameUI* hud = IngameUI::instance;
    // Without a HUD or its cash group both counters stay null, and the fly-out below is still
    // built, only without its target points.
    engine::Node* group = hud ? hud->cashGroup.get() : nullptr;
    UIDirectorCashPP* pp = nullptr;
    UIDirectorCashAM* am = nullptr;
    if (group) {
        pp = group->add<UIDirectorCashPP>();
        pp->setPosition({-COUNTER_X, 0});
        am = group->add<UIDirectorCashAM>();
        am->setPosition({COUNTER_X, 0});
        // The casts give the braced list one common element type, which two different derived
        // pointers would not have.
        for (UIDirectorCash* c : {static_cast<UIDirectorCash*>(pp), static_cast<UIDirectorCash*>(am)})
            c->canvasTransform = hud->ref();
    }

    GameController* board = GameController::instance;
    engine::Node* layer = CanvasLocal::instanceTransform();
    // Returning here leaves any counters already built in place; only the fly-out and the merge
    // hook are left out.
    if (!board || !layer) return;
    auto* metas = layer->add<MetaController>();
    metas->gameController = board->ref<GameController>();
    auto* flyOut = metas->addGameMeta<RdmCoinFlyOutMeta>(*layer);
    flyOut->projectileLayer = layer->ref();
    if (pp) flyOut->pointPP = pp->icon;
    if (am) flyOut->pointAM = am->icon;
    // The meta rewards' icons and gift box, placed with the HUD, act after the fly-out.
    if (hud) metas->adoptGameMetas(*hud);
    // The hook keeps a Ref and looks it up at each call, so a merge that ends after the controller
    // is gone does nothing instead of using a dangling pointer.
    engine::Ref<MetaController> controller = metas->ref<MetaController>();
    board->hooks.metaOnMergeUpEnded = [controller] {
        if (MetaController* mc = controller.get()) mc->onMergeUpEnded();
    };
}
