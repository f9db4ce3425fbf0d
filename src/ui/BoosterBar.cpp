/*
 * Builds the booster row and its confirmation panels, then links them to the board if there is
 * one. The types array drives both loops, so each button has a panel of the same type, and the HUD
 * receives the panels in its list. connectBoard runs last and assigns the booster hooks outright,
 * replacing earlier ones; those that show or hide something look the HUD up on each call.
 */
#include "ui/BoosterBar.h"

#include "board/GameController.h"
#include "board/GameScene.h"
#include "ui/BoosterButton.h"
#include "ui/BoosterConfirmUI.h"
#include "ui/IngameUI.h"
#include "ui/SoundManager.h"
#include "ui/UiCanvas.h"

using namespace engine;

namespace {

void playBoosterSound(BoosterSound s) {
    SoundManager* sm = SoundManager::instance;
    if (!sm) return;
    switch (s) {
        case BoosterSound::Upgrade: sm->playClip(sm->itemUpragde); break;
        case BoosterSound::Rearrange: sm->playItemRearrange(); break;
        case BoosterSound::HammerOpening: sm->playHammerOpening(); break;
        case BoosterSound::RainbowOpening: sm->playRainbowOpening(); break;
        case BoosterSound::RainbowBlast: sm->playRainbowBlast(); break;
        case BoosterSound::WinCash: sm->playWinCash(); break;
        case BoosterSound::MagicBlastFly: sm->playMagicBlastFly(); break;
        case BoosterSound::MagicBlastImpact: sm->playMagicBlastImpact(); break;
        case BoosterSound::FallOut: sm->playItemFallOut(); break;
        case BoosterSound::FeedbackUnbelieve: sm->playFeedbackUnbelieve(); break;
    }
}

void connectBoard(GameController& board, IngameUI& hud) {
    board.connectBoostersAndBlasts();
    BoardHooks& h = board.hooks;
    Ref<IngameUI> ui = hud.ref<IngameUI>();
    h.showBoosterConfirmUI = [ui](BoosterType t) {
        if (IngameUI* u = ui.get()) u->showBoosterConfirmUI(t);
    };
    h.hideBoosterConfirmUI = [ui](BoosterType t) {
        if (IngameUI* u = ui.get()) u->hideBoosterConfirmUI(t);
    };
    h.showBlastDim = [ui] {
        if (IngameUI* u = ui.get()) u->showBlastDim();
    };
    h.hideBlastDim = [ui] {
        if (IngameUI* u = ui.get()) u->hideBlastDim();
    };
    h.playBoosterSound = playBoosterSound;
    // The canvas is searched for from the HUD, so the HUD must already be in its place in the
    // scene; with no canvas found, blastLayer keeps its value.
    if (UiCanvas* canvas = UiCanvas::nearest(&hud)) board.blastLayer = canvas->ref();
}

}  // namespace

BoosterBar* BoosterBar::build(IngameUI& hud, GameController* board) {
    auto* bar = hud.add<BoosterBar>();
    bar->setPosition({0, BAR_Y});
    const BoosterType types[] = {BoosterType::NumberUp, BoosterType::Rearrange, BoosterType::Hammer};
    for (int i = 0; i < 3; ++i) {
        auto* b = bar->add<ButtonBooster>(types[i]);
        // Offsets are -270, 0 and 270; the i - 1 centres exactly three buttons, so another type
        // needs a new loop bound and offset.
        b->setPosition({static_cast<float>(i - 1) * SPACING, 0});
    }

    // The board's frame in the HUD's space (the HUD fills the screen, origin at its centre).
    const float s = GameController::BOARD_FRAME_SIZE;
    // Board coordinates count from the screen's corner, so half the screen is taken off; the rect
    // then starts half a frame up and left of the centre. A 1000-unit frame centred on (0, 0)
    // would begin at (-500, -500).
    const Vec2 centre{GAME_BOARD_X - REFERENCE_WIDTH / 2, GAME_BOARD_Y - REFERENCE_HEIGHT / 2};
    const Rect frame{centre.x - s / 2, centre.y - s / 2, s, s};
    for (BoosterType t : types) {
        auto* panel = hud.add<BoosterConfirmUI>("BoosterConfirmUI" + std::string(enumName(t)), t);
        panel->build(frame, {0, BAR_Y});
        hud.listBoosterConfirmUI.push_back(panel->ref<BoosterConfirmUI>());
    }

    if (board) connectBoard(*board, hud);
    return bar;
}
