#pragma once
#include "app/EventManager.h"
#include "app/Events.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Text.h"

// One booster's button under the board ("ButtonBooster" + type name): shows the owned count
// and, on a press while the board is Idle, starts the booster, or opens the buy popup when
// none is left.
class ButtonBooster : public engine::Button, public EventListener<BoosterChangedEvent> {
public:
    static constexpr float SIZE = 190;

    explicit ButtonBooster(BoosterType type);

    BoosterType boosterType;
    engine::Ref<engine::Text> textAmount;
    engine::Ref<engine::Node> badgeBuy;  // "+" in place of the count when none is left

    void refresh();
    void onClickButtonBooster();

    void onActivated() override;
    void onDeactivated() override;
    void OnEvent(BoosterChangedEvent e) override;
};

namespace ui {
// The drawn icon of a booster, `size` across, centred on the parent's origin.
void addBoosterIcon(engine::Node& parent, BoosterType type, float size);
}  // namespace ui
