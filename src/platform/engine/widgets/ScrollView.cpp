/*
 * Scrolls a content node by dragging, whether the press lands on the view itself or on a
 * descendant. The view's own presses arrive through the pointer handlers, while a descendant's
 * press is followed by polling Input in onUpdate(); both feed beginPress(), movePointer() and
 * endPress(), and trackingChildPress_ tells which route is active. offset_ holds the scroll
 * position, and applyContent() clamps it and derives the content node's position from it.
 */
#include "platform/engine/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Input.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Slider.h"

namespace engine {
namespace {

// Without a world this is 0, which makes movePointer() skip its velocity estimate and onUpdate()
// skip inertia.
float unscaledDt() {
    World* w = World::currentOrNull();
    return w ? w->time().unscaledDeltaTime : 0.f;
}

// Handlers that use drags themselves keep them.
bool ownsDrags(const Node* n) { return dynamic_cast<const Slider*>(n) || dynamic_cast<const ScrollView*>(n); }

}  // namespace

ScrollView::ScrollView(std::string name, Vec2 size) : Node(std::move(name)) {
    setSize(size);
    raycastTarget = true;
    content_ = add<Node>("Content");
}

Vec2 ScrollView::maxOffset() const {
    // Content smaller than the view gives 0, which pins it to the top-left: 1000 units of content
    // in a 400 unit view can scroll by 600, 300 units by nothing.
    Vec2 c = content_->size(), v = size();
    return {std::max(0.f, c.x - v.x), std::max(0.f, c.y - v.y)};
}

Vec2 ScrollView::clampOffset(Vec2 o) const {
    Vec2 m = maxOffset();
    return {std::clamp(o.x, 0.f, m.x), std::clamp(o.y, 0.f, m.y)};
}

void ScrollView::applyContent() {
    offset_ = clampOffset(offset_);
    Vec2 p = content_->position(), c = content_->size(), v = size();
    // Positions relate the two centres. With a view of 400 and content of 1000, offset 0 gives
    // -200 + 500 = 300, which puts the content's top edge on the view's; offset 600 gives -300 and
    // aligns the bottoms. An axis that is switched off keeps its position.
    if (horizontal) p.x = -v.x * 0.5f + c.x * 0.5f - offset_.x;
    if (vertical) p.y = -v.y * 0.5f + c.y * 0.5f - offset_.y;
    content_->setPosition(p);
}

void ScrollView::scrollTo(float normalized) {
    offset_.y = std::clamp(normalized, 0.f, 1.f) * maxOffset().y;
    velocity_.y = 0;
    applyContent();
}

void ScrollView::scrollToHorizontal(float normalized) {
    offset_.x = std::clamp(normalized, 0.f, 1.f) * maxOffset().x;
    velocity_.x = 0;
    applyContent();
}

float ScrollView::normalizedPosition() const {
    float m = maxOffset().y;
    return m > 0 ? offset_.y / m : 0.f;
}

float ScrollView::horizontalNormalizedPosition() const {
    float m = maxOffset().x;
    return m > 0 ? offset_.x / m : 0.f;
}

Vec2 ScrollView::toLocal(Vec2 reference) const {
    Vec2 local;
    return worldToLocal(reference, local) ? local : reference;
}

void ScrollView::beginPress(Vec2 pointer) {
    pressing_ = true;
    dragging_ = false;
    consumedPress_ = false;
    pressLocal_ = lastLocal_ = toLocal(pointer);
    pressOffset_ = offset_;
    // Pressing stops a view that is still coasting.
    velocity_ = {};
}

void ScrollView::movePointer(Vec2 pointer, float dt) {
    if (!pressing_) return;
    Vec2 local = toLocal(pointer);
    Vec2 d = local - pressLocal_;
    Vec2 axes{horizontal ? 1.f : 0.f, vertical ? 1.f : 0.f};
    if (!dragging_) {
        // Only enabled axes count towards the threshold, so a sideways drag never starts a
        // vertical-only view.
        if ((d * axes).length() < dragThreshold) return;
        // Start from here so the content does not jump by the threshold.
        dragging_ = true;
        consumedPress_ = true;
        pressLocal_ = local;
        pressOffset_ = offset_;
        d = {};
        // The descendant gets its pointer-up now, as the press has become a scroll. consumedPress_
        // is set beforehand, so dragConsumedPressOf() already answers true during that call.
        if (Node* h = trackedHandler_.get(); h && trackingChildPress_) h->onPointerUp(PointerEvent{pointer, pointer, {}});
    }
    Vec2 before = offset_;
    // Content follows the pointer, so the offset runs against it: from offset 100, a move of -30
    // leads to 130.
    offset_ = clampOffset(pressOffset_ - d * axes);
    if (dt > 0) {
        Vec2 v = (offset_ - before) / dt;
        // Smooths the speed over several frames: a dt of 0.016 blends in 16% of the new reading,
        // and from 0.1 on the reading replaces the old value.
        velocity_ = lerp(velocity_, v, std::min(1.f, dt * 10));
    }
    lastLocal_ = local;
    applyContent();
}

void ScrollView::endPress() {
    pressing_ = false;
    dragging_ = false;
    if (!inertia) velocity_ = {};
}

void ScrollView::onPointerDown(const PointerEvent& e) {
    trackingChildPress_ = false;
    trackedHandler_.reset();
    beginPress(e.position);
}

void ScrollView::onDrag(const PointerEvent& e) { movePointer(e.position, unscaledDt()); }

void ScrollView::onPointerUp(const PointerEvent&) {
    // A followed descendant press is ended by onUpdate() instead.
    if (!trackingChildPress_) endPress();
}

void ScrollView::onUpdate(float) {
    float dt = unscaledDt();
    World* w = World::currentOrNull();
    Input* in = w ? &w->input() : nullptr;
    bool held = in && in->pointerHeld();
    Node* h = in ? in->pressed() : nullptr;
    if (held && h && h != this && isAncestorOf(h) && !ownsDrags(h)) {
        // A press that moves to another handler starts afresh, so distances are not measured from
        // the old starting point.
        if (!trackingChildPress_ || trackedHandler_.get() != h) {
            trackingChildPress_ = true;
            trackedHandler_ = h;
            beginPress(in->pointerPosition());
        } else {
            movePointer(in->pointerPosition(), dt);
        }
    } else if (trackingChildPress_) {
        trackingChildPress_ = false;
        trackedHandler_.reset();
        endPress();
    }
    // The click that follows a release is dispatched before the update hooks, so the flag has
    // done its job once the pointer is up here.
    if (!held) consumedPress_ = false;

    if (!pressing_ && inertia && dt > 0 && (velocity_.x != 0 || velocity_.y != 0)) {
        Vec2 before = clampOffset(offset_ + velocity_ * dt);
        Vec2 target = offset_ + velocity_ * dt;
        if (before.x != target.x) velocity_.x = 0;  // hit an end
        if (before.y != target.y) velocity_.y = 0;
        offset_ = before;
        // Raising the rate to dt makes the slowdown independent of the frame rate: at 0.135, a
        // speed of 1000 drops to about 367 after half a second and 135 after a full one.
        velocity_ = velocity_ * std::pow(decelerationRate, dt);
        if (velocity_.length() < 1) velocity_ = {};
    }
    applyContent();
}

// Picks up a content size changed since the last update.
void ScrollView::draw(Renderer&, const DrawState&) { applyContent(); }

bool ScrollView::dragConsumedPressOf(const Node* node) {
    for (const Node* p = node ? node->parent() : nullptr; p; p = p->parent())
        if (auto* sv = dynamic_cast<const ScrollView*>(p); sv && sv->consumedPress_) return true;
    return false;
}

}  // namespace engine
