/*
 * Shows the diamond balance on a clickable pill and animates gains with flying icons and a running
 * number. It only displays: the balance is read from DiamondHelper, and the animated calls expect
 * the amount to have been added already, since they count from balance minus amount up to balance.
 * showCollectingFx starts two independent parts, the icons, owned by this counter, and the count,
 * owned by a longer-lived host when there is one. That way the completion callback does not depend
 * on the counter staying alive.
 */
#include "ui/UIDirectorDiamond.h"

#include <cmath>

#include "app/Format.h"
#include "app/TimerHost.h"
#include "app/VUtils.h"
#include "meta/DiamondHelper.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/SoundManager.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

namespace {
// Timed steps that must finish even when the counter that started them is gone.
Node* persistentHost() {
    // The timer host is preferred; the global canvas is the fallback, and the result is null when
    // neither exists.
    if (Node* h = app::timerHost()) return h;
    return CanvasGlobal::instance;
}
}  // namespace

UIDirectorDiamond::UIDirectorDiamond(std::string name, Vec2 size) : Button(std::move(name), size) {
    auto* pill = addImage(*this, "Pill", palette::PANEL_INNER, size, {}, size.y * 0.5f);
    pill->outline = true;
    pill->outlineColor = palette::PANEL_RIM;
    pill->outlineThickness = 5;
    targetGraphic = pill->ref<Image>();
    // Centres of the gem and the plus sign, from the middle of the pill. For a size of 300 x 100
    // they are -110 and 123, which leaves a text box 173 wide centred at 6.5.
    const float left = -size.x * 0.5f + size.y * 0.4f, right = size.x * 0.5f - size.y * 0.27f;
    iconDiamond = addGem(*this, "IconDiamond", size.y * 0.76f, {left, 0})->ref();
    textValueUI = addText(*this, "TextValue", "0", size.y * 0.54f, {right - left - size.y * 0.6f, size.y * 0.87f},
                          {(left + right) * 0.5f, -2}, palette::TEXT, true)
                      ->ref<Text>();
    textValueUI->setBestFit(true, 20);
    addCircle(*this, "Plus", faceColor(ButtonStyle::Green), size.y * 0.52f, {right, 0});
    addImage(*this, "PlusH", Color::white(), {size.y * 0.28f, 8}, {right, 0}, 3);
    addImage(*this, "PlusV", Color::white(), {8, size.y * 0.28f}, {right, 0}, 3);

    Ref<UIDirectorDiamond> self = ref<UIDirectorDiamond>();
    onClick = withClickSound([self] {
        if (UIDirectorDiamond* c = self.get()) c->onClickCounter();
    });
}

// With these values 30 icons leave 0.05 s apart and fly for 1 s each: the last starts at 1.45 s
// and lands at 2.45 s, just before the count ends at 2.5 s.
CollectingFxOption UIDirectorDiamond::defaultCollectingFxOption() {
    CollectingFxOption o;
    o.itemScale = 1;
    o.spawnCount = 30;
    o.spawnInterval = 0.05f;
    o.duration = 1;
    o.radiusMultiply = 1;
    o.destroyDelay = 0.15f;
    o.movementEase = Ease::InSine;
    o.playSoundCallback = [] {
        if (SoundManager* sm = SoundManager::instance) sm->playResourceCollectFlying();
    };
    return o;
}

void UIDirectorDiamond::onActivated() {
    Button::onActivated();
    joinInstanceStack();
    // The balance may have changed while the counter was inactive, so the text is read afresh.
    refresh();
}

void UIDirectorDiamond::onDeactivated() {
    Button::onDeactivated();
    leaveInstanceStack();
}

void UIDirectorDiamond::refresh() { updateUIText(DiamondHelper::getDiamonds()); }

void UIDirectorDiamond::onClickCounter() {
    if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showPopupDiamondStore();
}

std::string UIDirectorDiamond::formatAmount(int64_t value, int64_t threshold) {
    // The threshold is inclusive: a value equal to it is already shortened.
    if (value >= threshold) return Vantor::VUtils::shortenCurrencyAmount(value, SHORT_DECIMAL_FORMAT);
    return app::formatString("{0:#,##0}", value);
}

void UIDirectorDiamond::updateUIText(int64_t value) {
    if (Text* t = textValueUI.get()) t->setText(formatAmount(value, shorteningThreshold));
}

void UIDirectorDiamond::countUp(int64_t from, int64_t to, float delay, float duration, std::function<void()> onComplete) {
    Ref<UIDirectorDiamond> self = ref<UIDirectorDiamond>();
    // Stepped through a 0..1 progress: a float cannot carry every balance exactly.
    Tween t = world()
                  .tweens()
                  .value(0.f, 1.f, duration,
                         [self, from, to](float p) {
                             // Truncation keeps the number from reaching its end early: from 100
                             // to 130, progress 0.5 shows 115 and 0.99 shows 129. Only progress 1
                             // gives 130.
                             if (UIDirectorDiamond* c = self.get())
                                 c->updateUIText(from + static_cast<int64_t>(std::trunc(static_cast<double>(to - from) * p)));
                         })
                  .setEase(Ease::Linear)
                  .setDelay(delay)
                  .onComplete([onComplete = std::move(onComplete)] {
                      // Works without the counter that started the count, and replaces the counted
                      // number with the stored balance, which may have moved on meanwhile.
                      refreshAll();
                      if (onComplete) onComplete();
                  });
    // Without a host the tween keeps no explicit owner.
    if (Node* host = persistentHost()) t.setOwner(host);
}

