#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "cashout/CashOutDate.h"
#include "cashout/CashOutTypes.h"
#include "cashout/LoginStage.h"

struct RdmItem;

// The 24-hour redeem of a currency, as plain functions over its stored record, the engine's
// watched-video total and the clocks: which screen its entry points open, and the stages of
// a submitted cash-out (Pending, Processing, Login, Successful).
namespace cashout {

inline constexpr LocalSeconds REDEEM_WINDOW = SECONDS_PER_DAY;
inline constexpr LocalSeconds STAGE_24H_WINDOW = SECONDS_PER_DAY;  // of Pending and of Processing
inline constexpr int PROCESSING_ADS = 80;         // end Processing when the list is opened
inline constexpr int PROCESSING_BUTTON_ADS = 20;  // end it through its own watch-ad button
inline constexpr LocalSeconds SUCCESSFUL_SHOWN = 15 * SECONDS_PER_DAY;
inline constexpr double DEFAULT_G0 = 1000;
inline constexpr int DEFAULT_PENDING_ADS = 100;

// The instant-redeem threshold: the price of the currency's first item, 1000 without items.
double g0Amount(const std::vector<RdmItem>* items);
// Videos of the Pending stage: the "show_ad_number" of the first PayPal item, 100 without.
int pendingAdsRequired(const std::vector<RdmItem>* payPalItems);

// Seconds left in the redeem window: on the server clock when both the server time and a
// server stamp of the start are known, otherwise on the local clock.
int64_t redeemWindowLeft(LocalSeconds start, LocalSeconds now, std::optional<int> startStamp,
                         std::optional<int> serverNow);

enum class Route24h { CashOutList, Redeem24h, CashOut24h };
// Where a currency's entry points lead: while the 24-hour redeem is open (Redeem), straight
// to the confirmation when an account is stored and either the balance reaches the first
// item's price or the window is over; otherwise to the redeem popup. In any other stage, to
// the cash-out list.
Route24h route24h(Rdm24hStatus status, bool hasAccount, double balance, const std::vector<RdmItem>* items,
                  int64_t secondsLeft);

struct Record24h {
    int status = 0;  // the stored number; may lie outside Rdm24hStatus
    double amount = 0;
    LocalSeconds pendingStart = 0;
    int adsOnPending = -1;
    LocalSeconds processingStart = 0;
    int adsOnProcessing = -1;
    LocalSeconds successfulDate = 0;
    LoginProgress login;
    bool operator==(const Record24h&) const = default;
};

enum class View24h { None, Pending, Processing, Login, Successful, Removed };

struct Step24h {
    Record24h record;
    View24h view = View24h::None;
    bool pendingStarted = false;       // the pending stage (re)started now: mark its server stamp
    bool introduceAmazon = false;      // the login stage was reached: allow the Amazon introduction
};

// The accepted cash-out of amount: the pending stage starts now.
Step24h acceptCashOut24h(const Record24h& r, double amount, int adTotal, LocalSeconds now);
// The stage row's evaluation.
Step24h evaluate24h(const Record24h& r, int adTotal, LocalSeconds now, int requiredPendingAds);
// The Processing view's own watch-ad button, after the video was counted: 20 videos since the
// mark finish the cash-out at once.
Step24h afterProcessingAd(const Record24h& r, int adTotal, LocalSeconds now);
// Seconds left in the Pending or the Processing stage (0 or below: over).
int64_t stageSecondsLeft24h(const Record24h& r, LocalSeconds now);

}  // namespace cashout
