/*
 * Draws a booster's icon and runs its button, from the owned count to the press. While active, the
 * button listens for BoosterChangedEvent and rereads the count from BoosterHelper, which serves
 * both the badge and the press. On an idle board a press goes to GameController if a booster is
 * owned, otherwise to the buy popup.
 */
#include "ui/BoosterButton.h"

#include <string>

#include "board/BoosterHelper.h"
#include "board/GameController.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

namespace ui {

void addBoosterIcon(Node& parent, BoosterType type, float size) {
    // The icon is laid out on a 100-unit square and scaled by k: size 152 gives k = 1.52, so a
    // 70-unit tile becomes 106.4.
    const float k = size / 100.f;
    switch (type) {
        case BoosterType::NumberUp: {
            addImage(parent, "IconTile", Color::rgb(0x3DD68C), {70 * k, 70 * k}, {}, 16 * k);
            addText(parent, "IconLabel", "+2", 44 * k, {80 * k, 60 * k}, {0, -2 * k}, palette::TEXT, true);
            break;
        }
        case BoosterType::Rearrange: {
            const Color colors[] = {Color::rgb(0xFF8A3D), Color::rgb(0x4DB8FF), Color::rgb(0xA26BFF), Color::rgb(0xFFD84D)};
            for (int i = 0; i < 4; ++i) {
                // i % 2 picks the column and i < 2 the upper row, giving (-19, -19), (19, -19),
                // (-19, 19), (19, 19); 32-unit tiles 38 apart leave a gap of 6.
                const Vec2 p{(i % 2 == 0 ? -19.f : 19.f) * k, (i < 2 ? -19.f : 19.f) * k};
                addImage(parent, "IconTile" + std::to_string(i + 1), colors[i], {32 * k, 32 * k}, p, 8 * k);
            }
            break;
        }
        case BoosterType::Hammer: {
            auto* handle = addImage(parent, "IconHandle", Color::rgb(0xB07A45), {14 * k, 70 * k}, {6 * k, 10 * k}, 6 * k);
            handle->setRotation(30);
            auto* head = addImage(parent, "IconHead", Color::rgb(0x9AA0BE), {64 * k, 32 * k}, {-10 * k, -22 * k}, 8 * k);
            head->setRotation(30);
            break;
        }
        case BoosterType::None: break;
    }
}

}  // namespace ui

ButtonBooster::ButtonBooster(BoosterType type)
    : Button("ButtonBooster" + std::string(enumName(type)), {SIZE, SIZE}), boosterType(type) {
    addImage(*this, "Lip", lipColor(ButtonStyle::Purple), {SIZE, SIZE}, {0, 12}, 44);
    targetGraphic = addImage(*this, "Face", faceColor(ButtonStyle::Purple), {SIZE, SIZE}, {}, 44)->ref<Image>();
    addImage(*this, "Shine", Color(1, 1, 1, 0.16f), {SIZE - 50, 40}, {0, -58}, 20);
    auto* icon = add<Node>("Icon");
    addBoosterIcon(*icon, type, SIZE * 0.8f);

    // (73, -73), the upper right corner, as y grows downwards; the count and the plus sign share
    // this spot and refresh() shows one of them.
    const Vec2 badge{SIZE / 2 - 22, -SIZE / 2 + 22};
    addCircle(*this, "BadgeLip", palette::GOLD_DARK, 76, badge + Vec2{0, 5});
    addCircle(*this, "Badge", palette::GOLD, 76, badge);
    textAmount = addText(*this, "TextAmount", "0", 44, {70, 60}, badge, palette::TEXT_DARK, true)->ref<Text>();
    auto* plus = add<Node>("BadgeBuy");
    plus->setPosition(badge);
    addImage(*plus, "PlusH", palette::TEXT_DARK, {34, 10}, {}, 4);
    addImage(*plus, "PlusV", palette::TEXT_DARK, {10, 34}, {}, 4);
    plus->setActive(false);
    badgeBuy = plus->ref();

    Ref<ButtonBooster> self = ref<ButtonBooster>();
    onClick = withClickSound([self] {
        if (ButtonBooster* b = self.get()) b->onClickButtonBooster();
    });
}

void ButtonBooster::refresh() {
    const int n = BoosterHelper::getCount(boosterType);
    if (Text* t = textAmount.get()) {
        t->setText(std::to_string(n));
        // With 3 owned the text reads 3 and the plus is hidden; at 0 or below they swap.
        t->setActive(n > 0);
    }
    if (Node* p = badgeBuy.get()) p->setActive(n <= 0);
}

void ButtonBooster::onClickButtonBooster() {
    GameController* gc = GameController::instance;
    // Checked before the count, so the buy popup does not open in the middle of a turn either.
    if (!gc || gc->cellState != CellState::Idle) return;
    if (BoosterHelper::getCount(boosterType) <= 0) {
        if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showPopupBuyBooster(boosterType);
        return;
    }
    gc->useBooster(boosterType);
}

void ButtonBooster::onActivated() {
    Button::onActivated();
    EventRegister::StartEventListener<BoosterChangedEvent>(this);
    // Changes made while the button was inactive were not heard, so the count is read again here.
    refresh();
}

void ButtonBooster::onDeactivated() {
    EventRegister::StopEventListener<BoosterChangedEvent>(this);
    Button::onDeactivated();
}

void ButtonBooster::OnEvent(BoosterChangedEvent e) {
    if (e.boosterType == boosterType) refresh();
}
