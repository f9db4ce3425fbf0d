#pragma once
#include <string>
#include <utility>

#include "platform/Services.h"

// What the reward engine is started with: the SDK's static device information and the
// install attribution's network.
struct InitInfo {
    std::string gameId;
    std::string system = "android";
    std::string idfa;
    std::string appVersion;
    std::string deviceId;
    std::string channel;
    std::string packageName;

    InitInfo() = default;
    InitInfo(const platform::DeviceInfo& staticInfo, std::string channel_)
        : gameId(staticInfo.gameName),
          idfa(staticInfo.advertisingId),
          appVersion(staticInfo.appVersion),
          deviceId(staticInfo.deviceId),
          channel(std::move(channel_)),
          packageName(staticInfo.packageName) {}
};
