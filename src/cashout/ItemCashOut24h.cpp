/*
 * Drives the 24-hour cash-out row: a three-step progress line with one of four views under it, or
 * a daily check-in title in place of the line. setData loads the currency's record, evaluates it,
 * stores the result and passes the step to show, which fills the view straight from that step. The
 * countdown's end and the Pending video lead back to setData. The Processing video instead applies
 * its own transition to the record and shows that result. Callbacks hold the row by Ref, because
 * it may be gone when they run.
 */
#include "cashout/ItemCashOut24h.h"

#include <algorithm>

#include "app/Format.h"
#include "cashout/CashOutHelper.h"
#include "cashout/CashOutRouting.h"
#include "cashout/CashOutUi.h"
#include "cashout/PopupCashOut.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ::ui;
using cashout::View24h;
namespace look = cashout::look;

namespace {
constexpr float VIEW_Y = 170;     // the views sit under the progress
constexpr float PROGRESS_Y = -150;

// Views share the space below the progress line and start inactive; showView turns one on.
Node* addView(Node& row, const char* name) {
    auto* v = row.add<Node>(name);
    v->setPosition({0, VIEW_Y});
    v->setSize({ItemCashOut24h::WIDTH, 300});
    v->setActive(false);
    return v;
}

Text* addAmount(Node& view) { return addShadowedText(view, "TextAmount", "$0", 84, {360, 100}, {-180, -60}, palette::GOLD); }

ItemNode* addIcons(Node& view) { return look::addCurrencyIcons(view, "NodePPAM", 80, {-400, -60}); }

}  // namespace

ItemCashOut24h::ItemCashOut24h(Vantor::Currency c) : Node(CLASS_NAME), currency(c) {
    setSize({WIDTH, HEIGHT});
    build();
}

