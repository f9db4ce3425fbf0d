/*
 * Sends a burst of gems from a point to the diamond counter and reports when the last one is due.
 * Each gem runs its own sequence and destroys itself on arrival, while a separate timer based on
 * duration() calls onComplete.
 */
#include "ui/DiamondFlight.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/IngameUI.h"
#include "ui/UiKit.h"

using namespace engine;

namespace {
// An amount of 0 still shows one gem, and 250 shows ten.
int gemCount(int amount) { return std::clamp(amount, 1, DiamondFlight::MAX_GEMS); }
}  // namespace

float DiamondFlight::duration(int amount) { return POP + (gemCount(amount) - 1) * STAGGER + FLY; }

void DiamondFlight::play(Vec2 from, int amount, std::function<void()> onComplete) {
    Node* layer = CanvasGlobal::instanceTransform();
    if (!layer) {
        if (onComplete) onComplete();
        return;
    }
    // Used near the top right corner when there is no HUD counter to aim at.
    Vec2 target{REFERENCE_WIDTH - 130, 90};
    if (IngameUI* hud = IngameUI::instance)
        if (Node* counter = hud->diamondCounter.get()) target = counter->worldPosition() + Vec2{-80, 0};
    auto& tw = world().tweens();
    auto& rnd = world().random();
    const int n = gemCount(amount);
    for (int i = 0; i < n; ++i) {
        auto* gem = ui::addGem(*layer, "FlyingDiamond", 64);
        gem->setAsLastSibling();
        float a = rnd.range(0.f, 6.2831853f), r = rnd.range(30.f, 110.f);
        gem->setWorldPosition(from);
        gem->setScale(0);
        Vec2 burst = from + Vec2{std::cos(a) * r, std::sin(a) * r};
        Ref<Node> g = gem->ref();
        tw.sequence()
            .append(tw.scaleTo(*gem, 1.f, POP).setEase(Ease::OutBack))
            .join(tw.worldMoveTo(*gem, burst, POP).setEase(Ease::OutQuad))
            .appendInterval(i * STAGGER)
            .append(tw.worldMoveTo(*gem, target, FLY).setEase(Ease::InCubic))
            .join(tw.scaleTo(*gem, 0.6f, FLY).setEase(Ease::InQuad))
            .appendCallback([g] {
                if (Node* node = g.get()) node->destroy();
                if (IngameUI* hud = IngameUI::instance) hud->refreshDiamonds(true);
            })
            .setOwner(gem);
    }
    if (onComplete) {
        Tween done = tw.delayedCall(duration(amount), std::move(onComplete));
        // Owned by the canvas, since the gems are destroyed as they land.
        if (CanvasGlobal* cg = CanvasGlobal::instance) done.setOwner(cg);
    }
}
