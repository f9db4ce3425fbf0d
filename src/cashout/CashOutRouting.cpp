/*
 * Picks the cash-out screen a currency leads to and chains the one-time introductions around it.
 * Entry points get a route from routeFor, which weighs the 24-hour stage, stored account, balance,
 * item list and time left, and open turns that route into a popup on CanvasGlobal. Control passes
 * on through closed listeners: the PayPal list leads to the Amazon introduction, or after the free
 * card to the menu tutorial. The stage kept by CashOutHelper is shared by these paths, and
 * setup24hEvent and checkToIntroduce24hAM move it to Redeem.
 */
#include "cashout/CashOutRouting.h"

#include <memory>

#include "app/PrefKeys.h"
#include "app/RdmHelper.h"
#include "board/GameController.h"
#include "cashout/CashOutHelper.h"
#include "cashout/CashOutTutorials.h"
#include "cashout/PopupCashOut.h"
#include "cashout/PopupRedeem24h.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/ServerTimeHelper.h"
#include "ui/CanvasGlobal.h"
#include "ui/CanvasLocal.h"
#include "ui/IngameUI.h"

using Vantor::Currency;

namespace {

constexpr float TUTORIAL_24H_MENU_DELAY = 0.2f;

std::string nameOf(Currency c) { return std::string(Vantor::enumName(c)); }

// The callback is moved out and the shared slot emptied before the call, so a second call, even
// one made from inside the callback, finds nothing to run.
void runOnce(const std::shared_ptr<std::function<void()>>& f) {
    auto run = std::move(*f);
    *f = nullptr;
    if (run) run();
}

// Where the currency's entry points lead now. serverClock: the window is measured on the
// server clock when its stamp and the server time are known.
cashout::Route24h routeFor(Currency c, bool serverClock) {
    const Rdm24hStatus status = CashOutHelper::getRdm24hStatus(c);
    if (status != Rdm24hStatus::Redeem) return cashout::Route24h::CashOutList;
    const cashout::LocalSeconds start = CashOutHelper::getDateStart24hRedeem(c);
    std::optional<int> stamp, serverNow;
    // The two values are filled separately: with server time known but no mark for this currency,
    // serverNow is set and stamp stays empty. The local start and local time are passed on in
    // either case.
    if (serverClock && ServerTimeHelper::hasServerTime()) {
        serverNow = ServerTimeHelper::nowTimestamp();
        const std::string key = CashOutHelper::getKeySTimestampStart24hRedeem(c);
        if (ServerTimeHelper::hasMarkedTimestamp(key)) stamp = ServerTimeHelper::getMarkedTimestamp(key);
    }
    const int64_t left = cashout::redeemWindowLeft(start, cashout::localNow(), stamp, serverNow);
    const std::string name = nameOf(c);
    return cashout::route24h(status, CashOutHelper::getEmailFor24hRedeem(c).has_value(), RdmApi::GetCash(name),
                             RdmApi::GetAllItems(name), left);
}

void open(Currency c, cashout::Route24h route) {
    CanvasGlobal* cg = CanvasGlobal::instance;
    if (!cg) return;
    switch (route) {
        case cashout::Route24h::CashOut24h: cg->showPopupCashOut24h(c); return;
        case cashout::Route24h::Redeem24h: cg->showPopupRedeem24h(c); return;
        case cashout::Route24h::CashOutList:
            if (c == Currency::Amazon) {
                cg->showPopupCashOutAM();
                return;
            }
            // Only the PayPal list gets this listener; the Amazon branch returns above without
            // one.
            if (PopupCashOut* p = cg->showPopupCashOutPP()) p->setOnClosedListener(&CashOut24hTriggers::checkToIntroduce24hAM);
            return;
    }
}

}  // namespace

