#pragma once
#include <functional>

#include "platform/engine/Node.h"
#include "platform/engine/widgets/Image.h"

namespace engine {

// A clickable node. Its hit area is its own rect plus any raycast-target descendants (their
// hits bubble up to it). While pressed it shrinks to pressedScale; when not interactable its
// target graphic (the first Image child unless set) is tinted with disabledTint.
class Button : public Node {
public:
    explicit Button(std::string name = {}, Vec2 size = {});

    std::function<void()> onClick;
    Ref<Image> targetGraphic;
    float pressedScale = 0.95f;
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    void setInteractable(bool on) { interactable_ = on; }
    bool interactable() const override { return interactable_; }
    bool acceptsPointer() const override { return true; }
    bool pressed() const { return pressed_; }

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onPointerClick(const PointerEvent& e) override;
    void onDeactivated() override;
    void draw(Renderer& r, const DrawState& s) override;

private:
    void release();
    Image* graphic();

    bool interactable_ = true;
    bool pressed_ = false;
    bool searchedGraphic_ = false;
    Vec2 scaleBeforePress_{1, 1}, scaleWhilePressed_{1, 1};
};

}  // namespace engine
