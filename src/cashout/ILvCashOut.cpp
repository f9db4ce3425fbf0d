/*
 * Drives a list row that shows one cash-out item at its current stage. The stage lives in the
 * item's stored record, not in the row: setData loads the record, has the stage rules evaluate it,
 * stores the result and switches to the matching view, which build made in advance. Clicks, redeem
 * events, popup closings and the countdown's end come back later through callbacks, which either
 * run setData again or load the record afresh before changing it. Those callbacks hold the row by
 * Ref and give up when it no longer resolves. A change of stage has to be stored before its view
 * is shown, since two of the views read the record again.
 */
#include "cashout/ILvCashOut.h"

#include <algorithm>

#include "app/Format.h"
#include "app/RdmHelper.h"
#include "cashout/CashOutHelper.h"
#include "cashout/CashOutUi.h"
#include "cashout/PopupCashOut.h"
#include "cashout/PopupInputEmail.h"
#include "cashout/PopupOrderRequest.h"
#include "platform/Log.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ::ui;
using cashout::ItemView;
namespace look = cashout::look;

namespace {
constexpr float TOAST_SECONDS = 1.5f;

// Stage views start inactive, so a new row shows just its background and badge until showView
// picks one of them.
Node* addView(Node& row, const char* name) {
    auto* v = row.add<Node>(name);
    v->setSize({ILvCashOut::WIDTH, ILvCashOut::HEIGHT});
    v->setActive(false);
    return v;
}

Text* addAmount(Node& view, Vec2 pos) {
    return addShadowedText(view, "TextAmount", "$0", 96, {380, 120}, pos, palette::GOLD);
}
}  // namespace

ILvCashOut::ILvCashOut(Vantor::Currency c, int i) : Node(nameFor(i)), currency(c), index(i) {
    setSize({WIDTH, HEIGHT});
    build();
}

