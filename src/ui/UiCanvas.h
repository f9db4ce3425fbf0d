#pragma once
#include <string>

#include "platform/engine/Node.h"
#include "platform/engine/World.h"

// The root of an interface layer: one reference screen (1080 x 1920) with its origin at the
// screen's centre. Popups look for the nearest one above them to size their dim background.
class UiCanvas : public engine::Node {
public:
    explicit UiCanvas(std::string name = "Canvas") : Node(std::move(name)) {
        setSize({engine::REFERENCE_WIDTH, engine::REFERENCE_HEIGHT});
    }
    // The nearest canvas at or above n; nullptr when there is none.
    static UiCanvas* nearest(engine::Node* n) {
        for (; n; n = n->parent())
            if (auto* c = dynamic_cast<UiCanvas*>(n)) return c;
        return nullptr;
    }
};
