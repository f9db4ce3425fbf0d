#pragma once
#include "app/EventManager.h"
#include "platform/engine/Tweens.h"

// The calendar button's mark: shown while a daily reward is waiting. It checks when the game
// screen starts, on every claim, and every 60 s while nothing is waiting.
class DailyRewardNotifier : public engine::Node, public EventListener<DailyRewardOnClaimEvent> {
public:
    static constexpr float CHECK_SECONDS = 60;
    DailyRewardNotifier();

    bool available = false;
    engine::Ref<engine::Node> badge;

    void onActivated() override;
    void onDeactivated() override;
    void OnEvent(DailyRewardOnClaimEvent e) override;
    void check();

private:
    engine::Tween timer_;
};
