#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Random.h"
#include "reward_engine/InitInfo.h"
#include "reward_engine/RdmAchievementManager.h"
#include "reward_engine/RdmCallbackManager.h"
#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmConfigManager.h"
#include "reward_engine/RdmPopManager.h"
#include "reward_engine/RdmStatus.h"
#include "reward_engine/RdmTaskHost.h"

// The one reward engine object of the run. Created on first need (RdmApi::Init creates it;
// the boot may create it earlier); it is not a scene node, its timed steps are owned by the
// boot object. Destroy() ends the run's engine (tests model a restart with it).
class RdmSdk {
public:
    using OpenRdmSuccess = std::function<void(const RdmConfig& rdmConfig)>;
    using OpenRdmFail = std::function<void(const std::string& msg)>;
    static constexpr const char* RDM_SDK_VERSION = "rdmv2-v0.2.3";
    static constexpr const char* FAIL_MESSAGE = "did not pass the rule";
    // The engine draws (rate throttles, random amounts) from a stream of its own, seeded from
    // the process seed: its answers depend on the questions asked, not on what else drew.
    static constexpr uint64_t RANDOM_STREAM = 2;
    static uint64_t RandomSeed(uint64_t processSeed) { return engine::Random::streamSeed(processSeed, RANDOM_STREAM); }

    static RdmStatus rdmStatus;
    static RdmSdk* instance;

    // The engine object, creating it (one launch counted, server time asked) when absent.
    static RdmSdk& Create();
    static RdmSdk* GetInstance() { return instance; }
    // Cancels pending work, frees the object and returns the status to NOT_INIT.
    static void Destroy();

    ~RdmSdk();

    // Members are declared so that the host goes first on destruction: nothing it runs can
    // reach a freed manager.
    InitInfo initInfo;
    std::optional<RdmConfig> rdmConfig;
    bool hasInit = false;
    std::unique_ptr<RdmAchievementManager> achievementManager;
    std::unique_ptr<RdmCallbackManager> rdmCallbackManager;
    std::unique_ptr<RdmPopManager> rdmPopManager;
    std::unique_ptr<RdmConfigManager> configManager;
    OpenRdmSuccess openRdmSuccess;
    OpenRdmFail openRdmFail;
    engine::Random random;
    RdmTaskHost host;

    // Replaces the callbacks. The first call starts the configuration load; a call after the
    // start has finished answers its callbacks at once with the final status.
    void Init(const InitInfo& info, OpenRdmSuccess success, OpenRdmFail fail);
    void LoadConfigFinish(std::optional<RdmConfig> config);
    std::string GetReturnType() const { return rdmConfig ? rdmConfig->returnType : std::string(); }

private:
    RdmSdk();
    void OpenRdm();
    void answerFinal();
};
