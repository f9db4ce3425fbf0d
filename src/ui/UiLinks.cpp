/*
 * Routes the interface's calls for the score, the animation speed, diamonds, rewarded videos and
 * the diamond fly-in. Each function first tries its entry in one shared table and otherwise takes
 * its fallback. The entry is looked up at every call, so one that is filled or emptied later
 * counts from the next call on.
 */
#include "ui/UiLinks.h"

#include "board/GameController.h"
#include "meta/DiamondHelper.h"
#include "ui/CanvasGlobal.h"
#include "ui/IngameUI.h"
#include "ui/UIDirectorDiamond.h"

namespace ui {

// The table is built on the first call, so code that runs during static initialisation can fill
// entries without depending on the order in which source files are initialised.
UiLinks& links() {
    static UiLinks l;
    return l;
}

int currentScore() {
    if (links().boardScore) return links().boardScore();
    if (GameController* gc = GameController::instance) return gc->score();
    return IngameUI::instance ? IngameUI::instance->lastScore : 0;
}

float currentDurationMultiply() {
    if (links().durationMultiply) return links().durationMultiply();
    if (GameController* gc = GameController::instance) return gc->durationMultiply();
    return 1.f;
}

void addDiamonds(int amount) {
    if (links().addDiamonds) {
        links().addDiamonds(amount);
        return;
    }
    DiamondHelper::update(amount);
}

void showRewardedVideoValidated(std::function<void()> onSuccess, std::function<void()> onFailed) {
    if (links().showRewardedVideoValidated) {
        links().showRewardedVideoValidated(std::move(onSuccess), std::move(onFailed));
        return;
    }
    // The toast needs a canvas, but onFailed runs with or without one and inside this call, so a
    // caller waiting for an answer gets it.
    if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showToast("No more ads are available, please try again later!", 1.5f);
    if (onFailed) onFailed();
}

void showDiamondCollectingFx(engine::Vec2 from, int amount, std::function<void()> onComplete) {
    if (links().showDiamondCollectingFx) {
        links().showDiamondCollectingFx(from, amount, std::move(onComplete));
        return;
    }
    UIDirectorDiamond::showCollectingFxOnScreen(from, amount, std::move(onComplete));
}

}  // namespace ui
