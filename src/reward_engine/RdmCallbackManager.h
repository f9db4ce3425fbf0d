#pragma once
#include <functional>
#include <optional>
#include <string>

#include "reward_engine/RdmItem.h"
#include "reward_engine/RdmPendingRedeem.h"
#include "reward_engine/RdmRedeemLedger.h"

class RdmSdk;
struct CanShowResult;
struct RdmRedeemAnswer;

// Collect and redeem ("review") operations of the engine object.
//
// A redeem is paid exactly once. Before a request leaves, its record - a random request id,
// the redeem and the exact body - is saved in the encrypted store; the id travels as the
// Idempotency-Key header and the server answers a repeated id with its first answer. Only a
// readable answer settles the record: accepted deducts the item's value once and records the
// review id; refused clears it and leaves the balance. Any other ending (see RdmRedeemAnswer)
// keeps it pending: the caller hears CODE_PENDING, no other redeem can start, and the same
// request is sent again at the next start and every RETRY_SECONDS while the run goes on,
// until an answer settles it and the settle listener (RdmApi) hears of it.
class RdmCallbackManager {
public:
    using ReviewSuccessDelegate = std::function<void(const std::string& reviewId, int timestamp)>;
    using ReviewFailDelegate = std::function<void(long long code, const std::string& errorMsg)>;

    // Failure codes besides HTTP statuses (0 = no answer): the server refused, the request
    // was refused before sending, the answer was unreadable.
    static constexpr long long CODE_REFUSED = -1;
    static constexpr long long CODE_LOCAL = -2;
    static constexpr long long CODE_BAD_ANSWER = -3;
    // The request may have reached the server but no readable answer came back: the outcome is
    // unknown, the request stays pending and is asked again later with the same id. Never a
    // failure and never a success; callers show PENDING_MESSAGE.
    static constexpr long long CODE_PENDING = -4;
    static constexpr const char* PENDING_MESSAGE = "Your cash-out is being confirmed";

    // Player-facing texts of the local refusals (CODE_LOCAL); nothing is sent for them.
    static constexpr const char* BUSY_MESSAGE = "Your previous cash-out is still being confirmed";
    static constexpr const char* NOTHING_MESSAGE = "You have no cash to redeem";
    static constexpr const char* TOO_LOW_MESSAGE = "Your balance is too low for this cash-out";
    static constexpr const char* UNAVAILABLE_MESSAGE = "Cash-out is not available right now, please try again later";

    static constexpr float RETRY_SECONDS = 30;
    // A price may exceed the balance by this much (binary fractions of cent sums).
    static constexpr double PRICE_TOLERANCE = 1e-9;

    // The last outcome of a redeem: "accepted", "refused", "pending" or "local" (refused before
    // sending), with the text the player was given and the request id ("" for "local").
    struct RedeemOutcome {
        std::string result, message, requestId;
    };

    // Reads the stored pending record.
    explicit RdmCallbackManager(RdmSdk& sdk);
    RdmSdk& rdmSdk;

    // Credits an accepted result and saves; a refusal is ignored.
    void CollectCash(const CanShowResult& result);
    // Exactly one callback runs, never inside this call. Refused locally (CODE_LOCAL, nothing
    // sent) while another redeem is pending or in flight, when the balance is 0 or less, when
    // the price is not above 0 or above the balance, and when the request cannot be recorded or
    // sent. Unknown outcome: fail(CODE_PENDING, PENDING_MESSAGE).
    void SendReviewByItem(const std::string& email, const std::string& account, const RdmItem& item,
                          ReviewSuccessDelegate success, ReviewFailDelegate fail);
    // Redeems the whole balance of the currency as the item "AllAmount".
    void SendReviewWithAllAmount(const std::string& email, const std::string& account, const std::string& currency,
                                 ReviewSuccessDelegate success, ReviewFailDelegate fail);
    bool ReviewInFlight() const { return inFlight_; }

    std::optional<RdmPendingRedeem> PendingRedeem() const;
    const std::optional<RedeemOutcome>& LastOutcome() const { return lastOutcome_; }
    // The engine object's start: asks for a stored pending redeem's answer on the next frame.
    void OnEngineCreated();
    // Hands stored notices of accepted redeems to the settle listener on a later frame.
    void DeliverNoticesLater();

private:
    void sendReview(const std::string& email, const std::string& account, const RdmItem& item, bool wholeBalance,
                    ReviewSuccessDelegate success, ReviewFailDelegate fail);
    // Sends the pending record's request; first: the player's own request (its callbacks
    // answer), otherwise a retry (the settle listener hears of a settlement).
    void send(bool first, ReviewSuccessDelegate success, ReviewFailDelegate fail);
    void onAnswer(const std::string& requestId, const RdmRedeemAnswer& answer, bool first,
                  const ReviewSuccessDelegate& success, const ReviewFailDelegate& fail);
    void retryPending();
    void scheduleRetry(float seconds);
    void deliverNotices();
    void refuseLocally(ReviewFailDelegate fail, const std::string& why, const char* message);

    std::optional<RdmRedeemLedger::Entry> pending_;
    std::optional<RedeemOutcome> lastOutcome_;
    bool inFlight_ = false;
    bool retryScheduled_ = false;
};
