#pragma once
#include <optional>
#include <string>

// What one exchange says about a redeem request. Only a readable answer decides: the server
// accepted it (with a review id and its time) or refused it ("isSuccess" false, or a status
// by which the server says it did not act on the request). Everything else - no answer, a
// time-out, a dropped connection, a server error, a body that is empty, not Base64, sealed
// with another key, not JSON or missing members - leaves the outcome unknown: the server may
// have accepted the request, so it is neither a failure nor a success.
struct RdmRedeemAnswer {
    enum class Kind { Accepted, Refused, Unknown };
    Kind kind = Kind::Unknown;
    std::string reviewId;  // Accepted
    int timestamp = 0;     // Accepted: server time, seconds
    long long code = 0;    // Refused: RdmCallbackManager::CODE_REFUSED or the HTTP status
    std::string message;   // Refused: the failure text for the player; Unknown: why (for the log)

    // The decrypted answer of a 2xx exchange; absent when it did not decrypt.
    static RdmRedeemAnswer FromText(const std::optional<std::string>& text);
    // An exchange without a usable answer: its HTTP status (0 when none arrived) and error text.
    static RdmRedeemAnswer FromFailure(long long status, const std::string& error);
    // 4xx statuses, by which the server rejects the request without acting on it. Not among
    // them: 408 (the server gave up waiting, it may be working on it), 409 and 425 (the same
    // request id is being handled), 429 (asked to come back later).
    static bool IsRejectionStatus(long long status);
};
