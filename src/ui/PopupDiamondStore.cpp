/*
 * Builds the diamond store and pays its free packs. The constructor makes one empty row per pack,
 * and onCreated later fills the rows by index from the same list. A tap on a row logs the request
 * and asks for a rewarded video; its success callback pays through a static function that needs no
 * living row. The balance counter in the panel shows the result.
 */
#include "ui/PopupDiamondStore.h"

#include "ads/AnalyticHelper.h"
#include "app/Format.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "ui/UiKit.h"
#include "ui/UiLinks.h"

using namespace engine;
using namespace ui;

namespace {
constexpr Vec2 PANEL_SIZE{900, 860};
constexpr Vec2 ROW_SIZE{760, 200};
}  // namespace

ILvShopDiamondFree::ILvShopDiamondFree(std::string name) : Node(std::move(name)) {
    setSize(ROW_SIZE);
    addImage(*this, "Row", palette::PANEL_INNER, ROW_SIZE, {}, 40);
    iconDiamond = addGem(*this, "IconDiamond", 120, {-280, 0})->ref();
    // The "+0" is a placeholder until setData runs.
    textAmount = addShadowedText(*this, "TextAmount", "+0", 76, {260, 110}, {-90, -4}, palette::GEM)->ref<Text>();
    Ref<ILvShopDiamondFree> self = ref<ILvShopDiamondFree>();
    auto* buy = addButton(*this, "ButtonPurchase", "Free", {260, 120}, {220, 0}, ButtonStyle::Green, [self] {
        if (ILvShopDiamondFree* r = self.get()) r->onClickButtonPurchase();
    });
    // A play mark: the pack is paid with a video.
    addCircle(*buy, "PlayBack", Color(1, 1, 1, 0.9f), 64, {-84, -4});
    addPolygon(*buy, "Play", lipColor(ButtonStyle::Green), playTriangles(26), {-81, -4});
    if (Node* label = buy->find("Label")) {
        label->setPosition({30, -2});
        label->setSize({170, 120});
        textPrice = label->ref<Text>();
    }
}

// Keeps the pack itself besides showing it, because the purchase handler reads the amount from it.
// The price text is shown as given, without formatting.
void ILvShopDiamondFree::setData(const DiamondPack& p) {
    pack = p;
    if (Text* t = textAmount.get()) t->setText(app::formatString("+{0:#,##0}", p.amount));
    if (Text* t = textPrice.get()) t->setText(p.price);
}

void ILvShopDiamondFree::onClickButtonPurchase() {
    AnalyticHelper::logEventRequestWatchRewardedAd(REWARDED_ITEM_ID);
    Ref<ILvShopDiamondFree> self = ref<ILvShopDiamondFree>();
    // Read before the video starts, so that the payment depends neither on the row being alive
    // afterwards nor on a later setData.
    const int amount = pack.amount;
    showRewardedVideoValidated([self, amount] { payFreePack(self, amount); }, nullptr);
}

void ILvShopDiamondFree::payFreePack(Ref<ILvShopDiamondFree> row, int amount) {
    // The diamonds are credited before anything visual; the effect below only displays a payment
    // already made.
    DiamondHelper::update(amount);
    // The middle of the reference screen is the fallback start of the flight when the row is gone.
    // A living row gives its gem's position, or its own if it has no gem.
    Vec2 from{REFERENCE_WIDTH * 0.5f, REFERENCE_HEIGHT * 0.5f};
    if (ILvShopDiamondFree* r = row.get()) from = r->iconDiamond ? r->iconDiamond->worldPosition() : r->worldPosition();
    UIDirectorDiamond::showCollectingFxOnScreen(from, amount, nullptr);
    AnalyticHelper::logEventResourceFlowTypeSource(Vantor::Currency::Diamond, amount, "Shop", "DiamondFree");
    RdmApi::IncShowAdNumber();
    // Uses the same item id as the request event logged on the tap, so that the two can be
    // matched.
    AnalyticHelper::logEventWatchRewardedAdSuccess(REWARDED_ITEM_ID);
}

PopupDiamondStore::PopupDiamondStore() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    addTitleBar(*panel, "DIAMONDS", PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Blue), lipColor(ButtonStyle::Blue));
    Ref<PopupDiamondStore> self = ref<PopupDiamondStore>();
    addCloseButton(*panel, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50}, [self] {
        if (PopupDiamondStore* p = self.get()) p->onClickButtonClose();
    });
    addText(*panel, "TextCaption", "Watch a video for free diamonds", 44, {760, 70}, {0, -210}, palette::TEXT_MUTED, true);
    const auto& packs = DiamondHelper::diamondPacks();
    for (size_t i = 0; i < packs.size(); ++i) {
        auto* row = panel->add<ILvShopDiamondFree>();
        // Rows are one row height plus a gap of 30 apart, 230 in all: the first is centred at -20,
        // the second at 210.
        row->setPosition({0, -20 + static_cast<float>(i) * (ROW_SIZE.y + 30)});
        rows.push_back(row->ref<ILvShopDiamondFree>());
    }
    // Last, so that the flying diamonds draw above the rows.
    auto* counter = panel->add<UIDirectorDiamond>();
    counter->setPosition({0, 300});
    counter->onClick = nullptr;  // this is the store already
    diamondCounter = counter->ref<UIDirectorDiamond>();
}

void PopupDiamondStore::onCreated() {
    Popup::onCreated();
    const auto& packs = DiamondHelper::diamondPacks();
    // Both sizes bound the loop, so that a pack list that changed length since the constructor is
    // not read past its end.
    for (size_t i = 0; i < rows.size() && i < packs.size(); ++i)
        if (ILvShopDiamondFree* r = rows[i].get()) r->setData(packs[i]);
}
