/*
 * Presents a cash award on a currency card, counts the amount up and lets the player collect it,
 * with or without a rewarded video. The constructor builds the widgets once; each setData starts a
 * new Appearance, which holds the callbacks and busy flag of one showing. Clicks set busy so that
 * only one action runs at a time, and each callback is emptied before it is called, so it runs at
 * most once per showing. Delayed steps share tag_ as their tween target, which lets them be
 * cancelled together.
 */
#include "cashout/PopupCardReward.h"

#include "cashout/CashOutHelper.h"

#include "ads/AdManager.h"
#include "app/RdmHelper.h"
#include "app/TimerHost.h"
#include "cashout/CardRewardRules.h"
#include "cashout/CashOutHelper.h"
#include "cashout/RdmCurrencyHelper.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "ui/SoundManager.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;
using namespace cashout;

namespace {
constexpr Vec2 PANEL_SIZE{880, 1180};
constexpr Color PP_CARD = Color::rgb(0x2F7BEA), PP_CARD_DARK = Color::rgb(0x1A4FA8);
constexpr Color AM_CARD = Color::rgb(0x232F3E), AM_MARK = Color::rgb(0xFF9900);

// The award's card: a rounded card with the currency's name and a coin.
Node* addCard(Node& parent, const char* name, const char* label, Color face, Color lip, Color mark) {
    auto* card = parent.add<Node>(name);
    addImage(*card, "Lip", lip, {460, 290}, {0, 12}, 34);
    addImage(*card, "Face", face, {460, 290}, {}, 34);
    addImage(*card, "Shine", Color(1, 1, 1, 0.12f), {400, 80}, {0, -90}, 28);
    addText(*card, "TextCard", label, 54, {400, 80}, {-20, -80}, Color::white(), true);
    addCircle(*card, "CoinLip", lip, 120, {150, 62});
    addCircle(*card, "Coin", mark, 112, {150, 56});
    addText(*card, "Mark", "$", 76, {110, 110}, {150, 52}, Color::white(), true)->setRichText(false);
    return card;
}

// Rays turning slowly behind the card.
Node* addCashBurst(Node& parent) {
    auto* fx = parent.add<Node>("FxCash");
    fx->setPosition({0, -160});
    // Twelve bars 15 degrees apart span 0 to 165 degrees; each passes through the centre, so their
    // two ends together fill the circle with 24 spokes.
    for (int i = 0; i < 12; ++i) {
        auto* ray = addImage(*fx, "Ray" + std::to_string(i + 1), Color::rgb(0xFFE27A, 0.2f), {44, 720});
        ray->setRotation(static_cast<float>(i) * 15.f);
    }
    addCircle(*fx, "Glow", Color::rgb(0xFFE27A, 0.3f), 520);
    return fx;
}
}  // namespace