// Creates the five stage views up front and keeps a Ref to whatever the update methods change
// later; labels with fixed text are added without one. Switching stage afterwards means toggling
// the roots and filling in texts, never building nodes again.
void ILvCashOut::build() {
    background = addImage(*this, "Background", look::ROW, {WIDTH, HEIGHT - 24}, {}, 40)->ref<Image>();
    look::addCurrencyBadge(*this, "IconCurrency", currency, 110, {-WIDTH * 0.5f + 90, -HEIGHT * 0.5f + 90});
    auto* cd = add<CashOutCountdown>();
    countdown_ = cd->ref<CashOutCountdown>();
    timeLabel_ = CountdownLabel("", &CashOutHelper::appendFormattedTime, "");
    Ref<ILvCashOut> self = ref<ILvCashOut>();
    auto call = engine::memberCalls(self);

    {  // Redeem
        Node* v = addView(*this, "StatusCashOutRedeem");
        statusRedeem.root = v->ref();
        statusRedeem.textAmount = addAmount(*v, {-150, -100})->ref<Text>();
        statusRedeem.barFill = look::addProgressBar(*v, "Bar", {820, 56}, {0, 60})->ref<Image>();
        statusRedeem.textFillAmount = addText(*v, "TextFillAmount", "", 36, {800, 56}, {0, 58}, palette::TEXT, true)->ref<Text>();
        statusRedeem.buttonRedeem =
            addButton(*v, "ButtonRedeem", "REDEEM", {300, 116}, {280, -100}, ButtonStyle::Green, call(&ILvCashOut::onClickButtonRedeem))
                ->ref<Button>();
        // Shares the button's position at {280, -100}. updateStatusRedeem activates one of the two
        // and deactivates the other, so they must not both be left active.
        auto* req = look::addWrappedText(*v, "TextRequesting", RdmCallbackManager::PENDING_MESSAGE, 36, {330, 120}, {280, -100},
                                         palette::TEXT_MUTED);
        req->setActive(false);
        statusRedeem.textRequesting = req->ref<Text>();
        addText(*v, "TextHint", "Collect the amount to redeem it", 32, {800, 50}, {0, 140}, palette::TEXT_MUTED);
    }
    {  // Delivery
        Node* v = addView(*this, "StatusCashOutDeliveryAd");
        statusDelivery.root = v->ref();
        statusDelivery.textAmount = addAmount(*v, {-150, -120})->ref<Text>();
        addText(*v, "TextTimeCaption", "Time left", 30, {240, 44}, {280, -150}, palette::TEXT_MUTED, true);
        statusDelivery.textTimeLeft = addText(*v, "TextTimeLeft", "", 48, {300, 64}, {280, -100}, palette::TEXT, true)->ref<Text>();
        statusDelivery.textAskWatchAd = look::addWrappedText(*v, "TextAskWatchAd", "", 38, {860, 90}, {0, -10})->ref<Text>();
        statusDelivery.barFill = look::addProgressBar(*v, "Bar", {520, 50}, {-160, 100})->ref<Image>();
        statusDelivery.textAdCount = addText(*v, "TextAdCount", "", 34, {500, 50}, {-160, 98}, palette::TEXT, true)->ref<Text>();
        look::addVideoButton(*v, "ButtonDeliveryWatchAd", "WATCH", {280, 110}, {300, 100},
                             call(&ILvCashOut::onClickButtonDeliveryWatchAd));
    }
    {  // Pre-order
        Node* v = addView(*this, "StatusCashOutPreOrder");
        statusPreOrder.root = v->ref();
        statusPreOrder.textAmount = addAmount(*v, {-150, -110})->ref<Text>();
        look::addWrappedText(*v, "TextOrderCaption", "Your order is waiting for today's delivery", 36, {860, 60}, {0, 10},
                             palette::TEXT_MUTED);
        addText(*v, "TextTimeCaption", "Order time left", 30, {300, 44}, {-200, 90}, palette::TEXT_MUTED, true);
        statusPreOrder.textTimeLeft = addText(*v, "TextTimeLeft", "", 48, {300, 64}, {-200, 136}, palette::TEXT, true)->ref<Text>();
        addButton(*v, "ButtonRequestOrder", "ORDER", {320, 110}, {260, 110}, ButtonStyle::Blue,
                  call(&ILvCashOut::onClickButtonRequestOrder));
    }
    {  // Congratulation
        Node* v = addView(*this, "StatusCashOutCongrats");
        statusCongrats.root = v->ref();
        statusCongrats.textAmount = addAmount(*v, {-150, -100})->ref<Text>();
        addShadowedText(*v, "TextCongrats", "Congratulations!", 64, {820, 90}, {0, 40}, palette::GOLD);
        addText(*v, "TextCongratsInfo", "Your cash-out has been sent", 36, {820, 56}, {0, 120}, palette::TEXT_MUTED, true);
    }
    {  // Login
        Node* v = addView(*this, "StatusCashOutLogin");
        // This view is taller than the shared size addView gives, and its children are placed for
        // 800 units: the amount sits at y -300, outside a 400-unit row. showView grows the row and
        // its background to match.
        v->setSize({WIDTH, LOGIN_HEIGHT});
        statusLogin.root = v->ref();
        statusLogin.textAmount = addAmount(*v, {-150, -300})->ref<Text>();
        statusLogin.textAskLogin = addShadowedText(*v, "TextAskLogin", "", 56, {820, 90}, {0, -120})->ref<Text>();
        look::addWrappedText(*v, "TextLoginInfo",
                             "Watch 10 videos on a day, then come back the next day: each such day counts", 36, {820, 110},
                             {0, 10}, palette::TEXT_MUTED);
        statusLogin.numAdsSlider = look::addAdsSlider(*v, "NumAdsSlider", {700, 40}, {0, 150})->ref<Slider>();
        statusLogin.textNumAds = addText(*v, "TextNumAds", "", 44, {300, 64}, {0, 230}, palette::TEXT, true)->ref<Text>();
    }
}

// Listening follows the row's activation, so both events registered here must also be stopped in
// onDeactivated. A row that is inactive is brought up to date by the next setData instead.
void ILvCashOut::onActivated() {
    EventRegister::StartEventListener<RedeemEmailSuccessEvent>(this);
    EventRegister::StartEventListener<CashOutRedeemChangedEvent>(this);
}

void ILvCashOut::onDeactivated() {
    EventRegister::StopEventListener<RedeemEmailSuccessEvent>(this);
    EventRegister::StopEventListener<CashOutRedeemChangedEvent>(this);
}

// This event names no item, so the row looks again whichever item was meant. With shownView still
// None there may be no item data yet, and a refresh would evaluate and store a record on the basis
// of a default rdmItem.
void ILvCashOut::OnEvent(RedeemEmailSuccessEvent) {
    if (shownView != ItemView::None) refresh();
}

// Here the event says which item changed, so rows of another currency or index skip the work.
void ILvCashOut::OnEvent(CashOutRedeemChangedEvent e) {
    if (e.currency == currency && e.itemIndex == index && shownView != ItemView::None) refresh();
}

