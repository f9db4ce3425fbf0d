#include "reward_engine/RdmCallbackManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Services.h"
#include "reward_engine/CanShowResult.h"
#include "reward_engine/RdmAchievementManager.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmBase.h"
#include "reward_engine/RdmSdk.h"

using nlohmann::json;
using ojson = nlohmann::ordered_json;

void RdmCallbackManager::CollectCash(const CanShowResult& result) {
    if (!result.canShow) {
        RdmBase::Log("ignore collecting a refused result: " + result.reason);
        return;
    }
    auto& am = *rdmSdk.achievementManager;
    am.AddCash(result);
    am.Save();
}

void RdmCallbackManager::failLater(ReviewFailDelegate fail, long long code, const std::string& msg) {
    RdmBase::LogAlways("review refused: " + msg);
    rdmSdk.host.After(0, [fail = std::move(fail), code, msg] {
        if (fail) fail(code, msg);
    });
}

void RdmCallbackManager::SendReviewByItem(const std::string& email, const std::string& account, const RdmItem& item,
                                          ReviewSuccessDelegate success, ReviewFailDelegate fail) {
    if (inFlight_) return failLater(std::move(fail), CODE_LOCAL, "another redeem request is in progress");
    auto& am = *rdmSdk.achievementManager;
    double amount = am.GetCash(item.currency);
    if (!std::isfinite(item.value) || item.value <= 0 || !(amount > 0))
        return failLater(std::move(fail), CODE_LOCAL, "there is nothing to redeem");

    auto& s = platform::services();
    ojson cashInfo = ojson::object();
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
    std::string body = doc.dump(-1, ' ', false, ojson::error_handler_t::replace);

    RdmBase::Log("send review " + item.name + " of " + item.currency + " for " + platform::log::maskEmail(account));
    inFlight_ = true;
    auto request = std::make_shared<RdmItem>(item);
    RdmBase::HttpPostJson(
        rdmSdk.host, RdmApi::CASH_URL(), body, s.settings.rewardKey,
        [this, request, success, fail](const std::optional<std::string>& result) {
            inFlight_ = false;
            SendReviewSuccess(*request, result, success, fail);
        },
        [this, fail](long long code, const std::string& errorMsg) {
            inFlight_ = false;
            if (fail) fail(code, errorMsg);
        });
}

void RdmCallbackManager::SendReviewWithAllAmount(const std::string& email, const std::string& account,
                                                 const std::string& currency, ReviewSuccessDelegate success,
                                                 ReviewFailDelegate fail) {
    RdmItem item;
    item.currency = currency;
    item.name = "AllAmount";
    item.value = rdmSdk.achievementManager->GetCash(currency);
    SendReviewByItem(email, account, item, std::move(success), std::move(fail));
}

void RdmCallbackManager::SendReviewSuccess(const RdmItem& item, const std::optional<std::string>& result,
                                           const ReviewSuccessDelegate& success, const ReviewFailDelegate& fail) {
    auto badAnswer = [&](const char* why) {
        RdmBase::LogAlways(std::string("review answer unusable: ") + why);
        if (fail) fail(CODE_BAD_ANSWER, "the reward server's answer could not be read");
    };
    if (!result) return badAnswer("it does not decrypt");
    json root = json::parse(*result, nullptr, false);
    if (!root.is_object()) return badAnswer("not a JSON object");
    auto ok = root.find("isSuccess");
    if (ok == root.end() || !ok->is_boolean()) return badAnswer("no isSuccess");
    if (!ok->get<bool>()) {
        std::string msg;
        if (auto m = root.find("msg"); m != root.end() && m->is_string()) msg = RdmBase::StripMarkup(m->get<std::string>());
        RdmBase::Log("review is not pass right now. reason:" + msg);
        if (fail) fail(CODE_REFUSED, "review is not pass right now." + msg);
        return;
    }
    auto data = root.find("data");
    if (data == root.end() || !data->is_object()) return badAnswer("no data");
    auto id = data->find("reviewId");
    if (id == data->end() || !id->is_string()) return badAnswer("no reviewId");
    std::string reviewId = id->get<std::string>();
    // The ids are stored as one ","-joined text.
    if (reviewId.empty() || reviewId.find(',') != std::string::npos) return badAnswer("bad reviewId");
    auto ts = data->find("timestamp");
    if (ts == data->end() || !ts->is_number_integer()) return badAnswer("no timestamp");
    long long t = ts->is_number_unsigned() ? static_cast<long long>(std::min<uint64_t>(ts->get<uint64_t>(), INT64_MAX))
                                           : ts->get<long long>();
    if (t < INT32_MIN || t > INT32_MAX) return badAnswer("timestamp outside 32 bits");

    auto& am = *rdmSdk.achievementManager;
    am.SubCash(item.currency, item.value).SaveReviewID(reviewId).Save();
    RdmBase::Log("review accepted " + reviewId);
    if (success) success(reviewId, static_cast<int>(t));
}
