/*
 * Shows an item's pre-order while it waits: the time left, the videos watched since the order, and
 * a button that requests the order early once enough were watched. setData loads the item's record
 * and decides whether a request is allowed; the countdown starts a frame after activation and
 * reads the same record. When the time runs out, the record is moved on and the display refreshed.
 * A request stores the new record and closes the popup after a short delay.
 */
#include "cashout/PopupOrderRequest.h"

#include <algorithm>

#include "app/Format.h"
#include "cashout/CashOutHelper.h"
#include "cashout/CashOutUi.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ::ui;
namespace look = cashout::look;

namespace {
constexpr Vec2 PANEL_SIZE{940, 1200};
}

PopupOrderRequest::PopupOrderRequest() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    addTitleBar(*panel, "ORDER", PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Blue), lipColor(ButtonStyle::Blue));
    Ref<PopupOrderRequest> self = ref<PopupOrderRequest>();
    auto call = engine::memberCalls(self);
    addCloseButton(*panel, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50},
                   call(&PopupOrderRequest::onClickButtonClose));
    nodeIconPPAM = look::addCurrencyIcons(*panel, "NodeIconPPAM", 150, {-200, -380})->ref<ItemNode>();
    textAmount = addShadowedText(*panel, "TextAmount", "", 100, {460, 130}, {110, -380}, palette::GOLD)->ref<Text>();
    textIntro = look::addWrappedText(*panel, "TextIntro", "", 40, {840, 200}, {0, -160})->ref<Text>();
    textWatchAd = look::addWrappedText(*panel, "TextWatchAd", "", 40, {840, 110}, {0, 20}, palette::TEXT_MUTED)->ref<Text>();
    barFill = look::addProgressBar(*panel, "Bar", {760, 60}, {0, 140})->ref<Image>();
    textFillAmount = addText(*panel, "TextFillAmount", "", 38, {740, 60}, {0, 138}, palette::TEXT, true)->ref<Text>();
    addButton(*panel, "ButtonRequest", "REQUEST", {460, 140}, {0, 360}, ButtonStyle::Green, call(&PopupOrderRequest::onClickButtonRequest));
    countdown_ = add<CashOutCountdown>()->ref<CashOutCountdown>();
    // The fixed text around the time is given once; each tick only supplies the seconds, which the
    // middle function turns into text.
    introLabel_ = CountdownLabel(
        "The daily limit is 30 orders. All orders have been sent out today and will be reset in <color=#FF4A32><size=44>",
        &CashOutHelper::appendFormattedTime2, "</size></color>");
}

void PopupOrderRequest::onActivated() {
    Popup::onActivated();
    // setData follows the opening: the countdown reads the item a frame later.
    Ref<PopupOrderRequest> self = ref<PopupOrderRequest>();
    world().tweens().delayedCall(0, [self] {
        if (PopupOrderRequest* p = self.get()) p->startCountdown();
    }).setOwner(this);
}

// Also called when the countdown ends, with the popup's own members, to show the record as it is
// then.
void PopupOrderRequest::setData(const RdmItem& item, Vantor::Currency c, int i) {
    rdmItem = item;
    currency = c;
    index = i;
    if (ItemNode* n = nodeIconPPAM.get()) n->setPositive(c == Vantor::Currency::PayPal);
    look::setText(textAmount, look::cashText(item.value));
    const cashout::ItemRecord r = CashOutHelper::loadItemRecord(c, i);
    const int total = RdmApi::GetShowAdNumber();
    // Only videos watched after the order count: with 120 in total and 100 stored on the order,
    // the progress is 20.
    const int diff = cashout::adsSince(r.adsOnOrder, total);
    // Decided here and not on the press: videos counted later matter only after another setData.
    canRequest = cashout::canRequestOrder(r, total);
    look::setText(textWatchAd, app::formatString("Watch <color=#ffffff><size=38>{0}</size></color> videos to apply directly without waiting",
                                                 cashout::ORDER_REQUEST_ADS));
    look::setText(textFillAmount, app::formatString("{0} / {1}", diff, cashout::ORDER_REQUEST_ADS));
    // The bar stops at full, while the text above shows the plain count, which can exceed the
    // target.
    if (Image* bar = barFill.get())
        bar->fillAmount = std::clamp(static_cast<float>(diff) / cashout::ORDER_REQUEST_ADS, 0.f, 1.f);
}

void PopupOrderRequest::startCountdown() {
    CashOutCountdown* cd = countdown_.get();
    if (!cd) return;
    const cashout::ItemRecord r = CashOutHelper::loadItemRecord(currency, index);
    Ref<PopupOrderRequest> self = ref<PopupOrderRequest>();
    // The first callback runs with the seconds left, the second at the end. Both may outlive the
    // popup's widgets, so they look them up through the Ref each time.
    cd->start(
        cashout::orderSecondsLeft(r, cashout::localNow()),
        [self](int64_t s) {
            PopupOrderRequest* p = self.get();
            if (Text* t = p ? p->textIntro.get() : nullptr) t->setText(p->introLabel_.text(s));
        },
        [self] {
            PopupOrderRequest* p = self.get();
            if (!p) return;
            // Loaded again, because the record may have changed since the countdown started.
            const cashout::ItemRecord before = CashOutHelper::loadItemRecord(p->currency, p->index);
            // Only a record still in pre-order is expired; one that has moved on to another stage
            // must not be overwritten.
            if (before.status == static_cast<int>(RdmItemStatus::PreOrder))
                CashOutHelper::storeItemRecord(p->currency, p->index, before, cashout::expireStage(before));
            // Runs in either case, so the progress and canRequest match the stored record.
            p->setData(p->rdmItem, p->currency, p->index);
        });
}

void PopupOrderRequest::onClickButtonRequest() {
    // isRequested covers the time until the delayed Close, so a second press cannot request again.
    if (isRequested || isClosing()) return;
    if (!canRequest) {
        if (CanvasGlobal* cg = CanvasGlobal::instance)
            cg->showToast("All orders have been sent out today\nWatch 50 videos to apply directly without waiting", 1.5f);
        return;
    }
    const cashout::ItemRecord before = CashOutHelper::loadItemRecord(currency, index);
    // Works on a freshly loaded record and the current video count, and gives an empty result when
    // the order can no longer be requested.
    const auto next = cashout::requestOrder(before, RdmApi::GetShowAdNumber(), cashout::localNow());
    // Set even when there is nothing to store, since the popup closes in both cases.
    isRequested = true;
    if (next) {
        // Takes the record as it was together with the new one, so before must be the state that
        // next was made from.
        CashOutHelper::storeItemRecord(currency, index, before, *next);
        CashOutHelper::enableIntroducing24hAM();
    }
    // A pre-order that ran out meanwhile has nothing to request: the popup just closes.
    Ref<PopupOrderRequest> self = ref<PopupOrderRequest>();
    world()
        .tweens()
        .delayedCall(CLOSE_DELAY,
                     [self] {
                         if (PopupOrderRequest* p = self.get()) p->Close();
                     })
        .setUnscaled(true)
        .setOwner(this);
}