// Builds the progress area and the four views once; show and setSteps later change only texts,
// fills and active states. The progress area is an ItemNode whose positive side is the three-step
// line and whose negative side is the check-in title, so one setPositive call swaps them.
void ItemCashOut24h::build() {
    addImage(*this, "Background", look::ROW, {WIDTH, HEIGHT - 24}, {}, 40);
    // The clear fill leaves just the outline visible, drawn in gold by the settings below.
    addImage(*this, "Frame", Color::clear(), {WIDTH, HEIGHT - 24}, {}, 40)->outline = true;
    if (auto* frame = dynamic_cast<Image*>(find("Frame"))) {
        frame->outlineColor = palette::GOLD;
        frame->outlineThickness = 5;
    }
    addShadowedText(*this, "TextTitle", "24H CASH OUT", 48, {600, 70}, {0, -HEIGHT * 0.5f + 70});
    auto* cd = add<CashOutCountdown>();
    countdown_ = cd->ref<CashOutCountdown>();
    // The tags opened in the text before the time are closed in the text after it, so the two have
    // to be changed together.
    orderTimeLabel_ =
        CountdownLabel("Order Delivery Time: <size=40><color=#76C7FF>", &CashOutHelper::appendFormattedTime, "</color></size>");

    auto* progress = add<ItemNode>("NodeProgressNormal_Login");
    progress->setPosition({0, PROGRESS_Y});
    auto* normal = progress->add<Node>("ProgressNormal");
    progress->positive = normal->ref();
    auto* track = addImage(*normal, "ProgressTrack", look::BAR_TRACK, {600, 20}, {0, 0}, 10);
    (void)track;
    auto* fill = addImage(*normal, "ProgressFill", palette::GOLD, {600, 20}, {0, 0}, 10);
    fill->fillAmount = 0;
    progressSlider = fill->ref<Image>();
    // The number of videos is filled in from PROCESSING_ADS, so this sentence, the Processing view
    // and its slider follow the same constant.
    const std::string outOfOrder = app::formatString(
        "All orders have been sent out today and your order will be reset in 24h or you can watch {0} videos to apply "
        "directly without waiting",
        cashout::PROCESSING_ADS);
    // Pending and Processing get a time label because those two stages run a countdown. Processing
    // alone has an out-of-order text. Successful has neither, which is why the loop below tests
    // the Refs before moving anything.
    itemProgressPending = normal->add<Item24hProgress>("ItemProgressPending", "Pending", true, "")->ref<Item24hProgress>();
    itemProgressProcessing =
        normal->add<Item24hProgress>("ItemProgressProcessing", "Processing", true, outOfOrder)->ref<Item24hProgress>();
    itemProgressSuccessful =
        normal->add<Item24hProgress>("ItemProgressSuccessful", "Successful", false, "")->ref<Item24hProgress>();
    const float stepX[] = {-300, 0, 300};
    int i = 0;
    // The order of this list must match stepX, as the counter pairs them one by one.
    for (Item24hProgress* step : {itemProgressPending.get(), itemProgressProcessing.get(), itemProgressSuccessful.get()}) {
        const float x = stepX[i++];
        step->setPosition({x, 0});
        // A step's order time and out-of-order text are centred on the row, not on the step.
        if (Text* t = step->textOrderTime.get()) {
            // Undoes the step's own offset: the step at x -300 gets its label at +300, which is 0
            // on the row.
            t->setPosition({-x, -80});
            t->setSize({800, 50});
        }
        if (Text* t = step->textOutOrder.get()) {
            t->setPosition({-x, 140});
            t->setSize({840, 80});
        }
    }
    auto* login = progress->add<Node>("ProgressLogin");
    addShadowedText(*login, "TextLoginTitle", "Daily check-in", 56, {800, 80}, {0, -10}, palette::GOLD);
    look::addWrappedText(*login, "TextLoginInfo", "Watch 10 videos on a day, then come back the next day", 34, {820, 60},
                         {0, 60}, palette::TEXT_MUTED);
    progress->negative = login->ref();
    nodeProgressNormal_Login = progress->ref<ItemNode>();

    Ref<ItemCashOut24h> self = ref<ItemCashOut24h>();
    {
        Node* v = addView(*this, "Status24hPending");
        status24hPending.root = v->ref();
        status24hPending.nodePPAM = addIcons(*v)->ref<ItemNode>();
        status24hPending.textAmount = addAmount(*v)->ref<Text>();
        status24hPending.textAsk = look::addWrappedText(*v, "TextAsk", "", 36, {860, 70}, {0, 30})->ref<Text>();
        status24hPending.numAdsSlider = look::addAdsSlider(*v, "NumAdsSlider", {560, 30}, {-140, 110})->ref<Slider>();
        status24hPending.textNumAds = addText(*v, "TextNumAds", "", 36, {200, 50}, {280, 110}, palette::TEXT, true)->ref<Text>();
        look::addVideoButton(*v, "ButtonWatchAdPending", "WATCH", {270, 104}, {310, -60}, [self] {
            if (ItemCashOut24h* r = self.get()) r->onClickButtonWatchAdPending();
        });
    }
    {
        Node* v = addView(*this, "Status24hProcessing");
        status24hProcessing.root = v->ref();
        status24hProcessing.nodePPAM = addIcons(*v)->ref<ItemNode>();
        status24hProcessing.textAmount = addAmount(*v)->ref<Text>();
        status24hProcessing.textAsk = look::addWrappedText(*v, "TextAsk", "", 36, {860, 70}, {0, 30})->ref<Text>();
        status24hProcessing.numAdsSlider = look::addAdsSlider(*v, "NumAdsSlider", {560, 30}, {-140, 110})->ref<Slider>();
        status24hProcessing.textNumAds =
            addText(*v, "TextNumAds", "", 36, {200, 50}, {280, 110}, palette::TEXT, true)->ref<Text>();
        look::addVideoButton(*v, "ButtonWatchAdProcessing", "WATCH", {270, 104}, {310, -60}, [self] {
            if (ItemCashOut24h* r = self.get()) r->onClickButtonWatchAdProcessing();
        });
    }
    {
        Node* v = addView(*this, "Status24hLogin");
        status24hLogin.root = v->ref();
        status24hLogin.nodePPAM = addIcons(*v)->ref<ItemNode>();
        status24hLogin.textAmount = addAmount(*v)->ref<Text>();
        status24hLogin.textAskLogin = addShadowedText(*v, "TextAskLogin", "", 48, {860, 70}, {0, 30})->ref<Text>();
        status24hLogin.numAdsSlider = look::addAdsSlider(*v, "NumAdsSlider", {560, 30}, {-140, 110})->ref<Slider>();
        status24hLogin.textNumAds = addText(*v, "TextNumAds", "", 36, {200, 50}, {280, 110}, palette::TEXT, true)->ref<Text>();
    }
    {
        Node* v = addView(*this, "Status24hCongrats");
        status24hCongrats.root = v->ref();
        status24hCongrats.nodePPAM = addIcons(*v)->ref<ItemNode>();
        status24hCongrats.textAmount = addAmount(*v)->ref<Text>();
        addShadowedText(*v, "TextCongrats", "Congratulations!", 56, {500, 80}, {220, -60}, palette::GOLD);
        addText(*v, "TextCongratsInfo", "Your cash-out has been sent", 36, {820, 56}, {0, 60}, palette::TEXT_MUTED, true);
    }
}

