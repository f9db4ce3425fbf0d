/*
 * Sends cash-out requests to the reward engine and turns the answers into stored records, events,
 * toasts and popups. A submit method first checks whether it may send, then lists the request as
 * in flight and sends it; the answer takes it off the list and goes on to accepted or failed.
 * Redeems settled outside those callbacks come in through onRedeemSettled and share the accepted
 * step. An index of -1 stands for the whole balance. The list and the serial counter have no lock,
 * so calls and answers are expected on one thread.
 */
#include "cashout/CashOutRedeem.h"

#include <algorithm>
#include <vector>

#include "app/EventManager.h"
#include "cashout/CashOutHelper.h"
#include "platform/Log.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmBase.h"
#include "ui/CanvasGlobal.h"

using Vantor::Currency;

// Can be replaced; isRequesting takes an empty function to mean that nothing is pending.
std::function<std::optional<RdmPendingRedeem>()> CashOutRedeem::pendingSource = [] { return RdmApi::GetPendingRedeem(); };
std::function<void()> CashOutRedeem::refreshCashCounters;

namespace {

constexpr float TOAST_SECONDS = 1.5f;

struct InFlight {
    uint64_t serial;
    Currency currency;
    int index;
};

std::vector<InFlight>& inFlight() {
    static std::vector<InFlight> list;
    return list;
}
// Serials go on counting after reset(), so a late answer to a forgotten request cannot remove the
// entry of a newer one for the same item.
uint64_t nextSerial = 1;

uint64_t beginRequest(Currency c, int index) {
    const uint64_t serial = nextSerial++;
    inFlight().push_back({serial, c, index});
    return serial;
}
void endRequest(uint64_t serial) {
    auto& l = inFlight();
    l.erase(std::remove_if(l.begin(), l.end(), [serial](const InFlight& f) { return f.serial == serial; }), l.end());
}

void changed(Currency c, int index) { EventManager::TriggerEvent(CashOutRedeemChangedEvent{c, index}); }

void toast(const std::string& message) {
    if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showToast(message, TOAST_SECONDS);
}

std::optional<Currency> currencyNamed(const std::string& name) {
    for (Currency c : {Currency::PayPal, Currency::Amazon})
        if (name == Vantor::enumName(c)) return c;
    return std::nullopt;
}

bool engineOpen() { return RdmApi::GetRdmStatus() == RdmStatus::RDM_OPEN; }

}  // namespace

bool CashOutRedeem::isRequesting(Currency c, int itemIndex) {
    for (const auto& f : inFlight())
        if (f.currency == c && f.index == itemIndex) return true;
    const auto pending = pendingSource ? pendingSource() : std::nullopt;
    if (!pending || pending->currency != Vantor::enumName(c)) return false;
    // A negative index asks about the whole balance and matches kind "all". Index 3 matches only
    // an item redeem with itemIndex 3, so another pending item does not count.
    return itemIndex < 0 ? pending->kind == "all" : pending->kind == "item" && pending->itemIndex == itemIndex;
}

bool CashOutRedeem::submitItem(Currency c, int index, const RdmItem& item, const std::string& account) {
    if (!engineOpen()) {
        toast(RdmCallbackManager::UNAVAILABLE_MESSAGE);
        return false;
    }
    if (isRequesting(c, index)) {
        toast(RdmCallbackManager::PENDING_MESSAGE);
        return false;
    }
    // Listed before the event and the send: listeners that ask isRequesting already get true, and
    // an answer that arrives during the send finds its entry.
    const uint64_t serial = beginRequest(c, index);
    changed(c, index);
    // The callbacks hold copies, item.value among them, because they may run after this method's
    // references are gone. They end the request first, so it is off the list when accepted or
    // failed raises the changed event.
    RdmApi::SendReviewByItem(
        account, account, item,
        [serial, c, index, value = item.value](const std::string& result, int timestamp) {
            endRequest(serial);
            platform::log::info("send review success: " + result + ", time = " + std::to_string(timestamp));
            accepted(c, index, value, false);
        },
        [serial, c, index](long long code, const std::string& errorMsg) {
            endRequest(serial);
            platform::log::info("send review fail: " + std::to_string(code) + ", error = " + RdmBase::StripMarkup(errorMsg));
            failed(c, index, code, errorMsg);
        });
    return true;
}

