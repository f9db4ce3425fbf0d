/*
 * Builds the wheel popup and drives it through repeated rounds. Showing it fills the slots and
 * plays an opening, after which the status is Ready and a free or video spin may start. A spin
 * ends in a snap to one slot, that slot's prize is paid, and renew() begins the next round with
 * new values. The status field ties the steps together: clicks, closing and the late callbacks
 * test it before acting. Delayed steps hold a Ref to the popup and look it up again when they run,
 * since it may be gone by then.
 */
#include "meta/PopupWheelBonus.h"

#include <cmath>

#include "app/GameSetting.h"
#include "app/RdmHelper.h"
#include "meta/DiamondHelper.h"
#include "meta/MetaArt.h"
#include "meta/MetaLinks.h"
#include "meta/MissionHelper.h"
#include "meta/TimedRewardHelper.h"
#include "meta/WheelSounds.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "ui/SoundManager.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

namespace {
constexpr Vec2 PANEL_SIZE{960, 1500};
constexpr float WHEEL_DIAMETER = 780;
// Negative y is towards the top of the panel, so the wheel sits a little above its centre.
constexpr float WHEEL_Y = -90;
constexpr float SLOT_RADIUS = 262;
// The two delays add up: the opening flash comes at 0.5 s and spins are accepted at 0.5 + 1.0 =
// 1.5 s.
constexpr float OPEN_FX_DELAY = 0.5f, READY_DELAY = 1.0f;
constexpr float SLOT_FADE_DELAY = 1.0f, SLOT_FADE_STEP = 0.08f, SLOT_FADE = 0.5f;
constexpr float REWARD_FX_TIME = 1.5f, PAY_DELAY = 0.5f;

void playClip(int clip) {
    if (SoundManager* sm = SoundManager::instance) sm->playClip(clip);
}
}  // namespace

// --- slots -----------------------------------------------------------------------------------

LuckyWheelItem::LuckyWheelItem(int index) : Node("LuckyWheelItem" + std::to_string(index)) {
    setSize({170, 200});
    auto* group = add<CanvasGroup>("CanvasGroup");
    group->setSize(size());
    canvasGroup = group->ref<CanvasGroup>();
    auto* kind = group->add<ItemNode>("NodeRewardRdm_Coin");
    auto* cash = kind->add<Node>("Cash");
    auto* coin = kind->add<Node>("Coin");
    kind->positive = cash->ref();
    kind->negative = coin->ref();
    nodeRewardRdm_Coin = kind->ref<ItemNode>();
    auto* which = cash->add<ItemNode>("NodeRewardPP_AM");
    which->positive = meta::art::addCashIcon(*which, "IconPP", Vantor::Currency::PayPal, 110)->ref();
    which->negative = meta::art::addCashIcon(*which, "IconAM", Vantor::Currency::Amazon, 110)->ref();
    nodeRewardPP_AM = which->ref<ItemNode>();
    addGem(*coin, "IconDiamond", 70, {0, -40});
    textAmount = addShadowedText(*coin, "TextAmount", "0", 56, {170, 70}, {0, 30})->ref<Text>();
}

// The sign picks the look: a negative value shows the cash side, and zero or more shows the gem
// and amount. The PayPal / Amazon switch is set only for cash and is made inactive otherwise, so
// an icon from an earlier round can't linger.
void LuckyWheelItem::setValue(int value) {
    coinsReward = value;
    const bool cash = value < 0;
    if (ItemNode* k = nodeRewardRdm_Coin.get()) k->setPositive(cash);
    if (ItemNode* w = nodeRewardPP_AM.get()) {
        if (cash) w->setPositive(value == wheel::ID_REWARD_PP);
        else w->setInactive();
    }
    if (Text* t = textAmount.get()) t->setText(wheel::slotLabel(value));
}

// --- the popup -------------------------------------------------------------------------------

