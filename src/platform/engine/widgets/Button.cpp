#include "platform/engine/widgets/Button.h"

#include "platform/engine/Input.h"
#include "platform/engine/widgets/ScrollView.h"

namespace engine {

Button::Button(std::string name, Vec2 size) : Node(std::move(name)) {
    setSize(size);
    raycastTarget = true;
}

void Button::onPointerDown(const PointerEvent&) {
    if (pressed_ || !interactableInHierarchy()) return;
    pressed_ = true;
    scaleBeforePress_ = scale();
    setScale(scaleBeforePress_ * pressedScale);
    scaleWhilePressed_ = scale();
}

void Button::release() {
    if (!pressed_) return;
    pressed_ = false;
    // Leave the scale alone if something (a tween) changed it during the press.
    if (scale() == scaleWhilePressed_) setScale(scaleBeforePress_);
}

void Button::onPointerUp(const PointerEvent&) { release(); }

void Button::onDeactivated() { release(); }

void Button::onPointerClick(const PointerEvent&) {
    release();
    if (!interactableInHierarchy() || !onClick) return;
    // A press that turned into scrolling the list around the button is not a click.
    if (ScrollView::dragConsumedPressOf(this)) return;
    auto handler = onClick;  // the handler may replace onClick or destroy this button
    handler();
}

Image* Button::graphic() {
    if (!targetGraphic && !searchedGraphic_) {
        searchedGraphic_ = true;
        for (size_t i = 0; i < childCount(); ++i)
            if (auto* img = dynamic_cast<Image*>(child(i))) {
                targetGraphic = img;
                break;
            }
    }
    return targetGraphic.get();
}

void Button::draw(Renderer&, const DrawState&) {
    // Runs right before the children draw, so the look always matches this frame's state.
    if (Image* g = graphic()) g->tint = interactableInHierarchy() ? Color::white() : disabledTint;
}

}  // namespace engine
