#pragma once
#include <functional>
#include <optional>
#include <string>

#include "app/Currency.h"
#include "reward_engine/RdmCallbackManager.h"
#include "reward_engine/RdmPendingRedeem.h"

struct RdmItem;

// Something changed about a redeem request of the cash-out screens (sent, answered, settled
// later): rows and popups of that currency look again.
struct CashOutRedeemChangedEvent {
    Vantor::Currency currency = Vantor::Currency::PayPal;
    int itemIndex = -1;  // -1: the 24-hour cash-out of the whole balance
};

// The redeem requests of the cash-out screens and what their answers do. A stage moves on
// only when the server has accepted the request: until the answer comes the request is in
// flight, and while the engine holds it as pending (the answer was lost) it is being
// confirmed; either way it cannot be sent again. A refusal or a failure leaves the stage.
//
// Answers are handled here and not by the popup that sent the request, so that an answer
// arriving after the popup has closed (or after a restart, through the engine's settle
// listener) still moves the stage.
class CashOutRedeem {
public:
    using Currency = Vantor::Currency;

    // A refusal or failure the server answered reads "Redeem failed: " and its message.
    static constexpr const char* FAILED_PREFIX = "Redeem failed: ";
    // A 24-hour cash-out asked for again after the server accepted it.
    static constexpr const char* ALREADY_SENT_24H = "Your 24-hour cash-out has already been sent";

    // The item's request (or the 24-hour cash-out's, itemIndex -1) is in flight or pending.
    static bool isRequesting(Currency currency, int itemIndex);
    static bool isRequestingAll(Currency currency) { return isRequesting(currency, -1); }

    // Sends the redeem of the item at index, with account as e-mail and account. On
    // acceptance its delivery stage starts. False (with a toast) when nothing was sent.
    static bool submitItem(Currency currency, int index, const RdmItem& item, const std::string& account);
    // Sends the 24-hour cash-out of the whole balance to the stored account. On acceptance the
    // Pending stage starts and the cash-out list of the currency opens. A balance of 0 or less,
    // or a 24-hour cash-out already past its redeem stage, is refused here with a toast and
    // nothing is sent.
    static bool submitAll(Currency currency, const std::string& account);

    // The engine's settle listener: a pending request answered later.
    static void onRedeemSettled(const RdmPendingRedeem& redeem, bool accepted, const std::string& detail, int timestamp);

    // Where the pending record comes from (the engine's, unless a test replaces it).
    static std::function<std::optional<RdmPendingRedeem>()> pendingSource;
    // Refreshes every PayPal and Amazon balance on screen after an accepted redeem.
    static std::function<void()> refreshCashCounters;

    // Forgets the request in flight (a new run).
    static void reset();

private:
    static void accepted(Currency currency, int index, double amount, bool openList);
    static void failed(Currency currency, int index, long long code, const std::string& errorMsg);
};