PopupWheelBonus::PopupWheelBonus() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    addTitleBar(*panel, "LUCKY WHEEL", PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Green), lipColor(ButtonStyle::Green));
    // The button handlers are bound through a Ref rather than a bare this pointer.
    Ref<PopupWheelBonus> self = ref<PopupWheelBonus>();
    auto call = engine::memberCalls(self);
    addCloseButton(*panel, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50}, call(&PopupWheelBonus::onClickButtonClose));

    // Effects behind and around the wheel.
    auto* idle = addCircle(*panel, "FxIdle", Color(1.f, 0.85f, 0.3f, 0.22f), WHEEL_DIAMETER + 120, {0, WHEEL_Y});
    fxIdle = idle->ref();
    auto* open = addCircle(*panel, "FxOpen", Color(1, 1, 1, 0.35f), WHEEL_DIAMETER, {0, WHEEL_Y});
    fxOpen = open->ref();
    auto* spinRing = addCircle(*panel, "FxSpin", Color::clear(), WHEEL_DIAMETER + 70, {0, WHEEL_Y});
    spinRing->outline = true;
    spinRing->outlineColor = Color(1.f, 1.f, 1.f, 0.5f);
    spinRing->outlineThickness = 10;
    fxSpin = spinRing->ref();

    Node* face = meta::art::addWheelFace(*panel, "RouletteContent", WHEEL_DIAMETER, {0, WHEEL_Y});
    rouletteContent = face->ref();
    for (int k = 0; k < NUM_ITEMS; ++k) {
        auto* item = face->add<LuckyWheelItem>(k);
        // Slot k at -45k degrees: under the pointer when the wheel's angle is 45k.
        const float deg = -anglePerItem * static_cast<float>(k);
        const float rad = deg * 3.14159265f / 180.f;
        // Zero degrees is the top of the wheel, hence sin for x and minus cos for y. Slot 0 lands
        // at (0, -262); slot 2, at -90 degrees, lands at (-262, 0), on the left, and reaches the
        // top once the wheel has turned by 90.
        item->setPosition({SLOT_RADIUS * std::sin(rad), -SLOT_RADIUS * std::cos(rad)});
        // Tilts the slot by its own angle so that it stands upright when it arrives under the
        // pointer.
        item->setRotation(deg);
        listItem.push_back(item->ref<LuckyWheelItem>());
    }
    // A child of the panel, not of the wheel face, so it stays at the top, over whichever slot has
    // stopped there.
    auto* reward = addImage(*panel, "FxReward", Color(1.f, 0.95f, 0.5f, 0.45f), {210, 250}, {0, WHEEL_Y - SLOT_RADIUS}, 50);
    fxReward = reward->ref();
    // The pointer above the wheel.
    addPolygon(*panel, "Pointer", palette::HEART, {{-46, -40}, {46, -40}, {0, 44}}, {0, WHEEL_Y - WHEEL_DIAMETER * 0.5f - 10});

    auto* buttons = panel->add<ItemNode>("NodeButtonSpin");
    buttons->setPosition({0, 560});
    buttons->positive =
        addButton(*buttons, "ButtonSpinFree", "FREE SPIN", {480, 140}, {}, ButtonStyle::Green, call(&PopupWheelBonus::onClickButtonSpinFree))
            ->ref();
    auto* ad = addButton(*buttons, "ButtonSpinAd", "SPIN", {480, 140}, {}, ButtonStyle::Orange, call(&PopupWheelBonus::onClickButtonSpinAd));
    addCircle(*ad, "PlayBack", Color(1, 1, 1, 0.9f), 80, {-160, -4});
    addPolygon(*ad, "Play", lipColor(ButtonStyle::Orange), playTriangles(34), {-156, -4});
    buttons->negative = ad->ref();
    nodeButtonSpin = buttons->ref<ItemNode>();

    auto* counter = panel->add<UIDirectorDiamond>();
    counter->setPosition({-300, -620});
    counter->onClick = nullptr;
    diamondCounter = counter->ref<UIDirectorDiamond>();

    for (Node* fx : {fxIdle.get(), fxOpen.get(), fxSpin.get(), fxReward.get()}) fx->setActive(false);
}

// Folds the accumulated rotation into one turn. fmod keeps the sign of its input, so a negative
// remainder gets 360 added: 450 gives 90 and -45 gives 315.
float PopupWheelBonus::wheelAngle() const {
    Node* w = rouletteContent.get();
    if (!w) return 0;
    float a = std::fmod(w->rotation(), 360.f);
    return a < 0 ? a + 360.f : a;
}

// A slot whose node is gone reads as 0, which keeps positions in the result equal to slot indices.
std::vector<int> PopupWheelBonus::slotValues() const {
    std::vector<int> v;
    for (auto& r : listItem) v.push_back(r ? r->coinsReward : 0);
    return v;
}

// The won total covers one showing of the popup: it is cleared here but not in renew(), so it adds
// up over several spins.
void PopupWheelBonus::onActivated() {
    Popup::onActivated();
    totalWonCoins = 0;
    fillSlots();
    playOpening();
}

