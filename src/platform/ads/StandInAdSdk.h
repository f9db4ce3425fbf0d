#pragma once
#include <functional>
#include <string>

#include "platform/Services.h"

namespace platform {

// Stand-in for the native advertising SDK's bridge: fixed application facts, a device id
// kept in the data folder, an organic install attribution delivered on a later frame.
class StandInAdSdk : public AdSdkBridge {
public:
    explicit StandInAdSdk(const std::string& dataDir);
    DeviceInfo deviceInfo() const override { return info_; }
    void setAttributionListener(std::function<void(const Attribution&)> listener) override;
    void logEvent(const std::string& name, const std::map<std::string, std::string>& params) override;
    void setDebug(bool on) override { debug_ = on; }
    bool debug() const override { return debug_; }
    Attribution attribution;  // what the listener receives

private:
    DeviceInfo info_;
    bool debug_ = false;
    bool delivered_ = false;
};

}  // namespace platform