// An inactive row reports 0 so that it takes no room in the list. The height comes from shownView,
// so it is right only after showView has set both that and the active state.
float ILvCashOut::rowHeight() const {
    if (!activeSelf()) return 0;
    return shownView == ItemView::Login ? LOGIN_HEIGHT : HEIGHT;
}

// Runs the whole cycle for an item: remember it, load its record, evaluate, store, show. rdmItem
// has to be assigned before the evaluation because requiredAds reads it. myCash is a snapshot
// taken here; the Redeem view and the redeem button both work from it until the next setData.
void ILvCashOut::setData(const RdmItem& item, Vantor::Currency c, int i) {
    rdmItem = item;
    currency = c;
    index = i;
    myCash = RdmApi::GetCash(std::string(Vantor::enumName(c)));
    const cashout::ItemRecord before = CashOutHelper::loadItemRecord(c, i);
    const cashout::ItemStep step = cashout::evaluateItem(before, RdmApi::GetShowAdNumber(), cashout::localNow(), requiredAds());
    // Comes before the switch because the Delivery and PreOrder views load the record themselves;
    // with the old record still stored they would count videos and time from the wrong starting
    // point. Both the old and the new record are handed over.
    CashOutHelper::storeItemRecord(c, i, before, step.record);
    switch (step.view) {
        case ItemView::None: break;  // a stage this version does not know: shown as nothing
        case ItemView::Redeem: updateStatusRedeem(); break;
        // A duration of 0 puts the bar straight at its value. The animated form is kept for the
        // moment after a video.
        case ItemView::Delivery: updateStatusDelivery(0, nullptr); break;
        case ItemView::PreOrder: updateStatusPreOrder(); break;
        case ItemView::Login: updateStatusLogin(step.record); break;
        case ItemView::Congrats: updateStatusRedeemed(); break;
        case ItemView::Hidden: showView(ItemView::Hidden); break;
    }
}

// Makes one stage visible and fits the row to it. For Hidden no root matches, so the five views go
// off along with the row itself. The update methods call this first and fill in their texts
// afterwards.
void ILvCashOut::showView(ItemView view) {
    shownView = view;
    auto only = [view](const Ref<Node>& root, ItemView mine) {
        if (Node* n = root.get()) n->setActive(view == mine);
    };
    only(statusRedeem.root, ItemView::Redeem);
    only(statusDelivery.root, ItemView::Delivery);
    only(statusPreOrder.root, ItemView::PreOrder);
    only(statusCongrats.root, ItemView::Congrats);
    only(statusLogin.root, ItemView::Login);
    // Delivery and PreOrder start their own countdown right after this call. For the other views a
    // countdown left from an earlier stage would still reach expire and refresh the row for no
    // reason.
    if (view != ItemView::Delivery && view != ItemView::PreOrder)
        if (CashOutCountdown* cd = countdown_.get()) cd->stop();
    setActive(view != ItemView::Hidden);
    const float h = view == ItemView::Login ? LOGIN_HEIGHT : HEIGHT;
    setSize({WIDTH, h});
    if (Image* bg = background.get()) bg->setSize({WIDTH, h - 24});
    // Positions count from the row's centre, so the badge must move when the height changes to
    // stay at the same corner: y is -110 for a height of 400 and -310 for 800.
    if (Node* icon = find("IconCurrency")) icon->setPosition({-WIDTH * 0.5f + 90, -h * 0.5f + 90});
    // Comes last because the listener may ask for rowHeight, which depends on the view and the
    // active state set above.
    if (onLayoutChanged) onLayoutChanged();
}

// Shows how far the balance is towards the price, and either the button or the pending notice. A
// balance of 30 against a price of 120 fills the bar to 0.25; a balance above the price is capped
// at 1, and a price of 0 or less counts as full, which also avoids the division.
void ILvCashOut::updateStatusRedeem() {
    showView(ItemView::Redeem);
    const double price = rdmItem.value;
    look::setText(statusRedeem.textAmount, look::priceText(price));
    if (Image* bar = statusRedeem.barFill.get())
        bar->fillAmount = price > 0 ? static_cast<float>(std::min(myCash / price, 1.0)) : 1.f;
    look::setText(statusRedeem.textFillAmount, app::formatString("${0:#,##0.#0} / ${1:#,##0.#0}", myCash, price));
    const bool requesting = CashOutRedeem::isRequesting(currency, index);
    if (Button* b = statusRedeem.buttonRedeem.get()) b->setActive(!requesting);
    if (Text* t = statusRedeem.textRequesting.get()) t->setActive(requesting);
}