void UIDirectorDiamond::raiseUpDiamondText(int amount, float duration, std::function<void()> onComplete) {
    const int64_t to = DiamondHelper::getDiamonds();
    // With a balance of 130 and an amount of 30 this counts from 100 to 130.
    countUp(to - amount, to, 0, duration, std::move(onComplete));
}

void UIDirectorDiamond::showCollectingFx(Vec2 worldPos, int amount, std::function<void()> onComplete,
                                         const CollectingFxOption* fxOption) {
    // Nothing to animate, but onComplete still runs, at once, so a caller waiting on it can go on.
    if (amount <= 0) {
        refreshAll();
        if (onComplete) onComplete();
        return;
    }
    // Copied because the delayed spawns outlive this call, and the caller's option object may not.
    const CollectingFxOption o = fxOption ? *fxOption : defaultCollectingFxOption();
    if (o.playSoundCallback) o.playSoundCallback();
    const int64_t to = DiamondHelper::getDiamonds();
    // Waits one flight time, so the number starts to rise as the first icon arrives, and runs for
    // as long as icons keep coming. The number of icons comes from the options, not from amount.
    countUp(to - amount, to, o.duration, o.spawnInterval * static_cast<float>(o.spawnCount), std::move(onComplete));

    Ref<UIDirectorDiamond> self = ref<UIDirectorDiamond>();
    auto& tw = world().tweens();
    for (int i = 0; i < o.spawnCount; ++i)
        tw.delayedCall(o.spawnInterval * static_cast<float>(i), [self, worldPos, o] {
              if (UIDirectorDiamond* c = self.get()) c->spawnIcon(worldPos, o);
          })
            .setOwner(this);
}

void UIDirectorDiamond::spawnIcon(Vec2 burst, const CollectingFxOption& o) {
    // A template may be unset or return null; either way a plain gem icon is built instead.
    std::unique_ptr<CFxIcon> made = iconTemplate ? iconTemplate() : nullptr;
    if (!made) {
        made = std::make_unique<CFxIcon>("FlyingDiamond");
        addGem(*made->iconLayer, "Gem", 64);
    }
    auto* icon = static_cast<CFxIcon*>(addChild(std::move(made)));
    icon->setWorldPosition(burst);
    icon->setScale(o.itemScale);
    auto& tw = world().tweens();
    if (o.radiusMultiply != 0 && fxRadius != 0 && icon->jumpLayer) {
        // The root turns for the jump's direction; the picture stays upright.
        const float angle = world().effectsRandom().range(0.f, 360.f);
        icon->setRotation(angle);
        if (icon->iconLayer) icon->iconLayer->setRotation(-angle);
        const float reach = o.radiusMultiply * fxRadius * world().effectsRandom().range(0.5f, 1.f);
        // Two half-length loops take the jump layer out and back within one flight, so the
        // sideways offset is zero again when the root reaches the target. With a duration of 1 s
        // it is farthest out at 0.5 s.
        tw.moveYTo(*icon->jumpLayer, -reach, o.duration * 0.5f).setEase(Ease::OutQuad).setLoops(2, LoopType::Yoyo);
    }
    // Taken once at spawn: an icon in flight does not follow a counter that moves.
    const Vec2 target = iconDiamond ? iconDiamond->worldPosition() : worldPosition();
    Ref<CFxIcon> ic = icon->ref<CFxIcon>();
    const float destroyDelay = o.destroyDelay;
    tw.worldMoveTo(*icon, target, o.duration).setEase(o.movementEase).onComplete([ic, destroyDelay] {
        CFxIcon* i = ic.get();
        if (!i) return;
        world().tweens().delayedCall(destroyDelay, [ic] {
            if (CFxIcon* j = ic.get()) j->destroy();
        }).setOwner(i);
    });
    // Runs last, when the icon is in the tree and its tweens have been started.
    if (o.onItemSpawnedCallback) o.onItemSpawnedCallback(*icon);
}

// Uses the current counter from the instance stack. With none on screen there is no effect to wait
// for, so onComplete runs immediately.
void UIDirectorDiamond::showCollectingFxOnScreen(Vec2 worldPos, int amount, std::function<void()> onComplete) {
    if (UIDirectorDiamond* c = instance()) {
        c->showCollectingFx(worldPos, amount, std::move(onComplete));
        return;
    }
    if (onComplete) onComplete();
}
