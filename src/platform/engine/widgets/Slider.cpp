/*
 * Maps a pointer position along the track to a value from 0 to 1 and draws the track, fill and
 * handle from that value. Presses and drags both go through valueAt() and setValue(), so they
 * share the clamping and the change notification.
 */
#include "platform/engine/widgets/Slider.h"

#include <algorithm>

#include "platform/engine/Input.h"
#include "platform/engine/Renderer.h"

namespace engine {

Slider::Slider(std::string name, Vec2 size) : Node(std::move(name)) {
    setSize(size);
    raycastTarget = true;
}

void Slider::setValue(float v, bool notify) {
    v = std::clamp(v, 0.f, 1.f);
    if (v == value_) return;
    value_ = v;
    if (notify && onValueChanged) {
        // Runs a copy, so a handler that reassigns onValueChanged does not destroy the function
        // being executed.
        auto handler = onValueChanged;
        handler(value_);
    }
}

float Slider::valueAt(Vec2 reference) const {
    Vec2 local;
    // A point that can't be mapped keeps the current value, so setValue() then sees no change.
    if (!worldToLocal(reference, local)) return value_;
    Vec2 sz = size();
    float t = 0;
    switch (direction) {
        // Local coordinates start at the centre, hence the half: on a 200 unit track, x = 50 gives
        // 0.75 here and 0.25 from right to left.
        case Direction::LeftToRight: t = sz.x > 0 ? local.x / sz.x + 0.5f : 0; break;
        case Direction::RightToLeft: t = sz.x > 0 ? 0.5f - local.x / sz.x : 0; break;
        case Direction::BottomToTop: t = sz.y > 0 ? 0.5f - local.y / sz.y : 0; break;
        case Direction::TopToBottom: t = sz.y > 0 ? local.y / sz.y + 0.5f : 0; break;
    }
    return std::clamp(t, 0.f, 1.f);
}

void Slider::onPointerDown(const PointerEvent& e) {
    if (interactableInHierarchy()) setValue(valueAt(e.position));
}

void Slider::onDrag(const PointerEvent& e) {
    if (interactableInHierarchy()) setValue(valueAt(e.position));
}

void Slider::draw(Renderer& r, const DrawState& s) {
    Rect lr = localRect();
    if (lr.w <= 0 || lr.h <= 0) return;
    float dim = interactableInHierarchy() ? 1.f : 0.5f;
    auto shade = [&](Color c) { return c.withAlpha(c.a * s.alpha * dim); };
    float thickness = horizontalTrack() ? lr.h : lr.w;
    float radius = thickness * 0.5f;
    r.fillRect(s.world, lr, shade(trackColor), radius);

    Rect fill = lr;
    Vec2 handle{};
    switch (direction) {
        case Direction::LeftToRight: fill.w = lr.w * value_; handle = {lr.x + fill.w, 0}; break;
        case Direction::RightToLeft: fill.w = lr.w * value_; fill.x = lr.x + lr.w - fill.w; handle = {fill.x, 0}; break;
        case Direction::BottomToTop: fill.h = lr.h * value_; fill.y = lr.y + lr.h - fill.h; handle = {0, fill.y}; break;
        case Direction::TopToBottom: fill.h = lr.h * value_; handle = {0, lr.y + fill.h}; break;
    }
    // The radius is capped at half the fill's shorter side, so a nearly empty track does not get
    // corners larger than its fill.
    if (value_ > 0) r.fillRect(s.world, fill, shade(fillColor), std::min(radius, std::min(fill.w, fill.h) * 0.5f));
    float d = handleSize > 0 ? handleSize : thickness * 1.6f;
    r.fillEllipse(s.world, {handle.x - d * 0.5f, handle.y - d * 0.5f, d, d}, shade(handleColor));
}

}  // namespace engine
