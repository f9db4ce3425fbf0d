#pragma once
#include <functional>

#include "platform/engine/Node.h"

namespace engine {

// A track with a fill and a round handle; pressing or dragging anywhere on it sets the value
// from the pointer's position along the track.
class Slider : public Node {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    explicit Slider(std::string name = {}, Vec2 size = {});

    float value() const { return value_; }
    void setValue(float v, bool notify = true);  // clamped to 0..1
    std::function<void(float)> onValueChanged;
    Direction direction = Direction::LeftToRight;

    Color trackColor = Color::rgb(0x3A3A4A);
    Color fillColor = Color::rgb(0x4CC2FF);
    Color handleColor = Color::white();
    float handleSize = 0;  // diameter; 0 = 1.6 x the track's thickness

    void setInteractable(bool on) { interactable_ = on; }
    bool interactable() const override { return interactable_; }
    bool acceptsPointer() const override { return true; }
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void draw(Renderer& r, const DrawState& s) override;

    // The value the point (reference space) stands for.
    float valueAt(Vec2 reference) const;

private:
    bool horizontalTrack() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft; }
    float value_ = 0;
    bool interactable_ = true;
};

}  // namespace engine
