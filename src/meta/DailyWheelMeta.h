#pragma once
#include "board/GameMeta.h"
#include "platform/engine/Tweens.h"

// The lucky wheel's icon beside the board. A press holds the board's turn end (its async
// featuring flag) while the wheel popup is open. A dot shows while a free spin is waiting.
class DailyWheelMeta : public GameMeta {
public:
    static constexpr const char* CLASS_NAME = "DailyWheelMeta";
    DailyWheelMeta();

    engine::Ref<engine::Node> badgeFreeSpin;

    void onClick();
    void refreshBadge();
    void onActivated() override;

private:
    engine::Tween badgeTimer_;
};
