/*
 * Builds and fades the panel that waits for a booster to be confirmed or cancelled. build lays it
 * out once and leaves it inactive; show and hide then share one tween, fade_, and hiding_ marks
 * the time between the call to hide and the deactivation. Presses are passed on to GameController,
 * which decides what happens to the booster, while the count follows BoosterChangedEvent as long
 * as the panel is active.
 */
#include "ui/BoosterConfirmUI.h"

#include "board/BoosterHelper.h"
#include "board/GameController.h"
#include "platform/engine/World.h"
#include "ui/BoosterButton.h"
#include "ui/TouchDownOneTime.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

namespace {
constexpr float kPanelHeight = 240;
constexpr float kIconSize = 190;
}  // namespace

std::string BoosterConfirmUI::captionFor(BoosterType type) {
    switch (type) {
        case BoosterType::NumberUp: return "Tap a tile to raise it by 2";
        case BoosterType::Rearrange: return "Tap the icon to shuffle the board";
        case BoosterType::Hammer: return "Tap the icon to smash the whole board";
        case BoosterType::None: break;
    }
    return {};
}

void BoosterConfirmUI::build(Rect board, Vec2 panelCentre) {
    const float w = REFERENCE_WIDTH, h = REFERENCE_HEIGHT;
    setSize({w, h});
    Ref<BoosterConfirmUI> self = ref<BoosterConfirmUI>();

    // The plane: everything above the board, with its lower part (below the board) as a child,
    // so the press bubbles to one handler and the board in between stays free.
    const float top = -h / 2, bottom = h / 2;
    // With a screen from -900 to 900 and a board from -400 to 400, the plane is 500 high and
    // centred at -650.
    auto* plane = add<TouchDownOneTime>("TouchPlane", Vec2{w, board.y - top});
    plane->setPosition({0, (top + board.y) / 2});
    auto* lower = plane->add<Node>("TouchPlaneLower");
    const float below = board.y + board.h;
    lower->setSize({w, bottom - below});
    // Child positions are relative to the plane, so its y is taken off: in that example the centre
    // 650 becomes 650 + 650 = 1300.
    lower->setPosition({0, (below + bottom) / 2 - plane->position().y});
    // The lower part is a plain Node, so it is made a raycast target explicitly to catch presses.
    lower->raycastTarget = true;
    plane->onTouchDown = [self] {
        if (BoosterConfirmUI* p = self.get()) p->onTouchPlane();
    };
    addImage(*plane, "Shade", Color{0, 0, 0, 0.35f}, plane->size());
    addImage(*lower, "Shade", Color{0, 0, 0, 0.35f}, lower->size());
    touchPlane = plane->ref();

    auto* body = add<Node>("Body");
    body->setPosition(panelCentre);
    addImage(*body, "Panel", palette::PANEL, {w - 60, kPanelHeight}, {}, 40)->outline = true;
    addText(*body, "TextCaption", captionFor(boosterType), 42, {700, 110}, {130, -30}, palette::TEXT, true);
    addText(*body, "TextCancel", "Tap outside to cancel", 32, {700, 50}, {130, 60}, palette::TEXT_MUTED);

    auto* icon = addPlainButton(*body, "IconBoosterConfirm" + std::string(enumName(boosterType)), {kIconSize, kIconSize},
                                {-(w - 60) / 2 + kIconSize / 2 + 20, -6}, [self] {
                                    if (BoosterConfirmUI* p = self.get()) p->onClickIconBoosterConfirm();
                                });
    addImage(*icon, "Lip", lipColor(ButtonStyle::Green), {kIconSize, kIconSize}, {0, 12}, 48);
    icon->targetGraphic = addImage(*icon, "Face", faceColor(ButtonStyle::Green), {kIconSize, kIconSize}, {}, 48)->ref<Image>();
    auto* art = icon->add<Node>("Icon");
    addBoosterIcon(*art, boosterType, kIconSize * 0.8f);
    const Vec2 badge{kIconSize / 2 - 20, -kIconSize / 2 + 20};
    addCircle(*icon, "Badge", palette::GOLD, 72, badge);
    textAmount = addText(*icon, "TextAmount", "0", 42, {66, 56}, badge, palette::TEXT_DARK, true)->ref<Text>();
    iconBooster = icon->ref<Button>();

    setActive(false);
}

void BoosterConfirmUI::show() {
    // A fade-out still running would end by deactivating the panel just shown, so it is stopped
    // first.
    fade_.kill();
    hiding_ = false;
    setActive(true);
    setAlpha(0);
    refreshAmount();
    fade_ = world().tweens().fadeTo(*this, 1.f, SHOW_DURATION).setOwner(this);
}

void BoosterConfirmUI::hide() {
    if (!activeSelf() || hiding_) return;
    fade_.kill();
    hiding_ = true;  // a press while it fades finds nothing left to cancel
    Ref<BoosterConfirmUI> self = ref<BoosterConfirmUI>();
    fade_ = world().tweens().fadeTo(*this, 0.f, HIDE_DURATION).setOwner(this).onComplete([self] {
        if (BoosterConfirmUI* p = self.get()) {
            p->hiding_ = false;
            p->setActive(false);
        }
    });
}

void BoosterConfirmUI::refreshAmount() {
    if (Text* t = textAmount.get()) t->setText(std::to_string(BoosterHelper::getCount(boosterType)));
}

void BoosterConfirmUI::onTouchPlane() {
    // Hiding comes first and needs no board, so the panel closes even without one; if the cancel
    // leads back to hide(), that call returns at once.
    hide();
    if (GameController* gc = GameController::instance) gc->onCancelBooster();
}

void BoosterConfirmUI::onClickIconBoosterConfirm() {
    // The panel does not close itself here; it stays until hide() is called.
    if (GameController* gc = GameController::instance) gc->onClickIconBoosterConfirm(boosterType);
}

void BoosterConfirmUI::onActivated() {
    EventRegister::StartEventListener<BoosterChangedEvent>(this);
    refreshAmount();
}

void BoosterConfirmUI::onDeactivated() { EventRegister::StopEventListener<BoosterChangedEvent>(this); }

void BoosterConfirmUI::OnEvent(BoosterChangedEvent e) {
    if (e.boosterType == boosterType) refreshAmount();
}
