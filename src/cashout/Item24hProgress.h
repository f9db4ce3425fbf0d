#pragma once
#include <string>

#include "app/ItemNode.h"
#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"

// One step of the 24-hour cash-out's three-step progress (Pending, Processing, Successful).
class Item24hProgress : public engine::Node {
public:
    static constexpr float PULSE_SECONDS = 0.8f;

    // hasOrderTime: the step shows its stage's countdown; outOfOrderText empty: it has none.
    Item24hProgress(std::string name, const std::string& title, bool hasOrderTime, const std::string& outOfOrderText);

    engine::Ref<engine::Node> iconDone;
    engine::Ref<engine::Image> nodeComplete;
    engine::Ref<engine::Text> textOrderTime;        // may be absent
    engine::Ref<ItemNode> nodeTextName_OutOrder;    // may be absent: the name, or the out-of-order text
    engine::Ref<engine::Text> textOutOrder;

    // Active and not done: the order time and the out-of-order text show and the mark pulses.
    // Otherwise the mark is steady and shows only when active, with the step's name.
    void setStateActive(bool isActive, bool isDone);
    bool pulsing() const { return pulse_.active(); }

private:
    engine::Tween pulse_;
};