bool CashOutRedeem::submitAll(Currency c, const std::string& account) {
    if (!engineOpen()) {
        toast(RdmCallbackManager::UNAVAILABLE_MESSAGE);
        return false;
    }
    if (isRequestingAll(c)) {
        toast(RdmCallbackManager::PENDING_MESSAGE);
        return false;
    }
    // The 24-hour cash-out is made once: past its redeem stage the balance is not sent again.
    if (CashOutHelper::getRdm24hStatus(c) > Rdm24hStatus::Redeem) {
        toast(ALREADY_SENT_24H);
        return false;
    }
    const std::string name(Vantor::enumName(c));
    const double balance = RdmApi::GetCash(name);
    // Written this way round, the test also refuses a balance that is NaN.
    if (!(balance > 0)) {
        toast(RdmCallbackManager::NOTHING_MESSAGE);
        return false;
    }
    // Stored before the answer is known, and a failure does not take it back.
    CashOutHelper::setAmountCashOut24h(c, balance);
    const uint64_t serial = beginRequest(c, -1);
    changed(c, -1);
    // The engine redeems the balance read in this same call.
    RdmApi::SendReviewWithAllAmount(
        account, account, name,
        [serial, c, balance](const std::string& result, int timestamp) {
            endRequest(serial);
            platform::log::info("send review success: " + result + ", time = " + std::to_string(timestamp));
            accepted(c, -1, balance, true);
        },
        [serial, c](long long code, const std::string& errorMsg) {
            endRequest(serial);
            platform::log::info("send review fail: " + std::to_string(code) + ", error = " + RdmBase::StripMarkup(errorMsg));
            failed(c, -1, code, errorMsg);
        });
    return true;
}

void CashOutRedeem::accepted(Currency c, int index, double amount, bool openList) {
    const std::string name(Vantor::enumName(c));
    if (index >= 0) {
        CashOutHelper::setDataOnRedeemAnItem(c, index);
        EventManager::TriggerEvent(RedeemEmailSuccessEvent(RdmApi::GetRdmItemByIndex(name, index)));
    } else {
        const cashout::Record24h before = CashOutHelper::load24hRecord(c);
        // The balance is gone: a window that never opened moves on too, a later stage stays.
        if (before.status <= static_cast<int>(Rdm24hStatus::Redeem)) {
            const auto step = cashout::acceptCashOut24h(before, amount, RdmApi::GetShowAdNumber(), cashout::localNow());
            CashOutHelper::store24hRecord(c, before, step.record, step.pendingStarted);
        }
    }
    // Runs after the records are stored, so the refresh and the listeners of the event read the
    // new stage.
    if (refreshCashCounters) refreshCashCounters();
    changed(c, index);
    // Only a direct answer to submitAll asks for the list; a settled redeem passes false.
    if (openList && index < 0)
        if (CanvasGlobal* cg = CanvasGlobal::instance) c == Currency::PayPal ? cg->showPopupCashOutPP() : cg->showPopupCashOutAM();
}

// The stored stage is left as it is, so the redeem can be tried again. The event still goes out
// because the request is no longer in flight.
void CashOutRedeem::failed(Currency c, int index, long long code, const std::string& errorMsg) {
    if (code == RdmCallbackManager::CODE_PENDING) toast(RdmCallbackManager::PENDING_MESSAGE);
    else if (code == RdmCallbackManager::CODE_LOCAL) toast(RdmBase::StripMarkup(errorMsg));
    else toast(FAILED_PREFIX + RdmBase::StripMarkup(errorMsg));
    changed(c, index);
}

void CashOutRedeem::onRedeemSettled(const RdmPendingRedeem& redeem, bool wasAccepted, const std::string& detail, int) {
    const auto c = currencyNamed(redeem.currency);
    if (!c || (redeem.kind != "item" && redeem.kind != "all")) {
        platform::log::warn("settled redeem of an unknown kind or currency ignored");
        return;
    }
    int index = -1;
    if (redeem.kind == "item") {
        // The list may have changed since the request: the item is found by its name first.
        index = redeem.itemIndex;
        // The saved index remains when no name matches. If it was 2 and the name now stands at 4,
        // the result is 4; among equal names the last one wins, since the loop runs to the end.
        if (auto* items = RdmApi::GetAllItems(redeem.currency))
            for (size_t i = 0; i < items->size(); ++i)
                if ((*items)[i].name == redeem.itemName) index = static_cast<int>(i);
        // A negative index would make accepted treat this item as a redeem of the whole balance.
        if (index < 0) {
            platform::log::warn("settled redeem of an item without index ignored");
            return;
        }
    }
    if (wasAccepted) {
        accepted(*c, index, redeem.itemValue, false);
        return;
    }
    toast(FAILED_PREFIX + RdmBase::StripMarkup(detail));
    changed(*c, index);
}

// Forgets the requests without cancelling them: their callbacks can still run, and endRequest then
// finds nothing to erase.
void CashOutRedeem::reset() { inFlight().clear(); }
