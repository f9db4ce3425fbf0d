#pragma once
#include <functional>
#include <optional>
#include <string>

#include "reward_engine/InitInfo.h"
#include "reward_engine/RdmConfig.h"

class RdmTaskHost;

// One start's configuration load: asks the reward server; a valid answer replaces the stored
// copy; on failure the stored copy is used when it parses, otherwise the request is retried
// after waitSeconds, tryTimes attempts in all, and then the start fails (nothing).
class RdmConfigManager {
public:
    using LoadConfigFinish = std::function<void(std::optional<RdmConfig> config)>;
    static constexpr const char* fileName = "rdm_config.dat";

    RdmConfigManager(RdmTaskHost& host, InitInfo info, LoadConfigFinish finish)
        : host_(host), initInfo_(std::move(info)), finish_(std::move(finish)) {}

    int tryTimes = 3;
    int waitSeconds = 10;

    void Init() { LoadConfig(); }
    // The request document, members in wire order.
    std::string RequestJson() const;

private:
    void LoadConfig();
    void LoadHttpSuccess(const std::optional<std::string>& result);
    void LoadHttpFail(long long code, const std::string& errorMsg);
    void LoadFromFile();
    void LoadFailAndTryAgain();

    RdmTaskHost& host_;
    InitInfo initInfo_;
    LoadConfigFinish finish_;
};
