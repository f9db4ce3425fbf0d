#include "ui/PanelMenu.h"

#include "platform/engine/World.h"

using namespace engine;

void PanelMenu::setupUI() {
    for (auto& r : animatedObjects)
        if (Node* n = r.get()) {
            world().tweens().killTarget(n);
            n->setScale(0);
        }
}

void PanelMenu::animateOpen(const void* tag, std::function<void()> onDone) {
    auto& tw = world().tweens();
    size_t i = 0;
    for (auto& r : animatedObjects) {
        Node* n = r.get();
        if (!n) continue;
        tw.scaleTo(*n, 1.f, POP_DURATION).setEase(Ease::OutBack).setDelay(POP_STAGGER * static_cast<float>(i)).setTarget(tag);
        ++i;
    }
    float total = i ? POP_STAGGER * static_cast<float>(i - 1) + POP_DURATION : 0.f;
    if (onDone) tw.delayedCall(total, std::move(onDone)).setOwner(this).setTarget(tag);
}
