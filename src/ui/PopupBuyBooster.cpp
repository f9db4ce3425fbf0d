/*
 * Builds the purchase popup for one booster type and carries out the sale. The constructor derives
 * title, description, picture and price from the type and takes its own copy of the price record,
 * which the buy handler later charges. A tap on the buy button tests the balance first: too few
 * diamonds open the store and leave this popup as it is, otherwise the diamonds go, the counters
 * refresh, the booster is added and the popup closes. Button callbacks reach the popup through a
 * Ref and do nothing once it is gone.
 */
#include "ui/PopupBuyBooster.h"

#include "app/Format.h"
#include "meta/DiamondHelper.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

namespace {
constexpr Vec2 PANEL_SIZE{860, 1000};

// A type without a case of its own falls to the hammer here, as it does in descriptionOf,
// drawBoosterIcon and priceRecordFor, so a new type needs a case in all four.
const char* titleOf(BoosterType t) {
    switch (t) {
        case BoosterType::NumberUp: return "NUMBER UP";
        case BoosterType::Rearrange: return "REARRANGE";
        default: return "HAMMER";
    }
}

const char* descriptionOf(BoosterType t) {
    switch (t) {
        case BoosterType::NumberUp: return "Raise any tile you choose by two.";
        case BoosterType::Rearrange: return "Shuffle every tile of the board.";
        default: return "Smash the whole board and score every tile.";
    }
}

// The booster's picture, drawn from shapes.
void drawBoosterIcon(Node& parent, BoosterType t) {
    auto* icon = parent.add<Node>("IconBooster");
    icon->setPosition({0, -170});
    // Added before the face and 10 units lower, so that only its bottom edge shows, as a rim.
    addCircle(*icon, "Lip", palette::GOLD_DARK, 260, {0, 10});
    addCircle(*icon, "Face", palette::GOLD, 260);
    switch (t) {
        case BoosterType::NumberUp:
            addText(*icon, "Mark", "+2", 120, {220, 160}, {0, -4}, palette::TEXT_DARK, true);
            break;
        case BoosterType::Rearrange:
            // i % 2 picks the column and i / 2 the row: tile 1 sits at (-38, -38), tile 4 at (38,
            // 38). Those two have i % 3 == 0 and share a colour, which gives a checkered pattern.
            for (int i = 0; i < 4; ++i) {
                auto* tile = addImage(*icon, "Tile" + std::to_string(i + 1), i % 3 == 0 ? palette::GEM_DARK : palette::HEART,
                                      {62, 62}, {(i % 2 ? 38.f : -38.f), (i / 2 ? 38.f : -38.f)}, 14);
                tile->setRotation(i % 2 ? 12.f : -12.f);
            }
            break;
        default: {
            // Handle and head hang on one node, so that a single rotation tilts both.
            auto* hammer = icon->add<Node>("Hammer");
            hammer->setRotation(-35);
            addImage(*hammer, "Handle", Color::rgb(0x8A5A2B), {28, 170}, {0, 30}, 10);
            addImage(*hammer, "Head", Color::rgb(0x5B6275), {150, 64}, {0, -60}, 14);
            break;
        }
    }
}
}  // namespace

PopupBuyBooster::PopupBuyBooster(BoosterType type)
    : Popup(identifierFor(type)), boosterType(type), boosterInfo(priceRecordFor(type)) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    addTitleBar(*panel, titleOf(type), PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Purple), lipColor(ButtonStyle::Purple));
    Ref<PopupBuyBooster> self = ref<PopupBuyBooster>();
    addCloseButton(*panel, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50}, [self] {
        if (PopupBuyBooster* p = self.get()) p->onClickButtonClose();
    });
    drawBoosterIcon(*panel, type);
    addText(*panel, "TextDescription", descriptionOf(type), 46, {720, 120}, {0, 40}, palette::TEXT_MUTED, true)->setWordWrap(true);

    auto* buy = addButton(*panel, "ButtonBuy", "", {460, 150}, {0, 230}, ButtonStyle::Green, [self] {
        if (PopupBuyBooster* p = self.get()) p->onClickButtonBuy();
    });
    addGem(*buy, "IconDiamond", 70, {-120, -4});
    // The button was made with an empty label; it moves right to leave room for the gem and then
    // takes the price.
    if (Node* label = buy->find("Label")) {
        label->setPosition({40, -2});
        label->setSize({280, 150});
        textPrice = label->ref<Text>();
    }
    if (Text* t = textPrice.get()) t->setText(app::formatString("{0:#,##0}", boosterInfo.price));

    auto* counter = panel->add<UIDirectorDiamond>();
    counter->setPosition({0, 400});
    diamondCounter = counter->ref<UIDirectorDiamond>();
}

std::string PopupBuyBooster::identifierFor(BoosterType type) { return "PopupBooster" + std::string(enumName(type)); }

const BoosterInfo& PopupBuyBooster::priceRecordFor(BoosterType type) {
    switch (type) {
        case BoosterType::NumberUp: return BoosterHelper::boosterNumberUp;
        case BoosterType::Rearrange: return BoosterHelper::boosterRearrange;
        default: return BoosterHelper::boosterBomb;
    }
}

void PopupBuyBooster::onClickButtonBuy() {
    // A tap during the closing animation must not charge a second time.
    if (isClosing()) return;
    if (!DiamondHelper::canAfford(boosterInfo.price)) {
        if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showPopupDiamondStore();
        return;
    }
    // Spending is an update by a negative amount; it relies on the balance test above.
    DiamondHelper::update(-boosterInfo.price);
    UIDirectorDiamond::refreshAll();
    BoosterHelper::addOne(boosterInfo.type);  // announces the new count
    Close();
}
