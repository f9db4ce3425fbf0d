#pragma once
#include <functional>

#include "platform/engine/Node.h"

namespace engine {
class CanvasGroup;
}

// The hammer booster: a hammer over the board's centre that grows, swings back and strikes.
// Placed in the blast layer's space; destroyed 3 s after it appears.
class HammerBlast : public engine::Node {
public:
    static constexpr float LIFETIME = 3.f;
    static constexpr float BACK_ANGLE = -40.f;
    static constexpr float STRIKE_ANGLE = 40.f;

    HammerBlast();

    engine::CanvasGroup* fadeGroup = nullptr;
    engine::Node* pivot = nullptr;  // the hammer turns about the bottom of its handle
    std::function<void()> shakingCallback;  // run when it strikes
    bool struck() const { return struck_; }

    // Grow 0.3 dm, wait 0.1 dm, back 0.4 dm, wait 0.1 dm, strike 0.2 dm; then the blast, and
    // onFinished 0.5 s after the strike (the hammer fades meanwhile).
    void doBlast(float dm, std::function<void()> onFinished);

    void onCreated() override;

private:
    void strike(float dm);
    bool struck_ = false;
};