// Evaluates the stored record against the present time and video count, saves the outcome and
// shows it. It is also the way to refresh the row, called again after a Pending video and when a
// countdown ends, so running it repeatedly has to be harmless.
void ItemCashOut24h::setData(Vantor::Currency c) {
    currency = c;
    const cashout::Record24h before = CashOutHelper::load24hRecord(c);
    // The requirement comes from the PayPal list whatever the row's currency is. show works it out
    // the same way for its label and slider; if the two differed, the player would be told a
    // number the stage rules do not use.
    const int required = cashout::pendingAdsRequired(RdmApi::GetAllItems(std::string(Vantor::enumName(Vantor::Currency::PayPal))));
    const cashout::Step24h step = cashout::evaluate24h(before, RdmApi::GetShowAdNumber(), cashout::localNow(), required);
    // Also passes on whether the evaluation has just started the Pending stage, which the record
    // alone does not say.
    CashOutHelper::store24hRecord(c, before, step.record, step.pendingStarted);
    if (step.introduceAmazon) CashOutHelper::enableIntroducing24hAM();
    show(step);
}

// Displays a step without evaluating or storing anything, so the caller must have saved the record
// first. The amount comes from the record and not from the player's balance. The currency icons
// are set in all four views, including the inactive ones, so a later switch finds them right.
void ItemCashOut24h::show(const cashout::Step24h& step) {
    const cashout::Record24h& r = step.record;
    myCash = r.amount;
    const int total = RdmApi::GetShowAdNumber();
    const bool pp = currency == Vantor::Currency::PayPal;
    const std::string amount = look::priceText(myCash);
    for (const auto* icons : {&status24hPending.nodePPAM, &status24hProcessing.nodePPAM, &status24hLogin.nodePPAM,
                              &status24hCongrats.nodePPAM})
        if (ItemNode* n = icons->get()) n->setPositive(pp);
    switch (step.view) {
        // Nothing to show: the view already on screen stays as it is.
        case View24h::None: return;
        case View24h::Removed:
            showView(View24h::Removed);
            // The event button is refreshed only for a record whose status is Disappeared; a row
            // removed for another reason leaves it alone.
            if (r.status == static_cast<int>(Rdm24hStatus::Disappeared)) CashOutRouting::refreshButton24hEvent();
            return;
        case View24h::Pending: {
            showView(View24h::Pending);
            // Pending is running, the other two steps are idle, and the bar shows just a sliver.
            setSteps(false, false, false, false, 0.02f);
            const int required =
                cashout::pendingAdsRequired(RdmApi::GetAllItems(std::string(Vantor::enumName(Vantor::Currency::PayPal))));
            const int progress = cashout::adsSince(r.adsOnPending, total);
            look::setText(status24hPending.textAmount, amount);
            // With 3 of 12 videos watched the slider stands at 0.25. A requirement of 0 counts as
            // complete, which also avoids dividing by it. The false is passed on every slider
            // update in this class.
            if (Slider* s = status24hPending.numAdsSlider.get())
                s->setValue(required > 0 ? static_cast<float>(progress) / required : 1.f, false);
            look::setText(status24hPending.textNumAds, app::formatString("{0} / {1}", progress, required));
            look::setText(status24hPending.textAsk,
                          app::formatString("You Must Watch <color=#FF8362><size=44>{0}</size></color> videos to activate order",
                                            required));
            // If the step is missing, an empty label is passed: no time is written, but the
            // countdown still runs and evaluates the stage at its end.
            startCountdown(r, itemProgressPending ? itemProgressPending->textOrderTime : Ref<Text>());
            return;
        }
        case View24h::Processing: {
            showView(View24h::Processing);
            // Pending is ticked, Processing pulses, and half of the 600-unit track brings the bar
            // to the middle step.
            setSteps(true, true, false, false, 0.5f);
            const int progress = cashout::adsSince(r.adsOnProcessing, total);
            look::setText(status24hProcessing.textAmount, amount);
            if (Slider* s = status24hProcessing.numAdsSlider.get())
                s->setValue(static_cast<float>(progress) / cashout::PROCESSING_ADS, false);
            look::setText(status24hProcessing.textNumAds, app::formatString("{0} / {1}", progress, cashout::PROCESSING_ADS));
            look::setText(status24hProcessing.textAsk,
                          app::formatString("Watch <color=#E06354><size=48>{0}</size></color> videos to apply directly without waiting",
                                            cashout::PROCESSING_ADS));
            startCountdown(r, itemProgressProcessing ? itemProgressProcessing->textOrderTime : Ref<Text>());
            return;
        }
        // No setSteps call here: showView has swapped the progress line for the check-in title. No
        // countdown runs either, so the view changes at the next setData. The 5 and 10 in the
        // texts are literals, apart from the LOGIN_ADS_PER_DAY that the slider divides by.
        case View24h::Login: {
            showView(View24h::Login);
            const int shown = cashout::loginAdsShown(r.login, total);
            look::setText(status24hLogin.textAmount, amount);
            look::setText(status24hLogin.textAskLogin,
                          app::formatString("Login in 5 days: <color=#FF8362><size=44>{0}/5</size></color>", r.login.dayCount));
            look::setText(status24hLogin.textNumAds, app::formatString("{0}/10", shown));
            if (Slider* s = status24hLogin.numAdsSlider.get())
                s->setValue(static_cast<float>(shown) / cashout::LOGIN_ADS_PER_DAY, false);
            return;
        }
        case View24h::Successful:
            showView(View24h::Successful);
            // All three steps are ticked and the bar is full.
            setSteps(true, true, true, true, 1.f);
            look::setText(status24hCongrats.textAmount, amount);
            return;
    }
}

