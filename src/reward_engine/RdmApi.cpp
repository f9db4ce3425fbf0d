/*
 * Static entry points through which the game reaches the reward engine, mostly by forwarding to
 * the objects held by RdmSdk::instance. Calls fall into two groups: collect questions,
 * configuration queries and redeem requests need the status RDM_OPEN, while balances and counters
 * need only an instance. When the requirement is not met, the call returns a refusal, an empty
 * value or 0, or does nothing. The server time request is also made and its answer validated here.
 */
#include "reward_engine/RdmApi.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "reward_engine/RdmBase.h"
#include "reward_engine/RdmRedeemLedger.h"
#include "reward_engine/RdmSdk.h"

namespace {

// The listener lives outside the engine instance, so it can be set before Init and is created on
// first use.
RdmApi::RedeemSettledListener& settledListener() {
    static RdmApi::RedeemSettledListener l;
    return l;
}

bool isOpen() { return RdmSdk::rdmStatus == RdmStatus::RDM_OPEN && RdmSdk::instance; }

// Null without an instance. The status is deliberately not part of this test, so cash and counters
// work even while the engine is not open.
RdmAchievementManager* achievements() {
    return RdmSdk::instance ? RdmSdk::instance->achievementManager.get() : nullptr;
}

}  // namespace

std::string RdmApi::RULE_URL() { return RdmBase::ServerUrl("/mulitConfigV2_1"); }
std::string RdmApi::CASH_URL() { return RdmBase::ServerUrl("/submitV2_1"); }
std::string RdmApi::TIME_UTL() { return RdmBase::ServerUrl("/timestamp"); }

void RdmApi::Init(const InitInfo& info, OpenRdmSuccess success, OpenRdmFail fail) {
    RdmSdk::Create().Init(info, std::move(success), std::move(fail));
}

// Adapts callbacks without arguments to the other overload, dropping the configuration and the
// error text. Either callback may be empty, which is why each wrapper tests it.
void RdmApi::Init(const InitInfo& info, std::function<void()> onSuccess, std::function<void()> onFail) {
    Init(
        info,
        OpenRdmSuccess([onSuccess = std::move(onSuccess)](const RdmConfig&) {
            if (onSuccess) onSuccess();
        }),
        OpenRdmFail([onFail = std::move(onFail)](const std::string&) {
            if (onFail) onFail();
        }));
}

RdmStatus RdmApi::GetRdmStatus() { return RdmSdk::rdmStatus; }

CanShowResult RdmApi::ShowCollectWithEvent(const std::string& currency, const std::string& name) {
    if (RdmSdk::rdmStatus != RdmStatus::RDM_OPEN || !RdmSdk::instance) return CanShowResult::Fail("rdmsdk is not init");
    auto& pm = RdmSdk::instance->rdmPopManager;
    if (!pm) return CanShowResult::Fail("rdmPopManager is null");
    // Clock and random source are gathered once per question, so a cooldown judges and records the
    // same second.
    PopContext ctx{RdmBase::Rng(), RdmBase::NowSeconds()};
    return pm->CanShow(currency, name, ctx);
}

void RdmApi::CollectCash(const CanShowResult& result) {
    if (RdmSdk::instance) RdmSdk::instance->rdmCallbackManager->CollectCash(result);
}

void RdmApi::AddCashWithType(CoinRuleType coinRuleType, const std::string& currency, double value) {
    // The manager leaves the save to its caller; saving here commits the whole balance and the
    // random part together.
    if (auto* am = achievements()) am->AddCashWithType(coinRuleType, currency, value).Save();
}

double RdmApi::GetCash(const std::string& currency) {
    auto* am = achievements();
    // A missing instance gives 0, which a caller cannot tell from an empty balance.
    return am ? am->GetCash(currency) : 0;
}

int RdmApi::GetDayActive() {
    auto* am = achievements();
    return am ? am->GetActiveDay() : 0;
}

int RdmApi::GetLevel() {
    auto* am = achievements();
    return am ? am->GetLevel() : 0;
}

int RdmApi::GetTollgate() {
    auto* am = achievements();
    return am ? am->GetTollgate() : 0;
}

int RdmApi::GetShowAdNumber() {
    auto* am = achievements();
    return am ? am->GetShowAdNumber() : 0;
}

void RdmApi::SetLevel(int level) {
    if (auto* am = achievements()) am->SetLevel(level);
}

void RdmApi::SetTollgate(int level) {
    if (auto* am = achievements()) am->SetTollgate(level);
}

void RdmApi::IncShowAdNumber() {
    if (auto* am = achievements()) am->IncShowAdNumber();
}

