#pragma once
#include <string>

#include "platform/engine/Node.h"

// A two-state display: a positive and a negative object, one shown at a time. Either
// reference may be empty (or already destroyed); it is then left alone.
class ItemNode : public engine::Node {
public:
    explicit ItemNode(std::string name = "ItemNode") : Node(std::move(name)) {}

    engine::Ref<engine::Node> positive;
    engine::Ref<engine::Node> negative;

    // Shows the positive object and hides the negative one when b is true; the reverse otherwise.
    void setPositive(bool b);
    // Hides both.
    void setInactive();
};