PopupCardReward::PopupCardReward() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE, {0, 40});
    animatedPanel = panel->ref();
    addTitleBar(*panel, "CASH REWARD", PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Green), lipColor(ButtonStyle::Green));
    fxCash = addCashBurst(*panel)->ref();

    auto* cards = panel->add<ItemNode>("NodeCurrencyPPAM");
    cards->setPosition({0, -190});
    cards->positive = addCard(*cards, "CardPP", "PayPal", PP_CARD, PP_CARD_DARK, PP_CARD_DARK)->ref();
    cards->negative = addCard(*cards, "CardAM", "Amazon", AM_CARD, Color::rgb(0x11161D), AM_MARK)->ref();
    nodeCurrencyPPAM = cards->ref<ItemNode>();
    // An empty node on the card's coin, at the same offset for both currencies; collectPosition
    // reports its place to onCollect.
    iconCurrencyPoint = cards->add<Node>("IconCurrencyPoint")->ref();
    iconCurrencyPoint->setPosition({150, 56});

    textAmount = addShadowedText(*panel, "TextAmount", CARD_AMOUNT_START, 120, {800, 150}, {0, 70}, palette::GOLD)->ref<Text>();

    // The way to the first cash-out item.
    auto* progress = panel->add<CanvasGroup>("GroupAmountProgress");
    progress->setPosition({0, 215});
    auto* slider = progress->add<Slider>("SliderProgress", Vec2{640, 34});
    slider->setInteractable(false);
    slider->handleSize = 1;
    slider->trackColor = palette::PANEL_INNER;
    slider->fillColor = palette::GOLD;
    sliderProgress = slider->ref<Slider>();
    textProgress = addText(*progress, "TextProgress", "", 36, {640, 44}, {0, -44}, palette::TEXT, true)->ref<Text>();
    auto* left = addText(*progress, "TextAmountLeft", "", 36, {760, 100}, {0, 78}, palette::TEXT_MUTED, true);
    left->setWordWrap(true);
    textAmountLeft = left->ref<Text>();
    groupAmountProgress = progress->ref<CanvasGroup>();

    // The button callbacks look the popup up through this Ref on each click and do nothing once it
    // is gone.
    Ref<PopupCardReward> self = ref<PopupCardReward>();
    auto* buttons = panel->add<ItemNode>("NodeCollectAd");
    buttons->setPosition({0, 430});
    auto* withAd = addButton(*buttons, "ButtonCollectAd", "COLLECT", {560, 150}, {}, ButtonStyle::Green, [self] {
        if (PopupCardReward* p = self.get()) p->onClickButtonCollectAd();
    });
    addCircle(*withAd, "PlayBack", Color(1, 1, 1, 0.9f), 80, {-200, -4});
    addPolygon(*withAd, "Play", lipColor(ButtonStyle::Green), playTriangles(34), {-196, -4});
    // The caption moves right to make room for the play mark, and its Ref is kept because setData
    // changes the text for each showing.
    if (Node* label = withAd->find("Label")) {
        label->setPosition({40, -2});
        label->setSize({380, 150});
        textCollectAd = label->ref<Text>();
    }
    auto* plain = addButton(*buttons, "ButtonCollect", "COLLECT", {560, 150}, {}, ButtonStyle::Green, [self] {
        if (PopupCardReward* p = self.get()) p->onClickButtonCollect();
    });
    buttons->positive = withAd->ref();
    buttons->negative = plain->ref();
    nodeCollectAd = buttons->ref<ItemNode>();

    auto* closeGroup = panel->add<CanvasGroup>("GroupClose");
    closeGroup->setPosition({PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50});
    addCloseButton(*closeGroup, "Close", {}, [self] {
        if (PopupCardReward* p = self.get()) p->onClickClose();
    });
    closeGroup->setActive(false);
    buttonClose = closeGroup->ref<CanvasGroup>();
}

PopupCardReward::~PopupCardReward() = default;

