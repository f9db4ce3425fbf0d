/*
 * Decides the routes and stages of the 24-hour redeem without storing anything or reading a clock.
 * Each step takes a record and returns a copy, changed or not, together with the view to show and
 * flags for the caller. acceptCashOut24h enters Pending; evaluate24h then moves at most one stage
 * per call, and afterProcessingAd offers a shorter way out of Processing. Video counts are
 * measured from a total noted when the stage starts.
 */
#include "cashout/Stage24hRules.h"

#include "reward_engine/RdmItem.h"

namespace cashout {

double g0Amount(const std::vector<RdmItem>* items) { return items && !items->empty() ? items->front().value : DEFAULT_G0; }

int pendingAdsRequired(const std::vector<RdmItem>* payPalItems) {
    // Only the first item's conditions are searched, and the first match wins.
    if (payPalItems && !payPalItems->empty())
        for (const auto& c : payPalItems->front().conditions)
            if (c.name == "show_ad_number") return c.value;
    return DEFAULT_PENDING_ADS;
}

int64_t redeemWindowLeft(LocalSeconds start, LocalSeconds now, std::optional<int> startStamp, std::optional<int> serverNow) {
    // Both server values are needed, so the two clocks are never mixed in one subtraction. A stamp
    // of 1000 and a server time of 51400 give 1000 + 86400 - 51400 = 36000 seconds, ten hours.
    if (startStamp && serverNow) return static_cast<int64_t>(*startStamp) + REDEEM_WINDOW - *serverNow;
    return start + REDEEM_WINDOW - now;
}

Route24h route24h(Rdm24hStatus status, bool hasAccount, double balance, const std::vector<RdmItem>* items,
                  int64_t secondsLeft) {
    if (status != Rdm24hStatus::Redeem) return Route24h::CashOutList;
    // Without items the balance cannot be enough here, however large; the default of g0Amount does
    // not apply.
    const bool enough = items && !items->empty() && balance >= items->front().value;
    return hasAccount && (enough || secondsLeft < 1) ? Route24h::CashOut24h : Route24h::Redeem24h;
}

namespace {
Record24h withStatus(Record24h r, Rdm24hStatus s) {
    r.status = static_cast<int>(s);
    return r;
}
// Restarts both the clock and the video count, so videos watched earlier no longer count toward
// the stage.
Record24h startPending(Record24h r, int adTotal, LocalSeconds now) {
    r.pendingStart = now;
    r.adsOnPending = adTotal;
    return r;
}
Record24h startProcessing(Record24h r, int adTotal, LocalSeconds now) {
    r.processingStart = now;
    r.adsOnProcessing = adTotal;
    return r;
}
Record24h succeed(Record24h r, LocalSeconds now) {
    r.successfulDate = now;
    return withStatus(r, Rdm24hStatus::Successful);
}
}  // namespace

Step24h acceptCashOut24h(const Record24h& r, double amount, int adTotal, LocalSeconds now) {
    Record24h next = startPending(withStatus(r, Rdm24hStatus::Pending), adTotal, now);
    next.amount = amount;
    // The first flag asks for a server stamp of the new pending start; the Amazon introduction
    // stays off.
    return {next, View24h::Pending, true, false};
}

Step24h evaluate24h(const Record24h& r, int adTotal, LocalSeconds now, int requiredPendingAds) {
    const auto status = status24hOf(r.status);
    // A stored number outside the known stages shows nothing and is kept as it is.
    if (!status) return {r, View24h::None};
    switch (*status) {
        case Rdm24hStatus::NotStarted: return {r, View24h::None};
        case Rdm24hStatus::Redeem:
        case Rdm24hStatus::Disappeared: return {r, View24h::Removed};
        case Rdm24hStatus::Pending:
            // The expired window is tested before the videos: at exactly 86400 seconds the stage
            // starts over, even if enough videos were watched by then.
            if (r.pendingStart + STAGE_24H_WINDOW <= now) return {startPending(r, adTotal, now), View24h::Pending, true, false};
            if (adsSince(r.adsOnPending, adTotal) >= requiredPendingAds)
                return {startProcessing(withStatus(r, Rdm24hStatus::Processing), adTotal, now), View24h::Processing};
            return {r, View24h::Pending};
        case Rdm24hStatus::Processing: {
            // Same rule as Pending, but a restart here asks for no server stamp.
            if (r.processingStart + STAGE_24H_WINDOW <= now) return {startProcessing(r, adTotal, now), View24h::Processing};
            if (adsSince(r.adsOnProcessing, adTotal) < PROCESSING_ADS) return {r, View24h::Processing};
            Record24h next = withStatus(r, Rdm24hStatus::Login);
            // The login stage begins with its own progress, counted from the current total.
            next.login = startLoginStage(adTotal, now);
            return {next, View24h::Login, false, true};
        }
        case Rdm24hStatus::Login: {
            // Completion is tested on the stored progress before this visit is recorded into it.
            if (loginStageDone(r.login, adTotal)) return {succeed(r, now), View24h::Successful};
            Record24h next = r;
            next.login = visitLoginStage(r.login, adTotal, now);
            return {next, View24h::Login};
        }
        case Rdm24hStatus::Successful:
            // Strictly greater, so at exactly 15 days the row is still shown; one second later it
            // disappears.
            if (now - r.successfulDate > SUCCESSFUL_SHOWN) return {withStatus(r, Rdm24hStatus::Disappeared), View24h::Removed};
            return {r, View24h::Successful};
    }
    return {r, View24h::None};
}

Step24h afterProcessingAd(const Record24h& r, int adTotal, LocalSeconds now) {
    if (r.status != static_cast<int>(Rdm24hStatus::Processing)) return {r, View24h::None};
    // Goes straight to Successful, skipping Login. With a mark of 40, a total of 60 gives the 20
    // videos needed, while evaluate24h would still wait for 80.
    if (adsSince(r.adsOnProcessing, adTotal) >= PROCESSING_BUTTON_ADS) return {succeed(r, now), View24h::Successful};
    return {r, View24h::Processing};
}

int64_t stageSecondsLeft24h(const Record24h& r, LocalSeconds now) {
    // Any status other than Processing is measured from the pending start, so the result means
    // something in those two stages only.
    if (r.status == static_cast<int>(Rdm24hStatus::Processing)) return r.processingStart + STAGE_24H_WINDOW - now;
    return r.pendingStart + STAGE_24H_WINDOW - now;
}

}  // namespace cashout
