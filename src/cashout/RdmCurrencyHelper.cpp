/*
 * Joins the reward engine's balances to the counters and the card popup. showCollectWithEvent asks
 * the engine for an answer, has planCollect turn it into a plan, and then carries the plan out:
 * credit, count-up, refresh, popup. Crediting comes before the matching animation throughout,
 * because a counter works out its starting value from the balance already raised.
 */
#include "cashout/RdmCurrencyHelper.h"

#include <memory>

#include "board/GameController.h"
#include "cashout/CollectRules.h"
#include "cashout/PopupCardReward.h"
#include "cashout/UIDirectorCashAM.h"
#include "cashout/UIDirectorCashPP.h"
#include "platform/Log.h"
#include "reward_engine/RdmApi.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiCanvas.h"

using Vantor::Currency;

namespace {

bool isCash(Currency c) { return c == Currency::PayPal || c == Currency::Amazon; }

// onComplete behind a guard: however many paths end the flow, it runs once.
std::function<void()> once(std::function<void()> f) {
    // An absent callback becomes an empty one, so the flow can call the result without checking.
    if (!f) return [] {};
    // Held by shared pointer because copies of a std::function copy their captures; this way all
    // copies see the same spent state.
    auto held = std::make_shared<std::function<void()>>(std::move(f));
    return [held] {
        if (!*held) return;
        // Taken out before it runs, so a callback that comes back into this guard finds it empty.
        auto g = std::move(*held);
        *held = nullptr;
        g();
    };
}

UIDirectorCash* counterOnScreen(Currency c) {
    if (c == Currency::PayPal) return UIDirectorCashPP::instance();
    if (c == Currency::Amazon) return UIDirectorCashAM::instance();
    return nullptr;
}

// Brings the counters of the opposite currency up to date without animation; anything but PayPal
// refreshes PayPal.
void refreshOther(Currency c) {
    if (c == Currency::PayPal) UIDirectorCashAM::refreshAll();
    else UIDirectorCashPP::refreshAll();
}

}  // namespace

double RdmCurrencyHelper::cashPP() { return RdmApi::GetCash(std::string(Vantor::enumName(Currency::PayPal))); }
double RdmCurrencyHelper::cashAM() { return RdmApi::GetCash(std::string(Vantor::enumName(Currency::Amazon))); }

double RdmCurrencyHelper::cash(Currency c) {
    if (c == Currency::PayPal) return cashPP();
    if (c == Currency::Amazon) return cashAM();
    return 0;
}

void RdmCurrencyHelper::refreshCounters(Currency c) {
    if (c == Currency::PayPal) UIDirectorCashPP::refreshAll();
    else if (c == Currency::Amazon) UIDirectorCashAM::refreshAll();
}

void RdmCurrencyHelper::showCollectFx(Currency c, engine::Vec2 /*iconPos*/, double value) {
    if (!isCash(c)) return;
    if (UIDirectorCash* counter = counterOnScreen(c)) {
        engine::Node* layer = UiCanvas::nearest(counter);
        counter->showCollectingFx(layer ? layer->worldPosition() : engine::Vec2{}, value, COLLECT_FX_ICONS);
    }
    // Runs even when no counter of the collected currency is on screen.
    refreshOther(c);
}

void RdmCurrencyHelper::showCollectNonFx(Currency c, double value) {
    if (!isCash(c)) return;
    if (UIDirectorCash* counter = counterOnScreen(c)) counter->showCollectNonFx(value);
    refreshOther(c);
}

void RdmCurrencyHelper::showCollectWithEvent(Currency currency, const std::string& eventName,
                                             std::function<void()> onComplete) {
    std::function<void()> done = once(std::move(onComplete));
    GameController* board = GameController::instance;
    // A closed gate ends the flow before the engine is asked, so nothing is credited or logged.
    if (!board || !board->isRdmEnabled) {
        done();
        return;
    }
    const CanShowResult result = RdmApi::ShowCollectWithEvent(std::string(Vantor::enumName(currency)), eventName);
    platform::log::info(cashout::describeAnswer(result, eventName));
    CanvasGlobal* cg = CanvasGlobal::instance;
    // Read before the plan is made, since an already open card popup is one of the inputs to the
    // decision.
    const bool shown = cg && cg->isAlreadyShown(PopupCardReward::CLASS_NAME);
    const cashout::CollectPlan plan = cashout::planCollect(result, shown);
    if (!plan.log.empty()) platform::log::info(plan.log);
    if (!plan.award) {
        done();
        return;
    }
    // Must precede the count-up. With a balance of 7 and an award of 3, the counter reads 10 and
    // counts from 10 - 3 = 7; without the credit it would count from 4 to 7.
    if (plan.creditNow) RdmApi::CollectCash(result);
    if (plan.countUpNow > 0) showCollectNonFx(currency, plan.countUpNow);
    if (plan.refreshNow) refreshCounters(currency);
    PopupCardReward* popup = nullptr;
    // Stays null when the canvas opens nothing or something that is not a card popup; both cases
    // end in the branch below.
    if (plan.openPopup && cg) popup = dynamic_cast<PopupCardReward*>(cg->showPopupCardReward());
    if (!popup) {
        // No popup to show it in: what was credited stands and shows.
        if (plan.openPopup && plan.creditNow) refreshCounters(currency);
        done();
        return;
    }
    // Shared by the two popup callbacks: the collect one sets it, the closing one reads it to tell
    // a collected card from one merely closed.
    auto collected = std::make_shared<bool>(false);
    popup->setData(
        result.value, currency, result.pickCondition,
        [result, currency, plan, collected](engine::Vec2 at) {
            // A repeated collect is ignored, so the same answer is credited and animated once.
            if (*collected) return;
            *collected = true;
            if (plan.creditOnCollect) RdmApi::CollectCash(result);
            showCollectFx(currency, at, plan.fxOnCollect);
        },
        [done, currency, plan, collected] {
            done();
            // An amount credited before the popup opened has not been animated if the card was
            // closed uncollected, so it is counted up now.
            if (!*collected && plan.countUpOnPlainClose > 0) showCollectNonFx(currency, plan.countUpOnPlainClose);
        });
}
