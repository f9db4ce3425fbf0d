#pragma once
#include <functional>
#include <string>

#include "platform/engine/Node.h"

// A gift that drifts across the screen for 20 s; a tap takes it at once and hands over to
// onTapped (the launcher's video and award). It acts on the first tap only.
class FlyingGift : public engine::Node {
public:
    static constexpr const char* CLASS_NAME = "FlyingGift";
    static constexpr float START_POS_X = 1000;  // local x where the flight starts (off screen)
    static constexpr float LIFE_TIME = 20;

    explicit FlyingGift(float y = -260);

    std::function<void()> onTapped;
    bool tapped() const { return tapped_; }

    // Behind its siblings at START_POS_X, flying; gone LIFE_TIME s after creation.
    void onCreated() override;
    void onClick();

    bool acceptsPointer() const override { return true; }
    void onPointerClick(const engine::PointerEvent& e) override;

private:
    void startFlight();
    float y_;
    bool tapped_ = false;
};
