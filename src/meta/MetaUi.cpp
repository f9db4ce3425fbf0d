/*
 * Joins the meta rewards to the popup resources, the board, the driver and the HUD. Registration
 * stores factories and callbacks that run later, so they look up the game controller, the open
 * popup and the strip or gift box when called, not when registered. The driver's "meta" member
 * gathers stored values and live objects into one JSON snapshot, with null standing for a part
 * that isn't present. Building the HUD is a separate step that creates the icons, the gift box and
 * the strip which that snapshot later finds through their instance pointers.
 */
#include "meta/MetaUi.h"

#include <memory>

#include "app/Driver.h"
#include "app/PrefKeys.h"
#include "board/BoardHooks.h"
#include "board/GameController.h"
#include "meta/DailyRewardNotifier.h"
#include "meta/DailyWheelMeta.h"
#include "meta/DiamondHelper.h"
#include "meta/IntervalGiftMeta.h"
#include "meta/MetaLinks.h"
#include "meta/MissionHelper.h"
#include "meta/NumberRewardUIDirector.h"
#include "meta/Popup3DayMission.h"
#include "meta/PopupDailyReward.h"
#include "meta/PopupWheelBonus.h"
#include "meta/ThreeDaysMissionMeta.h"
#include "meta/TimedRewardHelper.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "ui/BoosterBar.h"
#include "ui/CanvasGlobal.h"
#include "ui/IngameUI.h"
#include "ui/PopupBuyBooster.h"
#include "ui/PopupDiamondStore.h"
#include "ui/ResourceLoader.h"
#include "ui/TutorialGameplay.h"

using Json = app::Driver::Json;
using engine::Node;

namespace {

// Layout in the HUD's space (the reference screen, origin at its centre).
constexpr engine::Vec2 WHEEL_POS{-450, BoosterBar::BAR_Y - 10};
constexpr engine::Vec2 MISSION_POS{450, BoosterBar::BAR_Y - 10};
constexpr engine::Vec2 GIFT_POS{-448, -535};
constexpr engine::Vec2 NUMBER_STRIP_POS{-40, -860};

// Reads 0 both for an absent key and when there is no encrypted store, so the snapshot can't tell
// these from a stored 0.
int storedInt(const char* key) {
    auto* s = platform::services().encrypted;
    return s ? s->getInt(key, 0) : 0;
}

Json metaMember() {
    Json m = Json::object();
    m["signedDay"] = storedInt(PrefKeys::SIGNED_DAY);
    const int today = engine::world().wallClock().now().dateInt();
    // The claimed index belongs to the day it was stored on: unless the claim date equals today's
    // date number it is stale and reported as -1, meaning nothing claimed today.
    m["onlineClaimedIndex"] = storedInt(PrefKeys::OR_CLAIM_DATE) == today ? storedInt(PrefKeys::OR_CLAIMED_INDEX) : -1;
    m["dailyRewardAvailable"] = PopupDailyReward::isDailyRewardAvailable();
    m["missionDay"] = MissionHelper::currentDayIndex();
    m["missionDone"] = MissionHelper::get3DayMissionProgressEnum() == Vantor::MissionProgressEnum::Done;
    // Both wheel members are set first so that they exist even when no wheel popup is open: null
    // status and an empty slot list.
    m["wheelStatus"] = nullptr;
    m["wheelSlots"] = Json::array();
    if (auto* w = dynamic_cast<PopupWheelBonus*>(Popup::findActive(PopupWheelBonus::CLASS_NAME))) {
        m["wheelStatus"] = std::string(enumName(w->status));
        m["wheelSlots"] = w->slotValues();
    }
    m["wheelSpinLeft"] = TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyWheel).rewardCount;
    m["giftCurrent"] = nullptr;
    m["giftCountdown"] = nullptr;
    // With the box absent or its phase Off, giftCurrent and giftCountdown stay null and giftPhase
    // isn't written at all, so a reader must allow for that key being absent.
    if (IntervalGiftMeta* g = IntervalGiftMeta::instance; g && g->cycle.phase != gift::Phase::Off) {
        m["giftCurrent"] = std::string(gift::enumName(g->cycle.current));
        m["giftPhase"] = std::string(gift::enumName(g->cycle.phase));
        m["giftCountdown"] = gift::countdownShown(g->cycle, engine::world().time().realtimeSinceStartup);
    }
    m["numberStrip"] = nullptr;
    if (NumberRewardUIDirector* n = NumberRewardUIDirector::instance) {
        Json marked = Json::array();
        // A number counts as marked when its ring's positive node is itself switched on.
        // activeSelf ignores the parents, so marks are reported even while the strip's container
        // is hidden.
        for (size_t k = 0; k < n->listItem.size(); ++k)
            if (ItemNumberReward* item = n->listItem[k].get(); item && item->nodeCircleMarkup && item->nodeCircleMarkup->positive &&
                                                             item->nodeCircleMarkup->positive->activeSelf())
                marked.push_back(item->number);
        // "shown" uses activeInHierarchy instead: it is true only if the container and its parents
        // are active.
        Node* c = n->container.get();
        m["numberStrip"] = {{"shown", c && c->activeInHierarchy()}, {"bar", n->barFill ? n->barFill->fillAmount : 0.f}, {"marked", marked}};
    }
    Json collects = Json::object();
    for (const auto& [event, n] : meta::collectCounts()) collects[event] = n;
    m["collects"] = collects;
    return m;
}

