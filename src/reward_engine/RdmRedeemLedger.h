#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "reward_engine/RdmPendingRedeem.h"

// The stored side of exactly-once redeems.
//
// - The pending record (encrypted store, PENDING_KEY): the redeem and the exact request body,
//   saved before the request leaves and kept until an answer for its request id settles it.
// - The deduction mark (plain store, DEDUCTED_KEY): the request id whose deduction has been
//   applied. It is written and saved in the same commit as the balance and the review id, so
//   an accepted request is deducted once even when the process dies between the two stores'
//   saves and the answer is asked for again.
// - Notices (encrypted store, NOTICE_KEY): accepted redeems whose outcome the game has not
//   taken yet (no settle listener was set when the answer came, or the process died while it
//   ran). They are handed to the listener as soon as one is set, so a settled cash-out is never
//   lost; after a crash one may be handed over twice (the request id tells a repeat).
class RdmRedeemLedger {
public:
    static constexpr const char* PENDING_KEY = "rdm_pending_redeem";
    static constexpr const char* NOTICE_KEY = "rdm_settled_redeems";
    static constexpr const char* DEDUCTED_KEY = "rdm_deducted_redeem";

    struct Entry {
        RdmPendingRedeem redeem;
        std::string body;  // the request document, sent again as it is
    };
    struct Notice {
        RdmPendingRedeem redeem;
        std::string reviewId;
        int timestamp = 0;
    };

    // Nothing when there is no encrypted store, no record, or one that does not read back.
    static std::optional<Entry> LoadPending();
    // Written and saved; false (and nothing left behind) when the store is missing or the save fails.
    static bool SavePending(const Entry& entry);
    static void ClearPending();

    static bool IsDeducted(const std::string& requestId);
    // Sets the mark; the caller saves it with the deduction.
    static void MarkDeducted(const std::string& requestId);

    // The pending record becomes a notice, in one save of the encrypted store.
    static void SettleAccepted(const RdmPendingRedeem& redeem, const std::string& reviewId, int timestamp);
    static std::vector<Notice> LoadNotices();
    static void DropNotice(const std::string& requestId);

    // The redeem's fields as stored (the driver's snapshot shows the same).
    static nlohmann::ordered_json ToJson(const RdmPendingRedeem& redeem);
};