// The looping spin sound plays on its own audio channel and has to be stopped explicitly when the
// popup goes away.
void PopupWheelBonus::onDeactivated() {
    stopSpinSound();
    Popup::onDeactivated();
}

void PopupWheelBonus::onPopupAction(PopupAction a) {
    if (a == PopupAction::PreClose)
        if (Node* fx = fxIdle.get()) fx->setActive(false);
}

bool PopupWheelBonus::keepsOpen() const {
    // A turning wheel, an unpaid prize and a video that may still pay for a spin keep the popup
    // up: a spin that starts behind a closed popup would pay unseen, or be lost when it reopens.
    return status == RouletteStatus::Spinning || status == RouletteStatus::EndSpin || videoPending_;
}

bool PopupWheelBonus::onBackPress() {
    if (keepsOpen()) return BACK_PRESS_DISABLED;
    return Popup::onBackPress();
}

// The tap is dropped, not queued: after the prize is paid the player has to press close again.
void PopupWheelBonus::onClickButtonClose() {
    if (keepsOpen()) return;
    Close();
}

// Only reads the number of free spins left and uses none up. Any left shows the free button,
// otherwise the video button.
void PopupWheelBonus::refreshSpinButton() {
    spinLeft = TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyWheel).rewardCount;
    if (ItemNode* b = nodeButtonSpin.get()) b->setPositive(spinLeft > 0);
}

// Draws new values and fades the slots in one after another. Slot i starts at 1.0 + 0.08 * i
// seconds and takes 0.5 s, so slot 3 runs from 1.24 s to 1.74 s. The values are set at once, while
// the slots are made transparent in the same call.
void PopupWheelBonus::fillSlots() {
    const wheel::Slots values = wheel::fillSlots(RdmHelper::isRdmEnabled, world().random());
    auto& tw = world().tweens();
    for (int i = 0; i < NUM_ITEMS && i < static_cast<int>(listItem.size()); ++i) {
        LuckyWheelItem* item = listItem[static_cast<size_t>(i)].get();
        if (!item) continue;
        item->setValue(values[static_cast<size_t>(i)]);
        if (CanvasGroup* g = item->canvasGroup.get()) {
            // Ends a fade still running from an earlier fill; otherwise two tweens would write the
            // same alpha.
            tw.killTarget(g);
            g->setAlpha(0);
            tw.fadeTo(*g, 1, SLOT_FADE)
                .setEase(Ease::Linear)
                .setDelay(SLOT_FADE_DELAY + SLOT_FADE_STEP * static_cast<float>(i))
                .setUnscaled(true);
        }
    }
    const int clip = WheelSounds::get().soundSpawnItems;
    tw.delayedCall(SLOT_FADE_DELAY, [clip] { playClip(clip); }).setOwner(this).setUnscaled(true).setTarget(&sequenceTag_);
}

// AnimIn is set before the timers are queued, so the spin buttons are ignored until the last step
// makes the popup Ready. Rotation 0 puts slot 0 under the pointer.
void PopupWheelBonus::playOpening() {
    refreshSpinButton();
    status = RouletteStatus::AnimIn;
    if (Node* w = rouletteContent.get()) w->setRotation(0);
    for (Node* fx : {fxIdle.get(), fxOpen.get(), fxSpin.get(), fxReward.get()})
        if (fx) fx->setActive(false);
    Ref<PopupWheelBonus> self = ref<PopupWheelBonus>();
    auto& tw = world().tweens();
    tw.delayedCall(OPEN_FX_DELAY, [self] {
          PopupWheelBonus* p = self.get();
          if (!p) return;
          if (Node* fx = p->fxOpen.get()) {
              fx->setActive(true);
              // Alpha and scale are put back because the previous opening left this node faded out
              // and enlarged.
              fx->setAlpha(1);
              fx->setScale(0.8f);
              world().tweens().scaleTo(*fx, 1.25f, 0.6f).setUnscaled(true);
              world().tweens().fadeTo(*fx, 0, 0.6f).setUnscaled(true);
          }
          playClip(WheelSounds::get().openWheelSound);
      })
        .setOwner(this)
        .setUnscaled(true)
        .setTarget(&sequenceTag_);
    tw.delayedCall(OPEN_FX_DELAY + READY_DELAY, [self] {
          PopupWheelBonus* p = self.get();
          if (!p) return;
          if (Node* fx = p->fxIdle.get()) fx->setActive(true);
          // From here on the spin handlers accept a click.
          p->status = RouletteStatus::Ready;
      })
        .setOwner(this)
        .setUnscaled(true)
        .setTarget(&sequenceTag_);
}

