#pragma once
#include <string>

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
};