void PopupCardReward::setData(double value, Vantor::Currency cur, PickCondition pc, std::function<void(Vec2)> onCollect,
                              std::function<void()> onClosed) {
    // An appearance that never closed still owes its closed callback.
    if (current_ && current_->onClosed) runClosed(current_);
    // Video callbacks remember the showing they were started from, so a new object keeps a late
    // result from acting on this one.
    current_ = std::make_shared<Appearance>();
    current_->onCollect = std::move(onCollect);
    current_->onClosed = std::move(onClosed);
    amount = value;
    currency = cur;
    condition = pc;
    isWatchedRewardedAd = false;

    auto& tw = world().tweens();
    // Cancels the previous showing's delayed close button, opening sound and amount count; a count
    // left running would write the old amount into the label.
    tw.killTarget(&tag_);
    if (Node* fx = fxCash.get()) {
        fx->setActive(true);
        // The rotation loops without end and targets the node itself rather than tag_, so it is
        // stopped here before a new one starts, and again at PreClose.
        tw.killTarget(fx);
        tw.rotateTo(*fx, fx->rotation() + 360.f, 12.f).setEase(Ease::Linear).setLoops(-1).setUnscaled();
    }

    const CardRewardLook look = cardRewardLook(pc);
    if (ItemNode* n = nodeCollectAd.get()) n->setPositive(look.videoButton);
    if (Text* t = textCollectAd.get()) t->setText(std::string(look.caption));
    if (CanvasGroup* close = buttonClose.get()) {
        // A fade already begun targets the group, not tag_, so killing tag_ alone would leave it
        // running.
        tw.killTarget(close);
        close->setActive(false);
        close->setAlpha(0);
        if (look.closeButton) {
            Ref<CanvasGroup> c = buttonClose;
            // The button stays inactive as well as transparent until the delay ends, so it cannot
            // be pressed before it starts to appear.
            tw.delayedCall(CardRewardTiming::CLOSE_DELAY, [c] {
                  CanvasGroup* g = c.get();
                  if (!g) return;
                  g->setActive(true);
                  world().tweens().fadeTo(*g, 1.f, CardRewardTiming::CLOSE_FADE).setEase(Ease::Linear).setUnscaled();
              })
                .setTarget(&tag_)
                .setUnscaled()
                .setOwner(this);
        }
    }

    if (ItemNode* n = nodeCurrencyPPAM.get()) n->setPositive(cur == Vantor::Currency::PayPal);
    if (Text* t = textAmount.get()) t->setText(CARD_AMOUNT_START);
    tw.delayedCall(CardRewardTiming::OPEN_SOUND, [] {
          if (SoundManager* sm = SoundManager::instance) sm->playCashFxOpening();
      })
        .setTarget(&tag_)
        .setUnscaled()
        .setOwner(this);
    Ref<Text> label = textAmount;
    // The count waits for its delay, then scales the award by the tween's progress: for an award
    // of 20, progress 0.25 shows 5. From progress 1 on, the exact award is used, so the last
    // figure neither overshoots nor carries a rounding error.
    tw.value(0.f, 1.f, CardRewardTiming::COUNT_DURATION,
             [label, value](float p) {
                 if (Text* t = label.get()) t->setText(formatCardAmount(p >= 1.f ? value : value * static_cast<double>(p)));
             })
        .setEase(Ease::Linear)
        .setDelay(CardRewardTiming::COUNT_DELAY)
        .setTarget(&tag_)
        .setUnscaled()
        .setOwner(this);
    // Needs the currency assigned above, since it looks up that currency's item and cash.
    showProgress();
}

void PopupCardReward::showProgress() {
    CanvasGroup* group = groupAmountProgress.get();
    if (!group) return;
    const std::string name(Vantor::enumName(currency));
    // Stays empty when the engine has no item at index 0. cardProgress weighs this value with the
    // item's status and the current cash, and returns nothing when no progress is to be shown,
    // which hides the group.
    std::optional<double> value;
    if (RdmItem* item = RdmApi::GetRdmItemByIndex(name, 0)) value = item->value;
    const int status = CashOutHelper::getRdmItemStatusValue(currency, 0);
    const auto progress = cardProgress(value, status, RdmCurrencyHelper::cash(currency));
    auto& tw = world().tweens();
    // A fade left from an earlier showing would otherwise keep changing the alpha that is reset
    // below.
    tw.killTarget(group);
    if (!progress) {
        group->setActive(false);
        return;
    }
    group->setActive(true);
    group->setAlpha(0);
    tw.fadeTo(*group, 1.f, CardRewardTiming::PROGRESS_FADE)
        .setDelay(CardRewardTiming::PROGRESS_DELAY)
        .setEase(Ease::Linear)
        .setUnscaled();
    if (Slider* s = sliderProgress.get()) s->setValue(progress->slider, false);
    if (Text* t = textProgress.get()) t->setText(progress->textProgress);
    if (Text* t = textAmountLeft.get()) t->setText(progress->textAmountLeft);
}

Vec2 PopupCardReward::collectPosition() const {
    const Node* at = iconCurrencyPoint.get();
    // Falls back to the popup's own position when the coin's node is gone.
    return at ? at->worldPosition() : worldPosition();
}

void PopupCardReward::onClickButtonCollect() {
    if (!current_ || current_->busy || isClosing()) return;
    // Not cleared on this path: the popup is about to close, and further clicks must not collect
    // again.
    current_->busy = true;
    collect();
}

void PopupCardReward::collect() {
    // The callback is taken out before Close and before it runs, so whatever those trigger finds
    // nothing left to collect, even if a new showing replaces current_.
    std::function<void(Vec2)> f = current_ ? std::move(current_->onCollect) : nullptr;
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    if (current_) current_->onCollect = nullptr;
    // Read while the popup is still in place, as closing may move or remove the node.
    const Vec2 at = collectPosition();
    Close();
    if (f) f(at);
}

