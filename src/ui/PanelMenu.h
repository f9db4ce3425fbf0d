#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Node.h"

// The pause menu's main panel; its buttons pop in one after another.
class PanelMenu : public engine::Node {
public:
    static constexpr float POP_DURATION = 0.3f, POP_STAGGER = 0.1f;
    explicit PanelMenu(std::string name = "PanelMenu") : Node(std::move(name)) {}
    std::vector<engine::Ref<engine::Node>> animatedObjects;

    // Every animated button at scale 0.
    void setupUI();
    // Button i scales to 1 over 0.3 s (out-back), starting i x 0.1 s later; onDone after the
    // last. The tweens carry tag so that the menu can stop them.
    void animateOpen(const void* tag, std::function<void()> onDone);
};
