/*
 * Keeps an ItemNode in step with the reward gate. A change missed while inactive is picked up on
 * the next activation if checkOnAwake is set.
 */
#include "app/RdmStatusListener.h"

#include "app/RdmHelper.h"

void RdmStatusListener::onActivated() {
    EventRegister::StartEventListener<RdmStatusChangedEvent>(this);
    if (checkOnAwake) updateUI();
}

void RdmStatusListener::onDeactivated() {
    EventRegister::StopEventListener<RdmStatusChangedEvent>(this);
}

void RdmStatusListener::OnEvent(RdmStatusChangedEvent) {
    updateUI();
}

void RdmStatusListener::updateUI() {
    if (auto* n = nodeRdm_NonRdm.get()) n->setPositive(RdmHelper::isRdmEnabled);
}