// The count is read again on the click, because the button shows only what was true at its last
// refresh. The claim is stored before the wheel turns, and the refresh after it already offers the
// video spin for the next round.
void PopupWheelBonus::onClickButtonSpinFree() {
    if (status != RouletteStatus::Ready || isClosing()) return;
    if (TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyWheel).rewardCount <= 0) {
        refreshSpinButton();
        return;
    }
    TimedRewardHelper::countToNextReward(TimedRewardId::DailyWheel);
    refreshSpinButton();
    spin();
}

void PopupWheelBonus::onClickButtonSpinAd() {
    if (status != RouletteStatus::Ready || isClosing() || videoPending_) return;
    // Midnight passed with the wheel open: today's free spin comes before any video.
    if (TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyWheel).rewardCount > 0) {
        // Only swaps the button; the player then taps the free spin.
        refreshSpinButton();
        return;
    }
    // Set before the request so that a second tap can't ask for another video, and so that
    // keepsOpen() holds the popup meanwhile. Both callbacks clear it; only the first one may start
    // a spin.
    videoPending_ = true;
    Ref<PopupWheelBonus> self = ref<PopupWheelBonus>();
    meta::showRewardedVideoValidated(
        AD_ITEM_ID,
        [self] {
            PopupWheelBonus* p = self.get();
            if (!p) return;
            p->videoPending_ = false;
            // Time has passed since the click, so the conditions for a spin are tested again.
            if (p->status == RouletteStatus::Ready && p->activeInHierarchy() && !p->isClosing()) p->spin();
        },
        [self] {
            if (PopupWheelBonus* p = self.get()) p->videoPending_ = false;
        });
}

// Expects the caller to have checked for Ready and to have settled the claim or the video. It
// plans the turn, starts the tween and schedules the stop.
void PopupWheelBonus::spin() {
    if (Node* fx = fxIdle.get()) fx->setActive(false);
    if (Node* fx = fxSpin.get()) fx->setActive(true);
    // Must come before the sound is started: startLoop gives up unless the status is Spinning, and
    // without a SoundManager it runs straight away.
    status = RouletteStatus::Spinning;

    const int clip = WheelSounds::get().wheelSpin;
    Ref<PopupWheelBonus> self = ref<PopupWheelBonus>();
    auto startLoop = [self, clip] {
        PopupWheelBonus* p = self.get();
        platform::Audio* a = platform::services().audio;
        if (!p || !a || p->status != RouletteStatus::Spinning) return;
        // Releases a channel still held, because spinChannel_ can remember only one.
        p->stopSpinSound();
        p->spinChannel_ = a->play(clip, GameSetting::music, true);
    };
    if (SoundManager* sm = SoundManager::instance) sm->fadeOutMusic(0.3f, startLoop);
    else startLoop();

    Node* w = rouletteContent.get();
    if (!w) return;
    const wheel::Spin s = wheel::planSpin(wheelAngle(), world().random());
    w->setRotation(s.from);
    Ref<Node> wheelRef = rouletteContent;
    spinTween_ = world()
                     .tweens()
                     .value(s.from, s.to, s.duration, [wheelRef](float v) {
                         if (Node* n = wheelRef.get()) n->setRotation(v);
                     })
                     .setEase(Ease::InOutSine)
                     .setOwner(this)
                     .setUnscaled(true);
    // Counted when the wheel starts, for free and video spins alike.
    MissionHelper::increaseTaskProgress(Vantor::MissionType::SpinWheel, 1);
    // The turn is cut off STOP_BEFORE_END seconds before its tween would finish. The prize slot
    // follows from the angle the wheel shows at that moment, not from s.to, so a change to the
    // easing or the timing also changes where it stops. The max keeps the delay from going
    // negative on a short spin.
    world()
        .tweens()
        .delayedCall(std::max(0.f, s.duration - wheel::STOP_BEFORE_END), [self] {
            PopupWheelBonus* p = self.get();
            if (!p || p->status != RouletteStatus::Spinning) return;
            p->spinTween_.kill();
            p->snapAt(p->wheelAngle());
        })
        .setOwner(this)
        .setUnscaled(true)
        .setTarget(&sequenceTag_);
}

