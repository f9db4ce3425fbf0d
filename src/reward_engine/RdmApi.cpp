#include "reward_engine/RdmApi.h"

#include "app/TimerHost.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmSdk.h"

RdmStatus RdmSdk::rdmStatus = RdmStatus::NOT_INIT;

void RdmApi::Init(const InitInfo&, std::function<void()>, std::function<void()> onFail) {
    RdmSdk::rdmStatus = RdmStatus::INITING;
    engine::world().tweens().delayedCall(0, [onFail = std::move(onFail)] {
        RdmSdk::rdmStatus = RdmStatus::RDM_CLOSE;
        if (onFail) onFail();
    }).setOwner(app::timerHost());
}
