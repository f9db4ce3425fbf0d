/*
 * Connects the cash-out screens to the rest of the program through factories and function hooks.
 * registerCashOutResources fills the world's resources, then sets the hooks for the board, the HUD
 * links and the redeem engine, and adds a driver member computed by cashoutSnapshot. That snapshot
 * gathers stages from CashOutHelper, item lists from RdmApi and open requests from CashOutRedeem.
 */
#include "cashout/CashOutSetup.h"

#include <memory>
#include <string>

#include "app/Driver.h"
#include "board/BoardHooks.h"
#include "cashout/CashOutHelper.h"
#include "cashout/CashOutRedeem.h"
#include "cashout/CashOutRouting.h"
#include "cashout/CashOutTutorials.h"
#include "cashout/Popup24hCashOut.h"
#include "cashout/PopupCashOut.h"
#include "cashout/PopupInputEmail.h"
#include "cashout/PopupInputEmail24h.h"
#include "cashout/PopupOrderRequest.h"
#include "cashout/PopupRedeem24h.h"
#include "cashout/UIDirectorCashAM.h"
#include "cashout/UIDirectorCashPP.h"
#include "reward_engine/RdmApi.h"
#include "ui/ResourceLoader.h"
#include "ui/UiLinks.h"

using Json = app::Driver::Json;
using Vantor::Currency;

namespace {

// The key is derived from the popup type itself, so a template path and the class built for it
// cannot be paired wrongly here.
template <class T>
void registerPopup(engine::Resources& r) {
    r.registerFactory(ResourceLoader::getPathPopup<T>(), [] { return std::make_unique<T>(); });
}

template <class E>
Json stageName(int stored) {
    // Disappeared is the last value of both stage enumerations and so serves as the upper bound: a
    // stored 6 becomes "Disappeared" for Rdm24hStatus but stays the number 6 for RdmItemStatus,
    // which ends at 5.
    if (stored < 0 || stored > static_cast<int>(E::Disappeared)) return stored;  // unknown stages as their number
    return std::string(enumName(static_cast<E>(stored)));
}

// Per currency: the 24-hour stage, each listed item's stage by index, and what is being redeemed.
Json cashoutSnapshot() {
    Json out = Json::object();
    for (Currency c : {Currency::PayPal, Currency::Amazon}) {
        const std::string name(Vantor::enumName(c));
        Json cur = Json::object();
        // The raw number is read and not the enum, so that a value outside the known stages can
        // still be reported.
        cur["status24h"] = stageName<Rdm24hStatus>(CashOutHelper::getRdm24hStatusValue(c));
        Json items = Json::object();
        Json redeeming = Json::array();
        // A null list leaves items and redeeming empty. The loop starts at 1, so a list of 4
        // entries reports the items "1" to "3".
        if (const auto* list = RdmApi::GetAllItems(name))
            for (size_t i = 1; i < list->size(); ++i) {
                const int index = static_cast<int>(i);
                items[std::to_string(i)] = stageName<RdmItemStatus>(CashOutHelper::getRdmItemStatusValue(c, index));
                if (CashOutRedeem::isRequesting(c, index)) redeeming.push_back(index);
            }
        cur["items"] = std::move(items);
        cur["redeeming"] = std::move(redeeming);
        cur["redeeming24h"] = CashOutRedeem::isRequestingAll(c);
        out[name] = std::move(cur);
    }
    return out;
}

}  // namespace

void registerCashOutResources(engine::World& world) {
    auto& r = world.resources();
    registerPopup<PopupCashOut>(r);
    registerPopup<PopupInputEmail>(r);
    registerPopup<PopupOrderRequest>(r);
    registerPopup<PopupRedeem24h>(r);
    registerPopup<PopupInputEmail24h>(r);
    registerPopup<Popup24hCashOut>(r);
    // The tutorials are keyed by the same CLASS_NAME constants that CashOutRouting.cpp passes to
    // loadOneTimeTutorial, so key and request have to change together.
    r.registerFactory(Tutorial24hMenu::CLASS_NAME, [] { return std::make_unique<Tutorial24hMenu>(); });
    r.registerFactory(TutorialOpen24hAM::CLASS_NAME, [] { return std::make_unique<TutorialOpen24hAM>(); });

    BoardHooks::defaults().checkToOpen24hAM = &CashOut24hTriggers::checkToOpen24hAM;
    // Both currencies are refreshed whichever one was redeemed, as the hook takes no argument.
    CashOutRedeem::refreshCashCounters = [] {
        UIDirectorCashPP::refreshAll();
        UIDirectorCashAM::refreshAll();
    };

    auto& links = ui::links();
    links.checkToIntroduce24hAM = &CashOut24hTriggers::checkToIntroduce24hAM;
    // Asked only with the gate open; a redeem that had not started opens here.
    links.is24hEventVisible = [] { return CashOutRouting::setup24hEvent(true); };
    links.onClick24hEvent = &CashOutRouting::onClick24hEvent;

    RdmApi::SetRedeemSettledListener(&CashOutRedeem::onRedeemSettled);
    app::Driver::addMember("cashout", cashoutSnapshot);
}