template <class T>
void registerPopup(engine::Resources& r) {
    r.registerFactory(ResourceLoader::getPathPopup<T>(), [] { return std::make_unique<T>(); });
}

}  // namespace

void registerMetaResources(engine::World& world) {
    auto& r = world.resources();
    registerPopup<PopupDiamondStore>(r);
    // One class serves three boosters, so each type gets its own path and a factory that captures
    // the type by value; the factory outlives the loop variable.
    for (BoosterType t : {BoosterType::NumberUp, BoosterType::Rearrange, BoosterType::Hammer})
        r.registerFactory(ResourceLoader::getPathPopup(PopupBuyBooster::identifierFor(t)),
                          [t] { return std::make_unique<PopupBuyBooster>(t); });
    registerPopup<PopupDailyReward>(r);
    registerPopup<PopupWheelBonus>(r);
    registerPopup<Popup3DayMission>(r);

    // The controller is looked up at each call, so the hook can be set before a game exists and
    // does nothing while there is none.
    BoardHooks::defaults().checkToShowGameplayTutorial = [] {
        if (GameController* gc = GameController::instance) TutorialGameplay::checkToShowGameplayTutorial(*gc);
    };
    BoardHooks::defaults().increaseTaskProgress = [](std::string_view task, int amount) {
        MissionHelper::increaseTaskProgress(task, amount);
    };

    app::Driver::addMember("diamonds", [] { return Json(DiamondHelper::getDiamonds()); });
    app::Driver::addMember("meta", metaMember);
}

void buildMetaUi(IngameUI& hud) {
    auto* wheelIcon = hud.add<DailyWheelMeta>();
    wheelIcon->setPosition(WHEEL_POS);
    auto* missionIcon = hud.add<ThreeDaysMissionMeta>();
    missionIcon->setPosition(MISSION_POS);
    auto* giftBox = hud.add<IntervalGiftMeta>();
    giftBox->setPosition(GIFT_POS);
    // The HUD shows its number-reward display only with the reward gate open.
    engine::Node* numbers = hud.numberRewardDisplay ? hud.numberRewardDisplay.get() : static_cast<engine::Node*>(&hud);
    // As a child of the reward display the strip goes inactive together with it, which runs its
    // onDeactivated and puts it away. Without a display it hangs on the HUD and relies on its own
    // gate check.
    auto* strip = numbers->add<NumberRewardUIDirector>();
    strip->setPosition(NUMBER_STRIP_POS);
    // A HUD without the calendar button simply gets no mark.
    if (engine::Node* calendar = hud.find("ButtonDailyReward")) {
        auto* mark = calendar->add<DailyRewardNotifier>();
        mark->setPosition({46, -46});
    }
}