// Shows the videos watched since the delivery stage began. With a positive fillDuration the bar
// moves there first, and the new count and onComplete wait until it arrives; with 0, or without a
// bar, both happen before this method returns. A caller's onComplete may therefore run at once or
// after the row has changed stage, and has to check for itself.
void ILvCashOut::updateStatusDelivery(float fillDuration, std::function<void()> onComplete) {
    showView(ItemView::Delivery);
    const cashout::ItemRecord r = CashOutHelper::loadItemRecord(currency, index);
    const int required = requiredAds();
    const int watched = cashout::adsSince(r.adsOnDelivery, RdmApi::GetShowAdNumber());
    look::setText(statusDelivery.textAmount, look::priceText(rdmItem.value));
    look::setText(statusDelivery.textAskWatchAd,
                  app::formatString("You Must Watch <color=#F74542><size=60>{0}</size></color> videos to activate order", required));

    // With 3 of 5 videos watched the target is 0.6; the cast keeps the division from being an
    // integer one. Extra videos are capped at 1 for the bar, while the count text shows the number
    // as it is. No videos required means a full bar.
    const float target = required > 0 ? std::min(static_cast<float>(watched) / required, 1.f) : 1.f;
    Ref<Text> count = statusDelivery.textAdCount;
    const std::string countText = app::formatString("{0}/{1}", watched, required);
    // Captures the label and the finished text by value, because it can run after this method has
    // returned.
    auto finish = [count, countText, onComplete = std::move(onComplete)] {
        if (Text* t = count.get()) t->setText(countText);
        if (onComplete) onComplete();
    };
    // A fill still running from an earlier call would go on writing fillAmount and fight with the
    // new value.
    barTween_.kill();
    Image* bar = statusDelivery.barFill.get();
    if (bar && fillDuration > 0) {
        Ref<Image> b = bar->ref<Image>();
        barTween_ = world()
                        .tweens()
                        .value(bar->fillAmount, target, fillDuration,
                               [b](float v) {
                                   if (Image* i = b.get()) i->fillAmount = v;
                               })
                        .setEase(Ease::Linear)
                        .setOwner(this)
                        .onComplete(std::move(finish));
    } else {
        if (bar) bar->fillAmount = target;
        finish();
    }
    // Does not wait for the bar: the time left is worked out from the stored record and the
    // present time, so showing the view again does not lengthen the stage.
    startCountdown(cashout::deliverySecondsLeft(r, cashout::localNow()), statusDelivery.textTimeLeft);
}

// Reads the record from storage, so a caller that has just moved the item to this stage must have
// stored it already.
void ILvCashOut::updateStatusPreOrder() {
    showView(ItemView::PreOrder);
    look::setText(statusPreOrder.textAmount, look::priceText(rdmItem.value));
    const cashout::ItemRecord r = CashOutHelper::loadItemRecord(currency, index);
    startCountdown(cashout::orderSecondsLeft(r, cashout::localNow()), statusPreOrder.textTimeLeft);
}

// Takes the evaluated record as an argument, unlike the Delivery and PreOrder views. The 5 days
// and 10 videos are written out in the texts, while the slider divides by LOGIN_ADS_PER_DAY, so a
// change to that constant has to be carried into the texts here and in build.
void ILvCashOut::updateStatusLogin(const cashout::ItemRecord& r) {
    showView(ItemView::Login);
    const int shown = cashout::loginAdsShown(r.login, RdmApi::GetShowAdNumber());
    look::setText(statusLogin.textAmount, look::priceText(rdmItem.value));
    look::setText(statusLogin.textAskLogin,
                  app::formatString("Login in 5 days: <color=#FF8362><size=44>{0}/5</size></color>", r.login.dayCount));
    look::setText(statusLogin.textNumAds, app::formatString("{0}/10", shown));
    if (Slider* s = statusLogin.numAdsSlider.get()) s->setValue(static_cast<float>(shown) / cashout::LOGIN_ADS_PER_DAY, false);
}

void ILvCashOut::updateStatusRedeemed() {
    showView(ItemView::Congrats);
    look::setText(statusCongrats.textAmount, look::priceText(rdmItem.value));
}

