/*
 * Keeps the badge in step with whether a daily reward is waiting. Activation, a claim event and
 * the timer all lead to check(), which redraws the badge and sets the next timer only when nothing
 * is waiting. Listener and timer last only while the node is active.
 */
#include "meta/DailyRewardNotifier.h"

#include "meta/PopupDailyReward.h"
#include "platform/engine/World.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

DailyRewardNotifier::DailyRewardNotifier() : Node("DailyRewardNotifier") {
    auto* b = addCircle(*this, "Badge", palette::HEART, 44);
    addText(*b, "TextMark", "!", 34, {40, 40}, {0, -1}, Color::white(), true);
    b->setActive(false);
    badge = b->ref();
}

void DailyRewardNotifier::onActivated() {
    EventRegister::StartEventListener<DailyRewardOnClaimEvent>(this);
    check();
}

void DailyRewardNotifier::onDeactivated() {
    EventRegister::StopEventListener<DailyRewardOnClaimEvent>(this);
    timer_.kill();
}

void DailyRewardNotifier::OnEvent(DailyRewardOnClaimEvent) { check(); }

void DailyRewardNotifier::check() {
    // A claim can arrive while a timer is pending; without this, two chains of checks would run.
    timer_.kill();
    available = PopupDailyReward::isDailyRewardAvailable();
    Node* b = badge.get();
    if (b) {
        b->setActive(available);
        // The punch loops forever, so the old one is removed and the scale reset before another
        // starts.
        world().tweens().killTarget(b);
        b->setScale(1);
        if (available) world().tweens().punchScale(*b, {0.25f, 0.25f}, 0.6f, 3).setLoops(-1).setUnscaled(true).setTarget(b);
    }
    if (available) return;
    Ref<DailyRewardNotifier> self = ref<DailyRewardNotifier>();
    timer_ = world()
                 .tweens()
                 .delayedCall(CHECK_SECONDS, [self] {
                     if (DailyRewardNotifier* n = self.get()) n->check();
                 })
                 .setUnscaled(true)
                 .setOwner(this);
}
