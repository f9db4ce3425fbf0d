/*
 * Obtains the configuration for one start and reports it through finish_. LoadConfig posts the
 * request; a usable answer is stored and handed over, while anything else goes to LoadFromFile
 * and, if that fails too, to LoadFailAndTryAgain, which schedules another LoadConfig or gives up.
 * Each callback captures this, so the manager must still exist when host_ runs one.
 */
#include "reward_engine/RdmConfigManager.h"

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmBase.h"
#include "reward_engine/RdmTaskHost.h"

std::string RdmConfigManager::RequestJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["gameId"] = initInfo_.gameId;
    j["system"] = initInfo_.system;
    j["packageName"] = initInfo_.packageName;
    j["deviceId"] = initInfo_.deviceId;
    j["idfa"] = initInfo_.idfa;
    j["channel"] = initInfo_.channel;
    j["appVersion"] = initInfo_.appVersion;
    // The replace handler swaps invalid UTF-8 in a field for the replacement character; the
    // default handler would throw from dump.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void RdmConfigManager::LoadConfig() {
    std::string url = RdmApi::RULE_URL();
    // The body holds device ids: only the address is logged.
    RdmBase::Log("read to send " + url);
    RdmBase::HttpPostJson(
        host_, url, RequestJson(), platform::services().settings.rewardKey,
        [this](const std::optional<std::string>& result) { LoadHttpSuccess(result); },
        [this](long long code, const std::string& errorMsg) { LoadHttpFail(code, errorMsg); });
}

void RdmConfigManager::LoadHttpSuccess(const std::optional<std::string>& result) {
    auto config = result ? RdmConfig::Parse(*result) : std::nullopt;
    if (!config) {
        RdmBase::Log("the server's answer is not a usable configuration");
        return LoadFromFile();
    }
    RdmBase::Log(std::string("save config to file ") + fileName);
    // Saved only after parsing succeeded, so an unusable answer leaves the previous copy intact.
    // The raw text is stored, and LoadFromFile puts it through the same Parse.
    RdmBase::SaveFile(fileName, *result);
    if (finish_) finish_(std::move(config));
}

void RdmConfigManager::LoadHttpFail(long long code, const std::string& errorMsg) {
    RdmBase::Log("load http config error" + std::to_string(code) + " " + errorMsg);
    LoadFromFile();
}

// A stored copy that parses ends the load at once, with no further request even if attempts
// remain.
void RdmConfigManager::LoadFromFile() {
    RdmBase::Log(std::string("load config from file ") + fileName);
    auto text = RdmBase::LoadFile(fileName);
    if (!text) {
        RdmBase::Log("load from file error");
        return LoadFailAndTryAgain();
    }
    auto config = RdmConfig::Parse(*text);
    if (!config) {
        RdmBase::Log("parse file error");
        return LoadFailAndTryAgain();
    }
    RdmBase::Log("load from file success");
    if (finish_) finish_(std::move(config));
}

void RdmConfigManager::LoadFailAndTryAgain() {
    // Counts the attempt that just failed. From 3, the first failure leaves 2 and the second
    // leaves 1, each followed by a 10-second wait; the third leaves 0 and finishes with nullopt.
    // That makes three requests and two waits.
    tryTimes -= 1;
    RdmBase::Log("wait " + std::to_string(waitSeconds) + " seconds and try again. try times " + std::to_string(tryTimes));
    if (tryTimes >= 1) {
        host_.After(static_cast<float>(waitSeconds), [this] { LoadConfig(); });
        return;
    }
    RdmBase::Log("load config fail with try all times");
    if (finish_) finish_(std::nullopt);
}