// Starts the row's one countdown, shared by the Delivery and PreOrder views. The label is passed
// in, so the tick writes to the view that asked for it. Both callbacks go through Refs and do
// nothing once the row, or for the tick the label, is gone.
void ILvCashOut::startCountdown(int64_t seconds, Ref<Text> label) {
    CashOutCountdown* cd = countdown_.get();
    if (!cd) return;
    Ref<ILvCashOut> self = ref<ILvCashOut>();
    cd->start(
        seconds,
        [self, label](int64_t s) {
            ILvCashOut* row = self.get();
            Text* t = label.get();
            if (row && t) t->setText(row->timeLabel_.text(s));
        },
        [self] {
            if (ILvCashOut* row = self.get()) row->expire();
        });
}

// Loads the record again instead of trusting the shown view, because the stage may have moved on
// since the countdown started. Only a record still in Delivery or PreOrder is expired; for another
// status nothing is stored here, and the refresh shows what is there.
void ILvCashOut::expire() {
    const cashout::ItemRecord before = CashOutHelper::loadItemRecord(currency, index);
    const auto status = itemStatusOf(before.status);
    if (status == RdmItemStatus::Delivery || status == RdmItemStatus::PreOrder)
        CashOutHelper::storeItemRecord(currency, index, before, cashout::expireStage(before));
    refresh();
}

// Checks a pending request before the balance, so a player who is waiting gets the pending message
// and not "Not enough money". A balance equal to the price is enough: 50 against 50 opens the
// email popup, 49.99 does not. The click itself stores no stage.
void ILvCashOut::onClickButtonRedeem() {
    platform::log::info(app::formatString("myCash = {0}, item value = {1}", myCash, rdmItem.value));
    PopupCashOut::checkToRemoveTutorial();
    CanvasGlobal* cg = CanvasGlobal::instance;
    if (!cg) return;
    if (CashOutRedeem::isRequesting(currency, index)) {
        cg->showToast(RdmCallbackManager::PENDING_MESSAGE, TOAST_SECONDS);
        return;
    }
    if (myCash < rdmItem.value) {
        cg->showToast("Not enough money", TOAST_SECONDS);
        return;
    }
    PopupInputEmail* p = cg->showPopupInputEmail();
    if (!p) return;
    p->setData(rdmItem, currency, index);
    Ref<ILvCashOut> self = ref<ILvCashOut>();
    // Runs whichever way the popup was closed. The evaluation then finds out whether a request is
    // pending and swaps the button for the notice.
    p->setOnClosedListener([self] {
        if (ILvCashOut* r = self.get()) r->refresh();
    });
}

// After the video the work happens in two steps: the bar fills for half a second, and only then is
// the item moved to PreOrder if enough videos were counted. If the row has gone or shows another
// stage when the video ends, the callback does nothing.
void ILvCashOut::onClickButtonDeliveryWatchAd() {
    PopupCashOut::checkToRemoveTutorial();
    Ref<ILvCashOut> self = ref<ILvCashOut>();
    look::watchRewardedVideo(DELIVERY_AD_ID, [self] {
        ILvCashOut* row = self.get();
        if (!row || row->shownView != ItemView::Delivery) return;
        row->updateStatusDelivery(AD_BAR_FILL_SECONDS, [self] {
            ILvCashOut* r = self.get();
            if (!r) return;
            // Loaded afresh because the countdown can run out while the bar is filling. If the
            // record is no longer in Delivery, moving it to PreOrder would overwrite the newer
            // stage.
            const cashout::ItemRecord before = CashOutHelper::loadItemRecord(r->currency, r->index);
            if (before.status != static_cast<int>(RdmItemStatus::Delivery)) return;
            const int total = RdmApi::GetShowAdNumber();
            // With 5 videos required, a count of 4 leaves the item in Delivery and a count of 5
            // goes on.
            if (cashout::adsSince(before.adsOnDelivery, total) < r->requiredAds()) return;
            // Must precede updateStatusPreOrder, which takes its time left from the stored record.
            CashOutHelper::storeItemRecord(r->currency, r->index, before,
                                           cashout::enterPreOrder(before, total, cashout::localNow()));
            r->updateStatusPreOrder();
        });
    });
}

// Hands the item to the order popup and changes nothing itself. When the popup closes, the refresh
// evaluates the record again and shows whatever stage it is in by then.
void ILvCashOut::onClickButtonRequestOrder() {
    CanvasGlobal* cg = CanvasGlobal::instance;
    if (!cg) return;
    PopupOrderRequest* p = cg->showPopupOrderRequest();
    if (!p) return;
    p->setData(rdmItem, currency, index);
    Ref<ILvCashOut> self = ref<ILvCashOut>();
    p->setOnClosedListener([self] {
        if (ILvCashOut* r = self.get()) r->refresh();
    });
}
