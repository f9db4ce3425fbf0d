#pragma once
#include <string>

#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/World.h"

// One life icon: an empty heart with the full heart (normal) over it.
class ItemLifeUI : public engine::Node {
public:
    static constexpr float FLASH_STEP = 0.08f;  // each rise or fall of a lost heart's flash
    static constexpr int FLASHES = 2;

    explicit ItemLifeUI(std::string name = "ItemLifeUI") : Node(std::move(name)) {}
    engine::Ref<engine::Node> normal;  // visible while the life is available
    engine::Ref<engine::Node> flash;   // a bright heart over it, shown only while a lost life flashes

    // Fades normal fully in (available) or out over duration, after stopping its running fade.
    void setAvailable(bool available, float duration = 0.3f) {
        engine::Node* n = normal.get();
        if (!n) return;
        fade_.kill();
        fade_ = engine::world().tweens().fadeTo(*n, available ? 1.f : 0.f, duration);
    }

    // A life just lost: the heart goes dark as setAvailable(false) does, while a bright copy
    // over it (flash) blinks and the icon jumps, so that a miss is seen.
    void flashLost(float duration = 0.3f) {
        setAvailable(false, duration);
        auto& tw = engine::world().tweens();
        if (engine::Node* f = flash.get()) {
            flash_.kill();
            f->setAlpha(0);
            engine::Tween seq = tw.sequence();
            for (int i = 0; i < FLASHES; ++i) {
                seq.append(tw.fadeTo(*f, 0.85f, FLASH_STEP).setEase(engine::Ease::Linear));
                seq.append(tw.fadeTo(*f, 0.f, FLASH_STEP).setEase(engine::Ease::Linear));
            }
            flash_ = seq.setOwner(f);
        }
        if (!tw.isTweeningTarget(this)) tw.punchScale(*this, {0.35f, 0.35f}, 0.4f, 8);
    }
    bool isFlashing() const { return flash_.active(); }

private:
    engine::Tween fade_, flash_;
};
