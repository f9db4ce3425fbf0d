/*
 * Starts the engine and reports the outcome. Create makes the object once, Init stores the
 * callbacks and starts the configuration load, and LoadConfigFinish sets the final status before
 * answerFinal calls the matching callback. The status and the object pointer are static, so
 * Destroy resets both and a later Create starts afresh.
 */
#include "reward_engine/RdmSdk.h"

#include <map>

#include "platform/Services.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmBase.h"

RdmStatus RdmSdk::rdmStatus = RdmStatus::NOT_INIT;
RdmSdk* RdmSdk::instance = nullptr;

// The callback manager receives this object while members declared after it, such as host, are not
// built yet.
RdmSdk::RdmSdk()
    : achievementManager(std::make_unique<RdmAchievementManager>()),
      rdmCallbackManager(std::make_unique<RdmCallbackManager>(*this)) {}

RdmSdk::~RdmSdk() { host.CancelAll(); }

RdmSdk& RdmSdk::Create() {
    if (instance) return *instance;
    // Never freed at exit: its destructor would reach services that are already gone.
    instance = new RdmSdk();
    engine::World* w = engine::World::currentOrNull();
    // Without a current world the process seed is taken as 1.
    instance->random.reseed(RandomSeed(w ? w->random().seed() : 1));
    instance->achievementManager->OnEngineCreated(instance->host);
    instance->rdmCallbackManager->OnEngineCreated();
    return *instance;
}

void RdmSdk::Destroy() {
    delete instance;
    instance = nullptr;
    rdmStatus = RdmStatus::NOT_INIT;
}

void RdmSdk::Init(const InitInfo& info, OpenRdmSuccess success, OpenRdmFail fail) {
    openRdmSuccess = std::move(success);
    openRdmFail = std::move(fail);
    if (hasInit) {
        // While the load is still running this answers nothing; the callbacks just stored are
        // called when it finishes, in place of the earlier ones.
        answerFinal();
        return;
    }
    initInfo = info;
    RdmBase::Log("rdm:init the sdk object!");
    hasInit = true;
    // Set before the load starts, so that a load finishing inside Init() below does not have its
    // final status overwritten.
    rdmStatus = RdmStatus::INITING;
    configManager = std::make_unique<RdmConfigManager>(
        host, initInfo, [this](std::optional<RdmConfig> config) { LoadConfigFinish(std::move(config)); });
    configManager->Init();
}

void RdmSdk::answerFinal() {
    if (rdmStatus == RdmStatus::RDM_OPEN && rdmConfig) {
        auto cb = openRdmSuccess;  // a callback may call Init again and replace the stored one
        if (cb) cb(*rdmConfig);
    } else if (rdmStatus == RdmStatus::RDM_CLOSE) {
        auto cb = openRdmFail;
        if (cb) cb(FAIL_MESSAGE);
    }
}

void RdmSdk::LoadConfigFinish(std::optional<RdmConfig> config) {
    auto* sdk = platform::services().adSdk;
    if (!config) {
        rdmStatus = RdmStatus::RDM_CLOSE;
        answerFinal();
        return;
    }
    rdmConfig = std::move(config);
    if (sdk)
        sdk->logEvent("rdm_open", {{"rdm_sdk_version", RDM_SDK_VERSION},
                                   {"is_open", rdmConfig->isSuccess ? "True" : "False"},
                                   {"open_times", std::to_string(achievementManager->GetOpenTimes())}});
    if (!rdmConfig->isSuccess) {
        rdmStatus = RdmStatus::RDM_CLOSE;
        answerFinal();
        return;
    }
    // The pop managers are built before the status opens and the success callback runs, so that
    // callback can already use them.
    OpenRdm();
    rdmStatus = RdmStatus::RDM_OPEN;
    answerFinal();
    if (sdk) sdk->logEvent("rdm_status", {{"archieves", achievementManager->GetAllAchievementJson()}});
}

void RdmSdk::OpenRdm() { rdmPopManager = std::make_unique<RdmPopManager>(*rdmConfig, *achievementManager); }