void PopupCardReward::onClickButtonCollectAd() {
    if (!current_ || current_->busy || isClosing()) return;
    current_->busy = true;
    Ref<PopupCardReward> self = ref<PopupCardReward>();
    // Held weakly, so a waiting video does not keep a finished showing alive.
    std::weak_ptr<Appearance> shown = current_;
    RdmHelper::showRewardedVideoValidated(
        VIDEO_ITEM_ID,
        [self, shown] {
            // Locking keeps the showing alive for the rest of this callback, even if collecting
            // replaces current_.
            std::shared_ptr<Appearance> a = shown.lock();
            if (!a) return;
            PopupCardReward* p = self.get();
            // The popup may have been reused, hidden or begun to close during the video; only the
            // same showing, still visible, takes the normal collect path.
            if (p && p->current_ == a && p->activeInHierarchy() && !p->isClosing()) {
                p->isWatchedRewardedAd = true;
                if (CanvasGroup* close = p->buttonClose.get()) {
                    world().tweens().killTarget(close);
                    close->setActive(false);
                }
                // Drops a close button still waiting to appear, together with any count still
                // running.
                world().tweens().killTarget(&p->tag_);
                p->collect();
                return;
            }
            // The popup went while the video played: the watched video still pays.
            if (auto f = std::move(a->onCollect)) {
                a->onCollect = nullptr;
                // Without a popup there is no coin to start from, so the position is zero.
                f(p ? p->collectPosition() : Vec2{});
            }
        },
        [shown] {
            // The video did not pay, so the buttons work again and the player can retry or choose
            // another way out.
            if (auto a = shown.lock()) a->busy = false;
        });
}

void PopupCardReward::onClickClose() {
    if (!current_ || current_->busy || isClosing()) return;
    current_->busy = true;
    // Leaving a video offer unwatched shows an interstitial first, and the popup closes from its
    // callback. With any other condition, or once the video was watched, it closes at once. This
    // method never calls onCollect.
    const bool offeredVideo = condition == PickCondition::ad || condition == PickCondition::doubleRule;
    if (!offeredVideo || isWatchedRewardedAd) {
        Close();
        return;
    }
    Ref<PopupCardReward> self = ref<PopupCardReward>();
    AdManager::instance().showInterstitialAd([self] {
        if (PopupCardReward* p = self.get()) p->Close();
    });
}

// Takes the showing rather than the popup, so it still works after the popup is destroyed. The
// callback is cleared before the call because it may start a new showing, whose setData would
// otherwise run it again.
void PopupCardReward::runClosed(const std::shared_ptr<Appearance>& a) {
    if (!a || !a->onClosed) return;
    auto f = std::move(a->onClosed);
    a->onClosed = nullptr;
    f();
}

void PopupCardReward::onPopupAction(PopupAction action) {
    if (action == PopupAction::PreClose) {
        // The endless rotation stops as closing begins, while the closed callback waits for the
        // Closed action.
        if (Node* fx = fxCash.get()) {
            world().tweens().killTarget(fx);
            fx->setActive(false);
        }
    } else if (action == PopupAction::Closed) {
        runClosed(current_);
    }
}

void PopupCardReward::onDeactivated() {
    Popup::onDeactivated();
    // After a normal close the callback has already run and nothing is left to do. If deactivation
    // comes first, the deferred call and the Closed action share one Appearance, and whichever
    // runs second finds it empty.
    if (!current_ || !current_->onClosed) return;
    // Taken away without closing (its canvas went, or it was destroyed): the flow still hears
    // that it ended, on the next frame, outside whatever tore the popup down.
    std::shared_ptr<Appearance> a = current_;
    // The lambda's shared pointer keeps the Appearance alive after the popup is gone.
    Tween t = world().tweens().delayedCall(0, [a] { runClosed(a); }).setUnscaled();
    // Owned by the timer host instead of the popup, whose removal could take the pending call with
    // it.
    if (Node* host = app::timerHost()) t.setOwner(host);
}
