#include "meta/MetaUi.h"

#include <memory>

#include "app/Driver.h"
#include "board/BoardHooks.h"
#include "board/GameController.h"
#include "meta/DiamondHelper.h"
#include "ui/PopupBuyBooster.h"
#include "ui/PopupDiamondStore.h"
#include "ui/ResourceLoader.h"
#include "ui/TutorialGameplay.h"

void registerMetaResources(engine::World& world) {
    auto& r = world.resources();
    r.registerFactory(ResourceLoader::getPathPopup<PopupDiamondStore>(), [] { return std::make_unique<PopupDiamondStore>(); });
    for (BoosterType t : {BoosterType::NumberUp, BoosterType::Rearrange, BoosterType::Hammer})
        r.registerFactory(ResourceLoader::getPathPopup(PopupBuyBooster::identifierFor(t)),
                          [t] { return std::make_unique<PopupBuyBooster>(t); });

    BoardHooks::defaults().checkToShowGameplayTutorial = [] {
        if (GameController* gc = GameController::instance) TutorialGameplay::checkToShowGameplayTutorial(*gc);
    };

    app::Driver::addMember("diamonds", [] { return app::Driver::Json(DiamondHelper::getDiamonds()); });
}
