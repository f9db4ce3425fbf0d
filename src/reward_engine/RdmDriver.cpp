/*
 * Connects the reward engine to app::Driver under the name "rdm": a command that credits cash,
 * counts ads and sends a redeem, a condition on the engine's state, and a snapshot member showing
 * balances and redeem progress. The command checks its whole input before it changes anything,
 * then applies the credits, then the redeem. A redeem's answer only says whether a request was
 * recorded; the outcome arrives later through callbacks, which pass it to the settle listener, and
 * can be read from the snapshot.
 */
#include "reward_engine/RdmDriver.h"

#include <cmath>
#include <memory>
#include <optional>

#include "app/Currency.h"
#include "app/Driver.h"
#include "app/RdmHelper.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmCallbackManager.h"
#include "reward_engine/RdmRedeemLedger.h"
#include "reward_engine/RdmSdk.h"

using app::Driver;
using Json = Driver::Json;

namespace {

bool isCashCurrency(const std::string& c) {
    return c == Vantor::enumName(Vantor::Currency::PayPal) || c == Vantor::enumName(Vantor::Currency::Amazon);
}

// The redeem member, checked: {"currency":C,"item":N|"all","account":A}. Empty when valid.
std::string checkRedeem(const Json& r) {
    // Each contains test must come before the matching [] access, because reading an absent key of
    // a const JSON object is undefined.
    if (!r.is_object() || !r.contains("currency") || !r["currency"].is_string() || !r.contains("item") ||
        !r.contains("account") || !r["account"].is_string())
        return "\"redeem\" must be {\"currency\":\"PayPal\"|\"Amazon\",\"item\":index|\"all\",\"account\":text}";
    if (!isCashCurrency(r["currency"].get<std::string>())) return "currency must be \"PayPal\" or \"Amazon\"";
    const Json& item = r["item"];
    // A number written as 1.0 is a float in JSON terms and is turned down. The index range is left
    // to redeem, which has to look the item up anyway.
    if (!(item.is_number_integer() || (item.is_string() && item.get<std::string>() == "all")))
        return "\"item\" must be an item index or \"all\"";
    const std::string account = r["account"].get<std::string>();
    // The length is counted in bytes, so text with multi-byte characters reaches the limit with
    // fewer than 254 of them.
    if (account.empty() || account.size() > 254) return "\"account\" must be 1 to 254 characters";
    return "";
}

// Sends the redeem; its outcome shows in the snapshot's lastRedeem (and pending) later. The
// first answer reaches the settle listener as a later one would, so that what the cash-out
// screens do on an outcome (an item's delivery, the 24-hour stage) happens here too.
Json redeem(const Json& r) {
    if (RdmApi::GetRdmStatus() != RdmStatus::RDM_OPEN) return Driver::fail("the reward engine is not open");
    const std::string currency = r["currency"].get<std::string>(), account = r["account"].get<std::string>();
    // Kept for comparison after the call: a record that was already pending must not be taken for
    // the one this command creates.
    const auto before = RdmApi::GetPendingRedeem();
    // The callbacks are built before the record exists, so they share this holder and read it when
    // they run. This relies on the engine not running a callback inside the send call; otherwise
    // the holder would still be empty and the listener would not be told.
    auto sentRecord = std::make_shared<std::optional<RdmPendingRedeem>>();  // filled once sent
    auto success = [sentRecord](const std::string& reviewId, int timestamp) {
        if (auto listener = RdmApi::GetRedeemSettledListener(); listener && *sentRecord)
            listener(**sentRecord, true, reviewId, timestamp);
    };
    auto fail = [sentRecord](long long code, const std::string& errorMsg) {
        // An unknown outcome settles later through the listener; a local refusal sent nothing.
        if (code == RdmCallbackManager::CODE_PENDING || code == RdmCallbackManager::CODE_LOCAL) return;
        // For a failure the listener's third argument carries the error text in place of a review
        // id, and the timestamp is 0.
        if (auto listener = RdmApi::GetRedeemSettledListener(); listener && *sentRecord)
            listener(**sentRecord, false, errorMsg, 0);
    };
    if (r["item"].is_string()) {
        // The one account text serves as both the email and the account argument.
        RdmApi::SendReviewWithAllAmount(account, account, currency, success, fail);
    } else {
        const long long index = r["item"].get<long long>();
        // The range test comes before the cast to int, since a larger number could be narrowed to
        // a different, existing index.
        RdmItem* item = index < 0 || index > 1000000 ? nullptr : RdmApi::GetRdmItemByIndex(currency, static_cast<int>(index));
        if (!item) return Driver::fail("no item " + std::to_string(index) + " of " + currency);
        RdmApi::SendReviewByItem(account, account, *item, success, fail);
    }
    Json answer = Driver::ok();
    const auto after = RdmApi::GetPendingRedeem();
    // A new request shows as a pending record with a new id. Nothing before and id X after means
    // sent; X before and X after means the engine refused because X is still open, and the command
    // answers ok with "sent" false.
    const bool sent = after && (!before || before->requestId != after->requestId);
    if (sent) *sentRecord = after;
    answer["sent"] = sent;
    if (sent) answer["requestId"] = after->requestId;
    return answer;
}

// {"cmd":"rdm","add_cash":{"currency":"PayPal","amount":A}}, {"cmd":"rdm","add_ads":N} and
// {"cmd":"rdm","redeem":{...}}: through the engine's own calls. Any may come together; the
// credits are made before the redeem.
Json rdmCommand(const Json& cmd) {
    const bool hasCash = cmd.contains("add_cash"), hasAds = cmd.contains("add_ads"), hasRedeem = cmd.contains("redeem");
    if (!hasCash && !hasAds && !hasRedeem) return Driver::fail("\"add_cash\", \"add_ads\" or \"redeem\" is required");
    // The values are collected and checked here and applied further down, so a bad part later in
    // the command leaves no earlier credit behind.
    std::string currency;
    double amount = 0;
    long long ads = 0;
    if (hasCash) {
        const Json& c = cmd["add_cash"];
        if (!c.is_object() || !c.contains("currency") || !c["currency"].is_string() || !c.contains("amount") ||
            !c["amount"].is_number())
            return Driver::fail("\"add_cash\" must be {\"currency\":\"PayPal\"|\"Amazon\",\"amount\":number}");
        currency = c["currency"].get<std::string>();
        if (!isCashCurrency(currency)) return Driver::fail("currency must be \"PayPal\" or \"Amazon\"");
        amount = c["amount"].get<double>();
        // The finite test is needed on its own: NaN compares false with both limits and would
        // otherwise pass.
        if (!std::isfinite(amount) || amount <= 0 || amount > 1e9) return Driver::fail("amount must be above 0");
    }
    if (hasAds) {
        if (!cmd["add_ads"].is_number_integer()) return Driver::fail("\"add_ads\" must be an integer");
        ads = cmd["add_ads"].get<long long>();
        // Zero is valid and counts nothing. The upper limit also bounds the loop below, which
        // makes one engine call per ad.
        if (ads < 0 || ads > 100000) return Driver::fail("\"add_ads\" must be 0 to 100000");
    }
    if (hasRedeem) {
        if (std::string why = checkRedeem(cmd["redeem"]); !why.empty()) return Driver::fail(why);
    }
    // Must precede the credits, which go to the running engine.
    if (!RdmSdk::instance) return Driver::fail("the reward engine has not started");
    if (hasCash) RdmApi::AddCashWithType(CoinRuleType::Fixed, currency, amount);
    for (long long i = 0; i < ads; ++i) RdmApi::IncShowAdNumber();
    // Credits come first so that the redeem can spend them. They stay in place if the redeem then
    // fails, for example because the engine is not open.
    if (hasRedeem) return redeem(cmd["redeem"]);
    return Driver::ok();
}

}  // namespace