std::optional<std::vector<std::string>> RdmApi::GetAllCurrency() {
    // No value means the engine is not open or has no configuration, which differs from an empty
    // list.
    if (!isOpen() || !RdmSdk::instance->rdmConfig) return std::nullopt;
    return RdmSdk::instance->rdmConfig->GetAllCurrency();
}

std::vector<RdmItem>* RdmApi::GetAllItems(const std::string& currency) {
    if (!isOpen() || !RdmSdk::instance->rdmConfig) return nullptr;
    return RdmSdk::instance->rdmConfig->GetAllItems(currency);
}

RdmItem* RdmApi::GetRdmItemByIndex(const std::string& currency, int index) {
    auto* items = GetAllItems(currency);
    // With three items, indexes 0 to 2 are accepted and -1 or 3 gives null.
    if (!items || index < 0 || static_cast<size_t>(index) >= items->size()) return nullptr;
    // Points at the element in the list itself, not at a copy, so it holds only as long as that
    // list is left unchanged.
    return &(*items)[static_cast<size_t>(index)];
}

void RdmApi::GetTimestampFromNetwork(RdmTaskHost* host, GetTimestampSuccess gts, GetTimestampFail gtf) {
    // A caller with its own host needs no instance. With neither host nor instance, the request is
    // dropped and neither callback runs.
    if (!host) {
        if (!RdmSdk::instance) return;
        host = &RdmSdk::instance->host;
    }
    RdmBase::HttpGET(
        *host, TIME_UTL(),
        [gts, gtf](const std::string& text) {
            const auto seconds = ParseServerTime(text);
            // An answer that arrives but cannot be used takes the failure path, so callers handle
            // it like a network error.
            if (!seconds) {
                RdmBase::LogAlways("server time answer unusable");
                if (gtf) gtf(RdmCallbackManager::CODE_BAD_ANSWER, "the server time answer could not be read");
                return;
            }
            if (gts) gts(*seconds);
        },
        [gtf](long long code, const std::string& errorMsg) {
            if (gtf) gtf(code, errorMsg);
        });
}

std::optional<int64_t> RdmApi::ParseServerTime(std::string_view answer) {
    // Parsing without exceptions turns malformed text into a discarded value, which the object
    // test below rejects.
    const nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    const auto it = j.find("timestamp");
    // Only JSON integers count; a quoted number or one with a fraction is refused.
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    // Milliseconds truncated toward zero; an unsigned value beyond int64 is out of range anyway.
    const int64_t seconds = it->is_number_unsigned()
                                ? static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>() / 1000, INT64_MAX))
                                : it->get<int64_t>() / 1000;
    // The limits are in seconds and apply after the division: 5999 milliseconds is checked as 5.
    // The lower limit is accepted, the upper one is not.
    if (seconds < MIN_SERVER_TIME || seconds >= MAX_SERVER_TIME) return std::nullopt;
    return seconds;
}

void RdmApi::SendReviewByItem(const std::string& email, const std::string& account, const RdmItem& item,
                              ReviewSuccessDelegate success, ReviewFailDelegate fail) {
    // While the engine is not open the request ends here and neither delegate is called, so check
    // GetRdmStatus first.
    if (!isOpen()) return;
    RdmSdk::instance->rdmCallbackManager->SendReviewByItem(email, account, item, std::move(success), std::move(fail));
}

void RdmApi::SendReviewWithAllAmount(const std::string& email, const std::string& account, const std::string& currency,
                                     ReviewSuccessDelegate success, ReviewFailDelegate fail) {
    if (!isOpen()) return;
    RdmSdk::instance->rdmCallbackManager->SendReviewWithAllAmount(email, account, currency, std::move(success),
                                                                  std::move(fail));
}

std::optional<RdmPendingRedeem> RdmApi::GetPendingRedeem() {
    // A live instance answers from its callback manager; without one the ledger is read directly,
    // so a pending redeem can be seen before Init.
    if (RdmSdk::instance) return RdmSdk::instance->rdmCallbackManager->PendingRedeem();
    auto entry = RdmRedeemLedger::LoadPending();
    if (!entry) return std::nullopt;
    return entry->redeem;
}

void RdmApi::SetRedeemSettledListener(RedeemSettledListener listener) {
    // Stored before delivery is requested, so the new listener is already in place; without an
    // instance it is just kept.
    settledListener() = std::move(listener);
    // Accepted redeems that settled while nobody listened are handed over now.
    if (RdmSdk::instance) RdmSdk::instance->rdmCallbackManager->DeliverNoticesLater();
}

const RdmApi::RedeemSettledListener& RdmApi::GetRedeemSettledListener() { return settledListener(); }
