/*
 * Carries a redeem from the player's request to its settlement, one at a time, and credits
 * collected results. A request is checked, recorded through the ledger and only then sent; the
 * balance is reduced when an accepting answer arrives, not before. An answer that leaves the
 * outcome open keeps the record, and the same body and id are sent again after a delay until the
 * server accepts or refuses. The member pending_ marks the unsettled redeem and inFlight_ the
 * exchange now under way, and either one blocks a new redeem. The first answer goes to the
 * caller's own callbacks, and settlements reached by a retry go to the listener.
 */
#include "reward_engine/RdmCallbackManager.h"

#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/net/Crypto.h"
#include "reward_engine/CanShowResult.h"
#include "reward_engine/RdmAchievementManager.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmBase.h"
#include "reward_engine/RdmRedeemAnswer.h"
#include "reward_engine/RdmSdk.h"

using ojson = nlohmann::ordered_json;

namespace {

// Each attempt for one redeem carries the same id in this header, so the server can recognise a
// repeat and need not pay twice.
constexpr const char* IDEMPOTENCY_HEADER = "Idempotency-Key";
constexpr size_t REQUEST_ID_BYTES = 16;

// The item's position in the configuration's list of its currency (by name and value), or -1.
int itemIndexOf(RdmSdk& sdk, const RdmItem& item) {
    // Without a configuration or a list for the currency the answer is -1. When two items share
    // name and value, the first one is reported.
    if (!sdk.rdmConfig) return -1;
    const auto* items = sdk.rdmConfig->GetAllItems(item.currency);
    if (!items) return -1;
    for (size_t i = 0; i < items->size(); ++i)
        if ((*items)[i].name == item.name && (*items)[i].value == item.value) return static_cast<int>(i);
    return -1;
}

}  // namespace

// A redeem left by an earlier run is loaded here, so it blocks new ones from the start. Nothing is
// sent yet; that waits for OnEngineCreated.
RdmCallbackManager::RdmCallbackManager(RdmSdk& sdk) : rdmSdk(sdk), pending_(RdmRedeemLedger::LoadPending()) {}

void RdmCallbackManager::CollectCash(const CanShowResult& result) {
    if (!result.canShow) {
        RdmBase::Log("ignore collecting a refused result: " + result.reason);
        return;
    }
    // The credit is saved at once, so it does not depend on a later save to outlast the process.
    auto& am = *rdmSdk.achievementManager;
    am.AddCash(result);
    am.Save();
}

std::optional<RdmPendingRedeem> RdmCallbackManager::PendingRedeem() const {
    if (!pending_) return std::nullopt;
    // Hands out a copy of the redeem's description; the stored request body stays inside.
    return pending_->redeem;
}

void RdmCallbackManager::refuseLocally(ReviewFailDelegate fail, const std::string& why, const char* message) {
    RdmBase::LogAlways("review refused before sending: " + why);
    // The outcome is set immediately, with an empty id because no request was sent, while the
    // callback follows on a later frame. The member pending_ is not touched, so a redeem already
    // waiting goes on.
    lastOutcome_ = RedeemOutcome{"local", message, ""};
    std::string msg = message;
    rdmSdk.host.After(0, [fail = std::move(fail), msg] {
        if (fail) fail(CODE_LOCAL, msg);
    });
}

void RdmCallbackManager::SendReviewByItem(const std::string& email, const std::string& account, const RdmItem& item,
                                          ReviewSuccessDelegate success, ReviewFailDelegate fail) {
    sendReview(email, account, item, false, std::move(success), std::move(fail));
}

void RdmCallbackManager::SendReviewWithAllAmount(const std::string& email, const std::string& account,
                                                 const std::string& currency, ReviewSuccessDelegate success,
                                                 ReviewFailDelegate fail) {
    RdmItem item;
    item.currency = currency;
    item.name = "AllAmount";
    // The price is the balance itself. An empty balance gives a price of 0, which sendReview
    // refuses as nothing to redeem.
    item.value = rdmSdk.achievementManager->GetCash(currency);
    sendReview(email, account, item, true, std::move(success), std::move(fail));
}

