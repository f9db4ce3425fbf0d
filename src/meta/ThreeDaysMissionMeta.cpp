/*
 * Builds the mission icon with its day label and opens the mission popup on a tap. The label is
 * recomputed from MissionHelper on activation, once a minute and when the popup closes, so no
 * mission state is kept here.
 */
#include "meta/ThreeDaysMissionMeta.h"

#include "app/Format.h"
#include "meta/MetaArt.h"
#include "meta/MetaLinks.h"
#include "meta/MissionHelper.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

namespace {
constexpr float ICON = 150;
}  // namespace

ThreeDaysMissionMeta::ThreeDaysMissionMeta() : GameMeta("MetaThreeDaysMission") {
    setSize({ICON, ICON});
    Ref<ThreeDaysMissionMeta> self = ref<ThreeDaysMissionMeta>();
    auto* b = addPlainButton(*this, CLASS_NAME, {ICON, ICON}, {}, [self] {
        if (ThreeDaysMissionMeta* m = self.get()) m->onClick();
    });
    b->targetGraphic = addCircle(*b, "Back", palette::PANEL, ICON)->ref<Image>();
    meta::art::addMissionIcon(*b, "Icon", ICON * 0.72f);
    textDay = addText(*b, "TextDay", "DAY 1", 34, {ICON + 20, 44}, {0, ICON * 0.5f + 6}, palette::TEXT, true)->ref<Text>();
}

void ThreeDaysMissionMeta::onActivated() {
    refresh();
    // Drops the timer of an earlier activation, so that repeated activations don't leave several
    // running.
    refreshTimer_.kill();
    Ref<ThreeDaysMissionMeta> self = ref<ThreeDaysMissionMeta>();
    // The mission day turns while the game runs.
    refreshTimer_ = world()
                        .tweens()
                        .delayedCall(60, [self] {
                            if (ThreeDaysMissionMeta* m = self.get()) m->refresh();
                        })
                        .setLoops(-1)
                        .setUnscaled(true)
                        .setOwner(this);
}

// Done is tested first, so a finished mission reads "DONE" even after its days have run out.
// Otherwise a day index at or past MISSION_DAYS reads "ENDED".
void ThreeDaysMissionMeta::refresh() {
    Text* t = textDay.get();
    if (!t) return;
    const int day = MissionHelper::currentDayIndex();
    if (MissionHelper::get3DayMissionProgressEnum() == Vantor::MissionProgressEnum::Done) t->setText("DONE");
    else if (day >= mission::MISSION_DAYS) t->setText("ENDED");
    else t->setText(app::formatString("DAY {0}", mission::displayDay(day) + 1));
}

// Only a Done mission is answered with a toast; one that has merely run out of days still opens
// the popup.
void ThreeDaysMissionMeta::onClick() {
    if (MissionHelper::get3DayMissionProgressEnum() == Vantor::MissionProgressEnum::Done) {
        if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showToast(TOAST_FINISHED, 1.5f);
        return;
    }
    Ref<ThreeDaysMissionMeta> self = ref<ThreeDaysMissionMeta>();
    meta::openHoldingTheBoard([self]() -> Popup* {
        CanvasGlobal* cg = CanvasGlobal::instance;
        Popup* p = cg ? cg->showPopup3DayMission() : nullptr;
        if (p)
            p->setPopupListener([self](PopupAction a) {
                // Progress may have changed while the popup was open, so the label is updated
                // without waiting for the minute timer.
                if (a == PopupAction::Closed)
                    if (ThreeDaysMissionMeta* m = self.get()) m->refresh();
            });
        return p;
    });
}
