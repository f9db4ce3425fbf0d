#pragma once
#include <functional>
#include <string>

#include "platform/engine/Input.h"
#include "platform/engine/Node.h"

// A touch catcher the size of its node: every press on it runs onTouchDown.
class TouchDownOneTime : public engine::Node {
public:
    explicit TouchDownOneTime(std::string name = "TouchDownOneTime", engine::Vec2 size = {}) : Node(std::move(name)) {
        setSize(size);
        raycastTarget = true;
    }
    std::function<void()> onTouchDown;
    bool acceptsPointer() const override { return true; }
    void onPointerDown(const engine::PointerEvent&) override {
        if (!onTouchDown) return;
        auto f = onTouchDown;  // the callback may replace onTouchDown or destroy this node
        f();
    }
};