// Activates the one matching view and hides the whole row for Removed. The row keeps its size in
// every view, so the list has to lay out again only for the row appearing or disappearing, though
// it is told on each call.
void ItemCashOut24h::showView(View24h view) {
    shownView = view;
    auto only = [view](const Ref<Node>& root, View24h mine) {
        if (Node* n = root.get()) n->setActive(view == mine);
    };
    only(status24hPending.root, View24h::Pending);
    only(status24hProcessing.root, View24h::Processing);
    only(status24hLogin.root, View24h::Login);
    only(status24hCongrats.root, View24h::Successful);
    if (ItemNode* n = nodeProgressNormal_Login.get()) n->setPositive(view != View24h::Login);
    // Pending and Processing start the countdown again after this call. In another view a leftover
    // one would end in an unwanted setData.
    if (view != View24h::Pending && view != View24h::Processing)
        if (CashOutCountdown* cd = countdown_.get()) cd->stop();
    setActive(view != View24h::Removed);
    // Called after setActive so that the list sees the row's final state.
    if (onLayoutChanged) onLayoutChanged();
}

// Pending is passed as active in each case, so it either pulses or is ticked. Successful gets the
// same flag for active and done: it is idle or ticked and never pulses. The bar's value is
// independent of the flags, so callers must choose one that fits them.
void ItemCashOut24h::setSteps(bool pendingDone, bool processingActive, bool processingDone, bool successfulDone, float bar) {
    if (Item24hProgress* p = itemProgressPending.get()) p->setStateActive(true, pendingDone);
    if (Item24hProgress* p = itemProgressProcessing.get()) p->setStateActive(processingActive, processingDone);
    if (Item24hProgress* p = itemProgressSuccessful.get()) p->setStateActive(successfulDone, successfulDone);
    if (Image* fill = progressSlider.get()) fill->fillAmount = bar;
}

