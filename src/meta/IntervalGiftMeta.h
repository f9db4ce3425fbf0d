#pragma once
#include <string_view>
#include <vector>

#include "app/EventManager.h"
#include "app/ItemNode.h"
#include "board/GameMeta.h"
#include "meta/GiftRules.h"
#include "platform/engine/widgets/Text.h"

// One gift box: its presentation states ("Appear", "Open", "Disappear") and its countdown.
class UIDirectorIntervalGift : public engine::Node {
public:
    static constexpr const char* TRIGGER_APPEAR = "Appear";
    static constexpr const char* TRIGGER_OPEN = "Open";
    static constexpr const char* TRIGGER_DISAPPEAR = "Disappear";

    UIDirectorIntervalGift(gift::Box box);
    gift::Box box;
    engine::Ref<engine::Node> boxArt, lid, glow;
    engine::Ref<engine::Text> textTime;
    engine::Ref<ItemNode> nodeIconRdm_NonRdm;  // the cash mark while the gate is on
    std::string lastTrigger;

    void trigger(std::string_view name);
    // Rewrites the countdown only when the whole second changes.
    void showSeconds(int64_t seconds);
    int rewrites = 0;  // how many times the text was written

private:
    int64_t shownSeconds_ = -1;
};

// The interval gift on the board: a PayPal box and an Amazon box take turns (31 s closed,
// 21 s open, 0.5 s to switch) while the reward gate is on. A tap pays the box's cash through
// the collect flow ("CountPP" / "CountAM") once per appearance and counts an OpenChest mission
// step; the other box follows when the flow ends. The timing is gift::Cycle over the run clock.
class IntervalGiftMeta : public GameMeta, public EventListener<RdmStatusChangedEvent> {
public:
    static constexpr const char* CLASS_NAME = "IntervalGiftMeta";
    IntervalGiftMeta();
    ~IntervalGiftMeta() override;
    static IntervalGiftMeta* instance;  // the one on screen

    engine::Ref<engine::Node> giftContainer;  // shown only while the gate is on
    engine::Ref<UIDirectorIntervalGift> giftPP, giftAM;
    gift::Cycle cycle;

    UIDirectorIntervalGift* currentGift() const;
    void init() override;  // by the screen's meta controller
    void setupGifts();
    void onClickButtonGift();

    void onActivated() override;
    void onDeactivated() override;
    void onUpdate(float dt) override;
    void onDestroyed() override;
    void OnEvent(RdmStatusChangedEvent e) override;

private:
    void apply(const std::vector<gift::Event>& fired);
    std::vector<gift::Event> fired_;
};
