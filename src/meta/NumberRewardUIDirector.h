#pragma once
#include <vector>

#include "app/EventManager.h"
#include "app/ItemNode.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"

// One reward number of the strip: the tile's number and its reached marks.
class ItemNumberReward : public engine::Node {
public:
    explicit ItemNumberReward(int number);
    int number = 0;
    engine::Ref<engine::Text> textNumber;
    engine::Ref<ItemNode> nodeIconPP, nodeCircleMarkup;  // positive once reached
    void setReached(bool reached);
};

// The number-reward strip: when the board first reaches 6, 8, 10, 12 or 15 in a game, it slides
// in, fills its bar to k / 4 and marks item k, and stays 20 s. A tap asks for a video
// ("number_progress") that pays PayPal cash ("ProgressPP"). Only while the reward gate is on.
class NumberRewardUIDirector : public engine::Node,
                               public EventListener<NumberReachedEvent>,
                               public EventListener<RdmStatusChangedEvent> {
public:
    static constexpr const char* CLASS_NAME = "NumberRewardUIDirector";
    static constexpr const char* AD_ITEM_ID = "number_progress";
    static constexpr const char* EVENT_NAME = "ProgressPP";
    static constexpr float SHOWN_Y = 0;
    static constexpr float HIDDEN_Y = -700;
    static constexpr float SHOW_SECONDS = 20;

    NumberRewardUIDirector();
    ~NumberRewardUIDirector() override;
    static NumberRewardUIDirector* instance;  // the one on screen

    engine::Ref<engine::Node> container;  // the strip, moved vertically
    std::vector<engine::Ref<ItemNumberReward>> listItem;
    engine::Ref<engine::Image> barFill;
    bool showing = false;  // slid in (or sliding in) and not tapped yet

    void onCreated() override;
    void onActivated() override;
    void onDeactivated() override;
    void onDestroyed() override;
    void OnEvent(NumberReachedEvent e) override;
    void OnEvent(RdmStatusChangedEvent e) override;

    void show(int index);
    void hide();
    void onClickItem();

private:
    void stopSequence();
    void applyGate();
    void putAway();  // hidden above, no sequence
    char sequenceTag_ = 0;
};