void RdmCallbackManager::sendReview(const std::string& email, const std::string& account, const RdmItem& item,
                                    bool wholeBalance, ReviewSuccessDelegate success, ReviewFailDelegate fail) {
    // Between two attempts inFlight_ is false, but pending_ still holds the redeem, so both have
    // to be tested.
    if (pending_ || inFlight_) return refuseLocally(std::move(fail), "another redeem is pending", BUSY_MESSAGE);
    auto& am = *rdmSdk.achievementManager;
    const double amount = am.GetCash(item.currency);
    // Writing !(amount > 0) also catches a balance that is NaN, which amount <= 0 would let
    // through.
    if (!RdmBase::IsValidCurrencyName(item.currency) || !std::isfinite(item.value) || item.value <= 0 || !(amount > 0))
        return refuseLocally(std::move(fail), "nothing to redeem", NOTHING_MESSAGE);
    // The tolerance lets a price pass that exceeds the balance only by the rounding of earlier
    // double sums.
    if (item.value > amount + PRICE_TOLERANCE)
        return refuseLocally(std::move(fail), "the price is above the balance", TOO_LOW_MESSAGE);

    // Everything that could stop the request from leaving is checked before it is recorded:
    // from here on, a request that may have been sent is never reported as failed.
    auto& s = platform::services();
    if (RdmApi::CASH_URL().empty() || s.settings.rewardKey.size() != 16 || !s.http || !s.encrypted)
        return refuseLocally(std::move(fail), "no usable reward server, key, http client or store", UNAVAILABLE_MESSAGE);
    auto requestId = platform::crypto::randomHex(REQUEST_ID_BYTES);
    if (!requestId) return refuseLocally(std::move(fail), "no random source for a request id", UNAVAILABLE_MESSAGE);

    ojson cashInfo = ojson::object();
    // The amount is the whole balance at this moment, and the price travels separately as
    // itemValue.
    cashInfo["amount"] = amount;
    cashInfo["paypalAccount"] = account;
    cashInfo["email"] = email;
    cashInfo["itemName"] = item.name;
    cashInfo["itemValue"] = item.value;
    cashInfo["itemCurrency"] = item.currency;
    ojson achievement = ojson::object();
    for (auto& [k, v] : am.GetAllAchievement()) achievement[k] = v;
    ojson doc = ojson::object();
    const InitInfo& info = rdmSdk.initInfo;
    doc["gameId"] = info.gameId;
    doc["packageName"] = s.adSdk ? s.adSdk->deviceInfo().packageName : info.packageName;
    doc["system"] = RdmBase::GetSystem();
    doc["deviceId"] = info.deviceId;
    doc["idfa"] = info.idfa;
    doc["cashInfo"] = std::move(cashInfo);
    doc["achievement"] = std::move(achievement);

    RdmRedeemLedger::Entry entry;
    entry.redeem.requestId = *requestId;
    entry.redeem.kind = wholeBalance ? "all" : "item";
    entry.redeem.currency = item.currency;
    entry.redeem.itemName = item.name;
    entry.redeem.itemValue = item.value;
    entry.redeem.itemIndex = wholeBalance ? -1 : itemIndexOf(rdmSdk, item);
    entry.redeem.amount = amount;
    entry.redeem.time = RdmBase::NowSeconds();
    // The body is stored as text, so a retry asks with the same content even if balance or
    // achievements have changed since. Invalid UTF-8 in an account or email is replaced, because
    // dump would otherwise throw.
    entry.body = doc.dump(-1, ' ', false, ojson::error_handler_t::replace);
    // Recording comes before sending: if the process ends after the request has left, the next run
    // still knows the id to ask about. If the record fails, nothing is sent.
    if (!RdmRedeemLedger::SavePending(entry))
        return refuseLocally(std::move(fail), "the redeem could not be recorded", UNAVAILABLE_MESSAGE);
    pending_ = std::move(entry);

    RdmBase::Log("send review " + item.name + " of " + item.currency + " for " + platform::log::maskEmail(account));
    send(true, std::move(success), std::move(fail));
}

void RdmCallbackManager::send(bool first, ReviewSuccessDelegate success, ReviewFailDelegate fail) {
    // The id is copied for the completions, because pending_ may be reset or hold another redeem
    // by the time they run.
    const std::string id = pending_->redeem.requestId;
    inFlight_ = true;
    RdmBase::HttpPostJson(
        rdmSdk.host, RdmApi::CASH_URL(), pending_->body, platform::services().settings.rewardKey,
        [this, id, first, success, fail](const std::optional<std::string>& result) {
            // The flag is cleared before the answer is handled, since a callback run from there
            // may start the next redeem.
            inFlight_ = false;
            onAnswer(id, RdmRedeemAnswer::FromText(result), first, success, fail);
        },
        [this, id, first, success, fail](long long code, const std::string& errorMsg) {
            inFlight_ = false;
            onAnswer(id, RdmRedeemAnswer::FromFailure(code, errorMsg), first, success, fail);
        },
        {{IDEMPOTENCY_HEADER, id}});
}

