#pragma once
#include <string>

#include "app/Events.h"
#include "platform/engine/widgets/CanvasGroup.h"

// The panel that asks for a booster's target, one per booster type; the HUD shows the first
// whose type matches. The panels themselves come with the boosters.
class BoosterConfirmUI : public engine::CanvasGroup {
public:
    explicit BoosterConfirmUI(std::string name, BoosterType type = BoosterType::None)
        : CanvasGroup(std::move(name)), boosterType(type) {}
    BoosterType boosterType;
    virtual void show() { setActive(true); }
    virtual void hide() { setActive(false); }
};
