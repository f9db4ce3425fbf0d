/*
 * Recomputes the reward gate from the engine's status and the boot object's veto. The flag is
 * stored before the event goes out, so listeners reading it see the new value; missions are
 * initialised on every call, changed or not.
 */
#include "app/EventManager.h"
#include "app/InitScript.h"
#include "app/RdmHelper.h"
#include "meta/MissionHelper.h"
#include "platform/Log.h"
#include "reward_engine/RdmSdk.h"

void RdmHelper::reInit() {
    RdmStatus status = RdmSdk::rdmStatus;
    platform::log::info(std::string("RdmStatus = ") + rdmStatusName(status));
    bool enabled = status == RdmStatus::RDM_OPEN;
    if (InitScript::instance) enabled = enabled && !InitScript::instance->disableRdm;
    if (enabled != isRdmEnabled) {
        isRdmEnabled = enabled;
        EventManager::TriggerEvent(RdmStatusChangedEvent{});
    }
    MissionHelper::init();
}