void RdmCallbackManager::onAnswer(const std::string& requestId, const RdmRedeemAnswer& answer, bool first,
                                  const ReviewSuccessDelegate& success, const ReviewFailDelegate& fail) {
    // An answer whose redeem is already settled or replaced is ignored, so it cannot touch a newer
    // one.
    if (!pending_ || pending_->redeem.requestId != requestId) return;
    // A copy is needed because pending_ is reset before the listener gets the redeem.
    const RdmPendingRedeem redeem = pending_->redeem;
    switch (answer.kind) {
        case RdmRedeemAnswer::Kind::Accepted: {
            auto& am = *rdmSdk.achievementManager;
            // Balance, review id and mark in one commit of the plain store; a mark already set
            // means this answer was applied before the process last ended.
            if (!RdmRedeemLedger::IsDeducted(requestId)) {
                // The recorded price is deducted, not the present balance. If 20 was redeemed in
                // full and 3 more were earned while waiting, SubCash is given 20, not 23.
                am.SubCash(redeem.currency, redeem.itemValue).SaveReviewID(answer.reviewId);
                RdmRedeemLedger::MarkDeducted(requestId);
                am.Save();
            }
            // The deduction is saved before the record is settled. If the process ends between the
            // two, the next run asks again with the same id, finds the mark and does not deduct
            // twice.
            RdmRedeemLedger::SettleAccepted(redeem, answer.reviewId, answer.timestamp);
            pending_.reset();
            lastOutcome_ = RedeemOutcome{"accepted", answer.reviewId, requestId};
            RdmBase::Log("review accepted " + answer.reviewId);
            if (first) {
                if (success) success(answer.reviewId, answer.timestamp);
                // The notice is dropped only after the callback has returned, so an end of the
                // process inside the callback leaves it for a later delivery.
                RdmRedeemLedger::DropNotice(requestId);
            } else {
                deliverNotices();
            }
            return;
        }
        case RdmRedeemAnswer::Kind::Refused: {
            // Nothing was deducted when sending, so a refusal only clears the record. That happens
            // before the callback, which may therefore start a new redeem at once.
            RdmRedeemLedger::ClearPending();
            pending_.reset();
            lastOutcome_ = RedeemOutcome{"refused", answer.message, requestId};
            RdmBase::Log(answer.message);
            if (first) {
                if (fail) fail(answer.code, answer.message);
            } else if (auto listener = RdmApi::GetRedeemSettledListener()) {
                // The listener is called through a copy, so it may replace itself meanwhile.
                // Without a listener, a refusal that arrives on a retry is only logged and kept as
                // the last outcome.
                listener(redeem, false, answer.message, 0);
            }
            return;
        }
        case RdmRedeemAnswer::Kind::Unknown:
            RdmBase::LogAlways("redeem outcome unknown (" + answer.message + "); it stays pending and is asked again");
            lastOutcome_ = RedeemOutcome{"pending", PENDING_MESSAGE, requestId};
            // pending_ stays set here, so new redeems are refused until a retry brings a clear
            // answer. Only the first attempt reports the waiting state to its caller.
            scheduleRetry(RETRY_SECONDS);
            if (first && fail) fail(CODE_PENDING, PENDING_MESSAGE);
            return;
    }
}

void RdmCallbackManager::scheduleRetry(float seconds) {
    // At most one retry waits at a time; a further call is dropped even if its delay is shorter.
    if (retryScheduled_) return;
    // The flag takes the host's answer, so a step the host did not accept leaves it false and a
    // later call can try again.
    retryScheduled_ = rdmSdk.host.After(seconds, [this] {
        retryScheduled_ = false;
        retryPending();
    });
}

void RdmCallbackManager::retryPending() {
    // Nothing pending: nothing to ask, and no further step is scheduled.
    if (!pending_ || inFlight_) return;
    RdmBase::Log("ask again for the pending redeem's answer");
    // A retry has no caller waiting, hence the empty callbacks; onAnswer turns to the listener
    // instead.
    send(false, nullptr, nullptr);
}

void RdmCallbackManager::OnEngineCreated() {
    // A delay of 0 moves the first question for an old redeem to a later frame, outside the
    // engine's creation.
    if (pending_) scheduleRetry(0);
    DeliverNoticesLater();
}

void RdmCallbackManager::DeliverNoticesLater() {
    // Without a listener no step is scheduled, and the stored notices stay where they are.
    if (!RdmApi::GetRedeemSettledListener()) return;
    rdmSdk.host.After(0, [this] { deliverNotices(); });
}

void RdmCallbackManager::deliverNotices() {
    for (const auto& n : RdmRedeemLedger::LoadNotices()) {
        auto listener = RdmApi::GetRedeemSettledListener();  // a listener may replace itself
        // If a listener removes itself during the loop, the remaining notices stay stored.
        if (!listener) return;
        listener(n.redeem, true, n.reviewId, n.timestamp);
        // Dropping after the call means a notice can be delivered twice but is not lost if the
        // process ends while the listener runs.
        RdmRedeemLedger::DropNotice(n.redeem.requestId);
    }
}
