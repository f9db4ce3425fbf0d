#pragma once
#include <functional>
#include <optional>
#include <string>

#include "reward_engine/RdmItem.h"

class RdmSdk;
struct CanShowResult;

// Collect and redeem ("review") operations of the engine object. One redeem request is in
// flight at a time; each request carries its own item and callbacks to its answer.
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

    explicit RdmCallbackManager(RdmSdk& sdk) : rdmSdk(sdk) {}
    RdmSdk& rdmSdk;

    // Credits an accepted result and saves; a refusal is ignored.
    void CollectCash(const CanShowResult& result);
    // Refused on a later frame (CODE_LOCAL) while another request is in flight, or when the
    // item's price or the currency's balance is not above 0.
    void SendReviewByItem(const std::string& email, const std::string& account, const RdmItem& item,
                          ReviewSuccessDelegate success, ReviewFailDelegate fail);
    // Redeems the whole balance of the currency as the item "AllAmount".
    void SendReviewWithAllAmount(const std::string& email, const std::string& account, const std::string& currency,
                                 ReviewSuccessDelegate success, ReviewFailDelegate fail);
    bool ReviewInFlight() const { return inFlight_; }

private:
    void SendReviewSuccess(const RdmItem& item, const std::optional<std::string>& result,
                           const ReviewSuccessDelegate& success, const ReviewFailDelegate& fail);
    void failLater(ReviewFailDelegate fail, long long code, const std::string& msg);
    bool inFlight_ = false;
};