// Three registrations share the name "rdm". The condition and the member read the engine anew on
// each call, so they can be registered before RdmSdk::instance is set.
void registerRewardEngineDriver() {
    Driver::addCommand("rdm", rdmCommand);
    Driver::addCondition("rdm", [](const std::string& what) {
        const RdmStatus s = RdmApi::GetRdmStatus();
        if (what == "open") return s == RdmStatus::RDM_OPEN;
        // True once the status is either open or closed, so a wait on it also ends when the engine
        // did not open. An unknown condition text falls through to false.
        if (what == "final") return s == RdmStatus::RDM_OPEN || s == RdmStatus::RDM_CLOSE;
        if (what == "settled") {
            auto* sdk = RdmSdk::instance;
            // Both tests matter: between retries nothing is in flight, yet the record is still
            // pending. Without an engine object the answer is false, not settled.
            return sdk && !sdk->rdmCallbackManager->ReviewInFlight() && !RdmApi::GetPendingRedeem();
        }
        return false;
    });
    Driver::addMember("rdm", [] {
        const std::string pp(Vantor::enumName(Vantor::Currency::PayPal)), am(Vantor::enumName(Vantor::Currency::Amazon));
        Json cash = Json::object();
        cash[pp] = RdmApi::GetCash(pp);
        cash[am] = RdmApi::GetCash(am);
        Json j = Json::object();
        j["status"] = rdmStatusName(RdmApi::GetRdmStatus());
        j["enabled"] = RdmHelper::isRdmEnabled;
        j["cash"] = std::move(cash);
        j["showAdNumber"] = RdmApi::GetShowAdNumber();
        auto pending = RdmApi::GetPendingRedeem();
        // JSON null marks the absence of a pending redeem, so the key is present either way.
        j["pending"] = pending ? RdmRedeemLedger::ToJson(*pending) : Json(nullptr);
        // Stays null while there is no engine object or no redeem outcome yet.
        Json last = nullptr;
        if (RdmSdk::instance)
            if (const auto& o = RdmSdk::instance->rdmCallbackManager->LastOutcome()) {
                last = Json::object();
                last["result"] = o->result;
                last["msg"] = o->message;
                last["requestId"] = o->requestId;
            }
        j["lastRedeem"] = std::move(last);
        return j;
    });
}
