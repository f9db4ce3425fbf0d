/*
 * Turns things that happen on the board into calls of the collect flow. The board reaches these
 * functions through the hooks that connect fills in. Each one checks its own condition, a saved
 * flag, a flag in the board's state or the ad's readiness, and then raises the event at once,
 * after a delay or on a tap. The free cards are remembered in the plain store, while the combo and
 * merge cards are one-shot flags in the board's state.
 */
#include "cashout/BoardCashEvents.h"

#include <string>

#include "ads/AdManager.h"
#include "app/PrefKeys.h"
#include "app/RdmHelper.h"
#include "board/BoardHooks.h"
#include "board/CashRules.h"
#include "board/FlyingGift.h"
#include "board/GameController.h"
#include "cashout/CashOutRouting.h"
#include "cashout/RdmCurrencyHelper.h"
#include "cashout/TutorialFreePP.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/CanvasLocal.h"

using namespace engine;

namespace BoardCashEvents {

namespace {

constexpr float FREE_PP_TUTORIAL_DELAY = 0.5f;
constexpr const char* FLYING_GIFT_ITEM_ID = "flying_gift";

void raise(const board::CashEvent& e, std::function<void()> onComplete = nullptr) {
    RdmCurrencyHelper::showCollectWithEvent(e.currency, std::string(e.name), std::move(onComplete));
}

// Without a store each flag reads as not set and setFlag does nothing.
bool flagSet(const char* key) {
    auto* store = platform::services().plain;
    return store && store->getInt(key, 0) > 0;
}

void setFlag(const char* key) {
    if (auto* store = platform::services().plain) {
        store->setInt(key, 1);
        store->save();
    }
}

}  // namespace

void checkToShowFreeCurrencyCard(GameController& board) {
    if (!board.isRdmEnabled) return;
    const auto card = board::freeCardFor(board.state.swapCount, flagSet(PrefKeys::FREE_CARD_PP), flagSet(PrefKeys::FREE_CARD_AM));
    if (!card) return;
    const bool pp = *card == board::FREE_PP;
    // Given once per installation: counted from the tap, even if the app stops before it shows.
    setFlag(pp ? PrefKeys::FREE_CARD_PP : PrefKeys::FREE_CARD_AM);
    // Copied because the delayed call runs after this function has returned and card is gone.
    const board::CashEvent e = *card;
    world().tweens().delayedCall(board::FREE_CARD_DELAY, [e, pp] {
        if (pp) raise(e, [] { onFreePPCollected(); });
        else raise(e);
    }).setOwner(&board);
}

void onFreePPCollected() {
    // With no balance in this currency neither the tutorial nor the cash-out screens that follow
    // it are shown.
    if (RdmCurrencyHelper::cashPP() <= 0) return;
    CanvasGlobal::loadOneTimeTutorial(PrefKeys::TUT_FREE_PP, TutorialFreePP::CLASS_NAME, FREE_PP_TUTORIAL_DELAY,
                                      CanvasLocal::instanceTransform(), nullptr,
                                      [] { CashOutRouting::showCashOutAfterFreeCard(nullptr); });
}

void checkToShowComboCardReward(GameController& board) {
    if (!board.state.willShowComboCardReward) return;
    // Cleared before the card is raised, so that another check cannot give the same card twice.
    board.state.willShowComboCardReward = false;
    raise(board::comboCardFor(world().random().range(0, 100)));
}

void checkToShowMergeCardReward(GameController& board) {
    if (!board.state.willShowMergeCardReward) return;
    board.state.willShowMergeCardReward = false;
    raise(board::MERGE_PP);
}

void onRdmCellLeftBoard(GameController& board, bool isPP) {
    auto& tw = world().tweens();
    // The timers share one id, so a new one replaces one still waiting. With a delay of 0.1 s,
    // tiles leaving at 0 and 0.05 s give one event, at 0.15 s, for the second tile.
    tw.kill(board::LEVEL_EVENT_TIMER_ID);
    const board::CashEvent e = board::levelEventFor(isPP);
    tw.delayedCall(board::LEVEL_EVENT_DELAY, [e] { raise(e); }).setId(board::LEVEL_EVENT_TIMER_ID).setOwner(&board);
}

void showFlyingGift(GameController& board) {
    if (!board.isRdmEnabled || !AdManager::instance().isRewardedAdReady()) return;
    Node* layer = CanvasGlobal::instanceTransform();
    if (!layer) return;
    auto* gift = layer->add<FlyingGift>();
    board.holdWithBoard(*gift);  // it waits with the board under the pause menu
    // Captures neither the gift nor the board, so the video's callback does not depend on either
    // still being there.
    gift->onTapped = [] {
        RdmHelper::showRewardedVideoValidated(
            FLYING_GIFT_ITEM_ID, [] { RdmCurrencyHelper::showCollectWithEvent(Vantor::Currency::Amazon, "FlyAM"); },
            nullptr);
    };
}

void connect(BoardHooks& h) {
    // Looks the board up when the hook runs, not when it is connected, so hooks can be set before
    // a board exists and do nothing while there is none.
    auto onBoard = [](void (*f)(GameController&)) {
        return [f] {
            if (GameController* gc = GameController::instance) f(*gc);
        };
    };
    h.checkToShowFreeCurrencyCard = onBoard(&checkToShowFreeCurrencyCard);
    h.checkToShowComboCardReward = onBoard(&checkToShowComboCardReward);
    h.checkToShowMergeCardReward = onBoard(&checkToShowMergeCardReward);
    h.showFlyingGift = onBoard(&showFlyingGift);
    h.onRdmCellLeftBoard = [](bool isPP) {
        if (GameController* gc = GameController::instance) onRdmCellLeftBoard(*gc, isPP);
    };
}

}  // namespace BoardCashEvents