namespace CashOutRouting {

void onClickButtonCashOut(Currency currency) { open(currency, routeFor(currency, true)); }

void showCashOutAfterFreeCard(std::function<void()> onDone) {
    CanvasGlobal* cg = CanvasGlobal::instance;
    PopupCashOut* p = cg ? cg->showPopupCashOutPP() : nullptr;
    // Without a popup there is no close to wait for, so the chain has to end here or the caller
    // would never hear from it.
    if (!p) {
        if (onDone) onDone();
        return;
    }
    // The lambda is mutable because it moves its captured onDone on to the tutorial step.
    p->setOnClosedListener([onDone = std::move(onDone)]() mutable { CashOut24hTriggers::checkToshowTutorial24hMenu(std::move(onDone)); });
}

void onClick24hEvent() { open(Currency::PayPal, routeFor(Currency::PayPal, false)); }

bool setup24hEvent(bool isEnabled) {
    const Rdm24hStatus status = CashOutHelper::getRdm24hStatus(Currency::PayPal);
    // The stage moves on by RdmHelper's gate and not by isEnabled, which affects only the result.
    // The status read before the change still serves for the result, as neither NotStarted nor
    // Redeem is Disappeared.
    if (status == Rdm24hStatus::NotStarted && RdmHelper::isRdmEnabled)
        CashOutHelper::setRdm24hStatus(Currency::PayPal, Rdm24hStatus::Redeem);
    return isEnabled && status != Rdm24hStatus::Disappeared;
}

void refreshButton24hEvent() {
    if (IngameUI* hud = IngameUI::instance) hud->setupButton24hEvent(RdmHelper::isRdmEnabled);
}

}  // namespace CashOutRouting

void CashOut24hTriggers::checkToOpen24hAM() {
    if (!RdmHelper::isRdmEnabled || !CashOutHelper::is24hAMIntroduced() ||
        CashOutHelper::getRdm24hStatus(Currency::Amazon) != Rdm24hStatus::Redeem)
        return;
    if (!GameController::autoShow24hAM) return;
    // Spent only after the other conditions hold, so a board that starts before the Amazon
    // introduction leaves the flag for a later one.
    GameController::autoShow24hAM = false;
    open(Currency::Amazon, routeFor(Currency::Amazon, true));
}

void CashOut24hTriggers::checkToIntroduce24hAM() {
    if (!RdmHelper::isRdmEnabled || !CashOutHelper::canIntroduce24hAM()) return;
    // Stage, start date and introduced mark are stored before anything is shown, so they are set
    // even when no canvas exists to show the popup.
    CashOutHelper::setRdm24hStatus(Currency::Amazon, Rdm24hStatus::Redeem);
    CashOutHelper::setDateStart24hRedeem(Currency::Amazon);
    CashOutHelper::set24hAMIntroduced();
    CanvasGlobal* cg = CanvasGlobal::instance;
    PopupRedeem24h* p = cg ? cg->showPopupRedeem24h(Currency::Amazon) : nullptr;
    auto tutorial = [] {
        CanvasGlobal::loadOneTimeTutorial(PrefKeys::TUT_OPEN_24H_AM, TutorialOpen24hAM::CLASS_NAME, 0, nullptr, nullptr, nullptr);
    };
    // The tutorial waits until the redeem popup closes; with no popup it is asked for at once.
    if (p) p->setOnClosedListener(tutorial);
    else tutorial();
}

void CashOut24hTriggers::checkToshowTutorial24hMenu(std::function<void()> onDone) {
    if (!(RdmApi::GetCash(nameOf(Currency::PayPal)) > 0)) {
        if (onDone) onDone();
        return;
    }
    // Both the tutorial's end and the not-started path below need onDone, so it is shared and
    // runOnce gives it to whichever comes first.
    auto done = std::make_shared<std::function<void()>>(std::move(onDone));
    const bool started = CanvasGlobal::loadOneTimeTutorial(
        PrefKeys::TUT_24H_MENU, Tutorial24hMenu::CLASS_NAME, TUTORIAL_24H_MENU_DELAY, CanvasLocal::instanceTransform(), nullptr,
        [done] {
            // onDone follows as soon as the popup has been asked for; it does not wait for that
            // popup to close.
            if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showPopupRedeem24h(Currency::PayPal);
            runOnce(done);
        });
    // When no tutorial starts, the chain ends here without opening the redeem popup.
    if (!started) runOnce(done);
}