// Runs the countdown for the time the record's stage has left. Text is written through the row's
// orderTimeLabel_, so a tick needs both the row and the label to still exist. Starting from the
// record keeps the remaining time right when the row is shown again in mid-stage.
void ItemCashOut24h::startCountdown(const cashout::Record24h& r, Ref<Text> label) {
    CashOutCountdown* cd = countdown_.get();
    if (!cd) return;
    Ref<ItemCashOut24h> self = ref<ItemCashOut24h>();
    cd->start(
        cashout::stageSecondsLeft24h(r, cashout::localNow()),
        [self, label](int64_t s) {
            ItemCashOut24h* row = self.get();
            Text* t = label.get();
            if (row && t) t->setText(row->orderTimeLabel_.text(s));
        },
        [self] {
            // The evaluation restarts the stage that ran out.
            if (ItemCashOut24h* row = self.get()) row->setData(row->currency);
        });
}

// Makes no stage decision itself: after the video, setData compares the new count with the
// requirement and either updates the slider or moves the stage on.
void ItemCashOut24h::onClickButtonWatchAdPending() {
    PopupCashOut::checkToRemoveTutorial();
    Ref<ItemCashOut24h> self = ref<ItemCashOut24h>();
    look::watchRewardedVideo(PENDING_AD_ID, [self] {
        if (ItemCashOut24h* r = self.get()) r->setData(r->currency);
    });
}

// Unlike the Pending button, this one does its transition in the callback through
// afterProcessingAd, and needs the row only for showing the result.
void ItemCashOut24h::onClickButtonWatchAdProcessing() {
    PopupCashOut::checkToRemoveTutorial();
    Ref<ItemCashOut24h> self = ref<ItemCashOut24h>();
    // Copied because the callback needs the currency even when the row can no longer be asked for
    // it.
    const Vantor::Currency c = currency;
    // The stage moves on even when the row has gone meanwhile: only its own button counts 20.
    look::watchRewardedVideo(PROCESSING_AD_ID, [self, c] {
        // Read when the video has ended, not when the button was pressed, since the stage may have
        // expired or changed in between.
        const cashout::Record24h before = CashOutHelper::load24hRecord(c);
        const cashout::Step24h step = cashout::afterProcessingAd(before, RdmApi::GetShowAdNumber(), cashout::localNow());
        // A view of None means this video brought no transition, so the record stays untouched.
        if (step.view != View24h::None) CashOutHelper::store24hRecord(c, before, step.record);
        ItemCashOut24h* r = self.get();
        if (!r) return;
        // Without a transition the row is evaluated afresh, which updates the count or shows a
        // stage that changed meanwhile. Otherwise the step just stored is shown directly, without
        // a second evaluation.
        if (step.view == View24h::None) r->setData(c);
        else r->show(step);
    });
}
