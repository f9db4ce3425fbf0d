#pragma once
#include <string>

#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/Text.h"

// The score-multiplier badge ("x2"). It pops in when the multiplier leaves 1 and out when it
// returns to 1; these durations are fixed.
class ScoreMultiplierUI : public engine::Node {
public:
    explicit ScoreMultiplierUI(std::string name = "ScoreMultiplierUI");
    engine::Ref<engine::Text> textMultiplier;

    void setMultiple(int multiple);  // "x#0"
    void fadeIn();
    void fadeOut();

private:
    engine::Tween fade_, scale_;
};
