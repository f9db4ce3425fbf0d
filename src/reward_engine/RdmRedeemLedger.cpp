/*
 * Keeps the state of a redeem across restarts, as JSON texts in the encrypted store and one
 * request id in the plain store. SavePending records the request, LoadPending brings it back, and
 * SettleAccepted turns it into a notice that stays until DropNotice removes it. The deduction mark
 * is separate: MarkDeducted sets it, replacing the previous id, and IsDeducted compares a request
 * id with it.
 */
#include "reward_engine/RdmRedeemLedger.h"

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "reward_engine/RdmBase.h"

namespace {

using Json = nlohmann::ordered_json;

platform::PrefStore* encrypted() { return platform::services().encrypted; }

// Types are checked before anything is read, because get throws on a wrong type. A single missing
// or mistyped field rejects the whole record.
std::optional<RdmPendingRedeem> redeemFrom(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    auto text = [&](const char* k) { return j.contains(k) && j[k].is_string(); };
    auto number = [&](const char* k) { return j.contains(k) && j[k].is_number(); };
    auto integer = [&](const char* k) { return j.contains(k) && j[k].is_number_integer(); };
    if (!text("requestId") || !text("kind") || !text("currency") || !text("itemName") || !number("itemValue") ||
        !integer("itemIndex") || !number("amount") || !integer("time"))
        return std::nullopt;
    RdmPendingRedeem r;
    r.requestId = j["requestId"].get<std::string>();
    r.kind = j["kind"].get<std::string>();
    r.currency = j["currency"].get<std::string>();
    r.itemName = j["itemName"].get<std::string>();
    r.itemValue = j["itemValue"].get<double>();
    r.itemIndex = j["itemIndex"].get<int>();
    r.amount = j["amount"].get<double>();
    r.time = j["time"].get<long long>();
    if (r.requestId.empty() || !RdmBase::IsValidCurrencyName(r.currency)) return std::nullopt;
    return r;
}

// Invalid UTF-8 is replaced instead of making dump throw, so a badly encoded text cannot stop a
// record from being written.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json noticesJson() {
    auto* s = encrypted();
    if (!s || !s->hasKey(RdmRedeemLedger::NOTICE_KEY)) return Json::array();
    Json j = Json::parse(s->getString(RdmRedeemLedger::NOTICE_KEY), nullptr, false);
    return j.is_array() ? j : Json::array();
}

// Callers must have checked that the store exists, as it is used here without a test. An empty
// list removes the key, which noticesJson reads back as an empty array.
void storeNotices(const Json& list) {
    auto* s = encrypted();
    if (list.empty())
        s->deleteKey(RdmRedeemLedger::NOTICE_KEY);
    else
        s->setString(RdmRedeemLedger::NOTICE_KEY, dump(list));
}

}  // namespace

std::optional<RdmRedeemLedger::Entry> RdmRedeemLedger::LoadPending() {
    auto* s = encrypted();
    if (!s || !s->hasKey(PENDING_KEY)) return std::nullopt;
    Json j = Json::parse(s->getString(PENDING_KEY), nullptr, false);
    auto redeem = redeemFrom(j);
    if (!redeem || !j.contains("body") || !j["body"].is_string()) {
        RdmBase::LogAlways("the stored pending redeem does not read back and is ignored");
        return std::nullopt;
    }
    return Entry{std::move(*redeem), j["body"].get<std::string>()};
}

bool RdmRedeemLedger::SavePending(const Entry& entry) {
    auto* s = encrypted();
    if (!s) return false;
    Json j = RdmRedeemLedger::ToJson(entry.redeem);
    j["body"] = entry.body;
    s->setString(PENDING_KEY, dump(j));
    // After a failed save the key is removed again, so a request reported as not recorded cannot
    // turn up in LoadPending.
    if (s->save()) return true;
    s->deleteKey(PENDING_KEY);
    return false;
}

void RdmRedeemLedger::ClearPending() {
    if (auto* s = encrypted()) {
        s->deleteKey(PENDING_KEY);
        s->save();
    }
}

bool RdmRedeemLedger::IsDeducted(const std::string& requestId) {
    auto* p = platform::services().plain;
    return p && !requestId.empty() && p->getString(DEDUCTED_KEY) == requestId;
}

void RdmRedeemLedger::MarkDeducted(const std::string& requestId) {
    if (auto* p = platform::services().plain) p->setString(DEDUCTED_KEY, requestId);
}

void RdmRedeemLedger::SettleAccepted(const RdmPendingRedeem& redeem, const std::string& reviewId, int timestamp) {
    auto* s = encrypted();
    if (!s) return;
    Json list = noticesJson();
    Json n = RdmRedeemLedger::ToJson(redeem);
    n["reviewId"] = reviewId;
    n["timestamp"] = timestamp;
    list.push_back(std::move(n));
    // Both changes come before the one save. With a save between them, a crash could leave the
    // redeem both pending and settled.
    storeNotices(list);
    s->deleteKey(PENDING_KEY);
    s->save();
}

std::vector<RdmRedeemLedger::Notice> RdmRedeemLedger::LoadNotices() {
    std::vector<Notice> out;
    for (const auto& j : noticesJson()) {
        auto redeem = redeemFrom(j);
        // An entry that does not read back is skipped here but stays in the store.
        if (!redeem || !j.contains("reviewId") || !j["reviewId"].is_string() || !j.contains("timestamp") ||
            !j["timestamp"].is_number_integer())
            continue;
        out.push_back({std::move(*redeem), j["reviewId"].get<std::string>(), j["timestamp"].get<int>()});
    }
    return out;
}

void RdmRedeemLedger::DropNotice(const std::string& requestId) {
    auto* s = encrypted();
    if (!s) return;
    Json list = noticesJson(), kept = Json::array();
    for (auto& j : list)
        if (!(j.is_object() && j.contains("requestId") && j["requestId"] == requestId)) kept.push_back(std::move(j));
    // The loop moved elements out of list without shrinking it, so equal sizes mean that no id
    // matched and nothing needs writing.
    if (kept.size() == list.size()) return;
    storeNotices(kept);
    s->save();
}

// The names must match those redeemFrom reads, or stored records stop loading. Callers add their
// own members: body for the pending record, reviewId and timestamp for a notice.
Json RdmRedeemLedger::ToJson(const RdmPendingRedeem& r) {
    Json j = Json::object();
    j["requestId"] = r.requestId;
    j["kind"] = r.kind;
    j["currency"] = r.currency;
    j["itemName"] = r.itemName;
    j["itemValue"] = r.itemValue;
    j["itemIndex"] = r.itemIndex;
    j["amount"] = r.amount;
    j["time"] = r.time;
    return j;
}
