#pragma once
#include "platform/engine/Node.h"

namespace engine {

// A clipped viewport over a content node that is dragged to scroll. The game adds items to
// content() and sets content()->setSize() to the scrollable extent; the view owns the content
// node's position. Presses that land on buttons inside still scroll once the pointer moves
// past dragThreshold, and then the press no longer counts as a click.
class ScrollView : public Node {
public:
    explicit ScrollView(std::string name = {}, Vec2 size = {});

    Node* content() const { return content_; }
    bool vertical = true, horizontal = false;
    bool inertia = true;
    float decelerationRate = 0.135f;  // share of the velocity left after one second
    float dragThreshold = 20;          // reference units

    // 0 = top (left), 1 = bottom (right); clamped. Stops any inertia.
    void scrollTo(float normalized);
    void scrollToHorizontal(float normalized);
    float normalizedPosition() const;            // vertical, same convention
    float horizontalNormalizedPosition() const;
    Vec2 scrollOffset() const { return offset_; }  // reference units scrolled from the top-left
    Vec2 maxOffset() const;
    Vec2 velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }

    bool clipsChildren() const override { return true; }
    bool acceptsPointer() const override { return true; }
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onUpdate(float dt) override;
    void draw(Renderer& r, const DrawState& s) override;

    // True when the current (or just released) press of node turned into a scroll of a view
    // around it; such a press must not click.
    static bool dragConsumedPressOf(const Node* node);

private:
    void beginPress(Vec2 pointer);
    void movePointer(Vec2 pointer, float dt);
    void endPress();
    void applyContent();
    Vec2 clampOffset(Vec2 o) const;
    Vec2 toLocal(Vec2 reference) const;

    Node* content_ = nullptr;
    Vec2 offset_{}, velocity_{};
    Vec2 pressLocal_{}, pressOffset_{}, lastLocal_{};
    bool pressing_ = false, dragging_ = false, consumedPress_ = false;
    bool trackingChildPress_ = false;  // a descendant handler holds the pointer
    Ref<Node> trackedHandler_;
};

}  // namespace engine
