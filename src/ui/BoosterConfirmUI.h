#pragma once
#include <string>

#include "app/EventManager.h"
#include "app/Events.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/CanvasGroup.h"
#include "platform/engine/widgets/Text.h"

// The panel that asks for a booster's target, one per booster type ("BoosterConfirmUI" + type
// name); the HUD shows the first whose type matches. A press on its icon
// ("IconBoosterConfirm" + type name) confirms; a press anywhere else but the board (its plane,
// "TouchPlane") cancels. The board stays uncovered so that NumberUp can take a tile.
class BoosterConfirmUI : public engine::CanvasGroup, public EventListener<BoosterChangedEvent> {
public:
    static constexpr float SHOW_DURATION = 0.3f;
    static constexpr float HIDE_DURATION = 0.2f;

    explicit BoosterConfirmUI(std::string name, BoosterType type = BoosterType::None)
        : CanvasGroup(std::move(name)), boosterType(type) {}
    BoosterType boosterType;
    engine::Ref<engine::Text> textAmount;
    engine::Ref<engine::Node> touchPlane;
    engine::Ref<engine::Button> iconBooster;

    // The look, with the plane leaving `board` (a rect in the parent's space) open. Starts hidden.
    void build(engine::Rect board, engine::Vec2 panelCentre);

    // Activate, alpha 0, fade in over 0.3 s; fade out over 0.2 s, then deactivate.
    virtual void show();
    virtual void hide();
    bool hiding() const { return hiding_; }

    void refreshAmount();
    void onTouchPlane();
    void onClickIconBoosterConfirm();

    void onActivated() override;
    void onDeactivated() override;
    void OnEvent(BoosterChangedEvent e) override;

    static std::string captionFor(BoosterType type);

private:
    engine::Tween fade_;
    bool hiding_ = false;
};
