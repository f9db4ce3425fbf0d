#pragma once
#include <array>
#include <string>

#include "platform/engine/Node.h"

// A three-state display: state 1, 2 or 3 shows exactly one of three objects.
class ItemNode3 : public engine::Node {
public:
    explicit ItemNode3(std::string name = "ItemNode3") : Node(std::move(name)) {}

    std::array<engine::Ref<engine::Node>, 3> states;
    int state = 0;  // 0 until set

    void setState(int s) {
        state = s;
        for (int i = 0; i < 3; ++i)
            if (engine::Node* n = states[static_cast<size_t>(i)].get()) n->setActive(i + 1 == s);
    }
};
