#pragma once
#include "board/GameMeta.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/Text.h"

// The three-day mission's icon beside the board: opens the mission popup (holding the board's
// turn end while it is open), or once the reward is withdrawn says the mission is finished.
class ThreeDaysMissionMeta : public GameMeta {
public:
    static constexpr const char* CLASS_NAME = "ThreeDaysMissionMeta";
    static constexpr const char* TOAST_FINISHED = "You've finished this mission";
    ThreeDaysMissionMeta();

    engine::Ref<engine::Text> textDay;  // "DAY n" or "DONE"

    void onClick();
    void refresh();
    void onActivated() override;

private:
    engine::Tween refreshTimer_;
};
