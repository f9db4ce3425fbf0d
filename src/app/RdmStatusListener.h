#pragma once
#include <string>

#include "app/EventManager.h"
#include "app/Events.h"
#include "app/ItemNode.h"
#include "platform/engine/Node.h"

// Switches an ItemNode with the reward gate: positive exactly while RdmHelper::isRdmEnabled.
// Listens only while active.
class RdmStatusListener : public engine::Node, public EventListener<RdmStatusChangedEvent> {
public:
    explicit RdmStatusListener(std::string name = "RdmStatusListener") : Node(std::move(name)) {}

    engine::Ref<ItemNode> nodeRdm_NonRdm;
    bool checkOnAwake = true;  // also update once on activation

    void onActivated() override;
    void onDeactivated() override;
    void OnEvent(RdmStatusChangedEvent e) override;
    void updateUI();
};
