/*
 * Builds the round spin button beside the board, opens the wheel popup on a press and keeps the
 * free-spin dot in step with the daily wheel's reward count. The constructor only builds nodes;
 * activation refreshes the dot and starts a repeating check, and the popup's Closed action
 * refreshes it again. The callbacks hold a Ref and look the node up when they run, so one that
 * outlives the node does nothing.
 */
#include "meta/DailyWheelMeta.h"

#include "meta/MetaArt.h"
#include "meta/MetaLinks.h"
#include "meta/TimedRewardHelper.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

namespace {
constexpr float ICON = 150;
constexpr float BADGE_CHECK_SECONDS = 60;
}  // namespace

DailyWheelMeta::DailyWheelMeta() : GameMeta("MetaDailyWheel") {
    setSize({ICON, ICON});
    Ref<DailyWheelMeta> self = ref<DailyWheelMeta>();
    auto* b = addPlainButton(*this, CLASS_NAME, {ICON, ICON}, {}, [self] {
        if (DailyWheelMeta* m = self.get()) m->onClick();
    });
    b->targetGraphic = addCircle(*b, "Back", palette::PANEL, ICON)->ref<Image>();
    meta::art::addWheelFace(*b, "Face", ICON * 0.78f);
    // y grows downwards, so the pointer sits 63 above the centre and its tip, the point {0, 14},
    // aims down at the wheel.
    addPolygon(*b, "Pointer", palette::HEART, {{-14, -12}, {14, -12}, {0, 14}}, {0, -ICON * 0.42f});
    addText(*b, "TextCaption", "SPIN", 34, {ICON, 44}, {0, ICON * 0.5f + 6}, palette::TEXT, true);
    auto* badge = addCircle(*b, "BadgeFreeSpin", palette::HEART, 40, {ICON * 0.38f, -ICON * 0.38f});
    badgeFreeSpin = badge->ref();
}

void DailyWheelMeta::onActivated() {
    refreshBadge();
    // The check loops without end, so an earlier one is killed first; otherwise a second
    // activation would leave two running.
    badgeTimer_.kill();
    Ref<DailyWheelMeta> self = ref<DailyWheelMeta>();
    // The free spin renews at midnight while the game runs.
    badgeTimer_ = world()
                      .tweens()
                      .delayedCall(BADGE_CHECK_SECONDS, [self] {
                          if (DailyWheelMeta* m = self.get()) m->refreshBadge();
                      })
                      .setLoops(-1)
                      .setUnscaled(true)
                      .setOwner(this);
}

void DailyWheelMeta::refreshBadge() {
    if (Node* b = badgeFreeSpin.get()) b->setActive(TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyWheel).rewardCount > 0);
}

void DailyWheelMeta::onClick() {
    Ref<DailyWheelMeta> self = ref<DailyWheelMeta>();
    meta::openHoldingTheBoard([self]() -> Popup* {
        CanvasGlobal* cg = CanvasGlobal::instance;
        Popup* p = cg ? cg->showPopupWheelBonus() : nullptr;
        // A null popup is passed on as it is: openHoldingTheBoard() then releases the board at
        // once.
        if (p)
            p->setPopupListener([self](PopupAction a) {
                if (a == PopupAction::Closed)
                    if (DailyWheelMeta* m = self.get()) m->refreshBadge();
            });
        return p;
    });
}
