#pragma once
#include <string>

#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/World.h"

// One life icon: an empty heart with the full heart (normal) over it.
class ItemLifeUI : public engine::Node {
public:
    explicit ItemLifeUI(std::string name = "ItemLifeUI") : Node(std::move(name)) {}
    engine::Ref<engine::Node> normal;  // visible while the life is available

    // Fades normal fully in (available) or out over duration, after stopping its running fade.
    void setAvailable(bool available, float duration = 0.3f) {
        engine::Node* n = normal.get();
        if (!n) return;
        fade_.kill();
        fade_ = engine::world().tweens().fadeTo(*n, available ? 1.f : 0.f, duration);
    }

private:
    engine::Tween fade_;
};