// Works from the given angle alone: wheel::snapAt supplies the slot and the short turn to it. The
// status stays Spinning until the turn completes and presentPrize() takes over, so the popup can't
// be closed in between.
void PopupWheelBonus::snapAt(float angle) {
    spinTween_.kill();
    const wheel::Snap s = wheel::snapAt(angle);
    Node* w = rouletteContent.get();
    if (!w) return;
    w->setRotation(s.from);
    Ref<PopupWheelBonus> self = ref<PopupWheelBonus>();
    const int index = s.winningIndex;
    snapTween_ = world().tweens().rotateTo(*w, s.target, s.duration).setEase(Ease::OutElastic).setUnscaled(true).onComplete([self, index] {
        if (PopupWheelBonus* p = self.get()) p->presentPrize(index);
    });
    const int clip = WheelSounds::get().soundRouletteSnapFinal;
    world().tweens().delayedCall(0.5f, [clip] { playClip(clip); }).setOwner(this).setUnscaled(true);
    if (SoundManager* sm = SoundManager::instance) {
        // The spin loop is stopped from the music fade's callback; with no SoundManager there is
        // no fade to wait for, so it stops now.
        sm->fadeInMusic(0.5f, [self] {
            if (PopupWheelBonus* p = self.get()) p->stopSpinSound();
        });
    } else {
        stopSpinSound();
    }
    if (GameSetting::isVibrationEnabled)
        if (auto* h = platform::services().haptics) h->impact(2);
}

// Pays the prize and schedules the next round. EndSpin lasts until renew() restarts the opening,
// which keeps the popup up while the payment runs.
void PopupWheelBonus::presentPrize(int index) {
    status = RouletteStatus::EndSpin;
    lastWinningIndex = index;
    if (Node* fx = fxSpin.get()) fx->setActive(false);
    if (Node* fx = fxReward.get()) fx->setActive(true);
    Ref<PopupWheelBonus> self = ref<PopupWheelBonus>();
    auto& tw = world().tweens();
    // This is the longest the glow stays. After a diamond prize renew() comes at 0.5 s and
    // playOpening() hides it sooner.
    tw.delayedCall(REWARD_FX_TIME, [self] {
          if (PopupWheelBonus* p = self.get())
              if (Node* fx = p->fxReward.get()) fx->setActive(false);
      })
        .setOwner(this)
        .setUnscaled(true);

    // An index out of range or a missing slot counts as value 0 instead of reading past the list.
    const int value = index >= 0 && index < static_cast<int>(listItem.size()) && listItem[static_cast<size_t>(index)]
                          ? listItem[static_cast<size_t>(index)]->coinsReward
                          : 0;
    const wheel::Prize prize = wheel::prizeOf(value, multiply);
    if (prize.kind == wheel::PrizeKind::Diamonds) {
        // The balance changes immediately; the rising text and the 0.5 s pause are presentation
        // only.
        DiamondHelper::update(prize.diamonds);
        if (UIDirectorDiamond* c = UIDirectorDiamond::instance()) c->raiseUpDiamondText(prize.diamonds, 1.f);
        totalWonCoins += prize.diamonds;
        tw.delayedCall(PAY_DELAY, [self] {
              if (PopupWheelBonus* p = self.get()) p->renew();
          })
            .setOwner(this)
            .setUnscaled(true);
        return;
    }
    // Copied into a string because the callback runs after the local prize has gone out of scope.
    const std::string eventName(prize.eventName);
    const Vantor::Currency currency = prize.currency;
    tw.delayedCall(PAY_DELAY, [self, currency, eventName] {
          // Here the next round waits for the collect flow to call back, not for a fixed time.
          meta::collectCash(currency, eventName, [self] {
              if (PopupWheelBonus* p = self.get()) p->renew();
          });
      })
        .setOwner(this)
        .setUnscaled(true);
}

void PopupWheelBonus::renew() {
    // A popup hidden in the meantime is left alone; onActivated() sets up a new round when it is
    // shown again.
    if (!activeInHierarchy()) return;
    fillSlots();
    playOpening();
}

// May be called repeatedly: -1 means no channel is held, and the id is forgotten even when there
// is no audio service.
void PopupWheelBonus::stopSpinSound() {
    if (spinChannel_ < 0) return;
    if (platform::Audio* a = platform::services().audio) a->stop(spinChannel_);
    spinChannel_ = -1;
}
