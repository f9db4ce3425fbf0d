#pragma once
#include <string_view>
#include <vector>

#include "app/ItemNode.h"
#include "meta/WheelRules.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/CanvasGroup.h"
#include "platform/engine/widgets/Text.h"
#include "ui/Popup.h"
#include "ui/UIDirectorDiamond.h"

enum class RouletteStatus { AnimIn = 0, Ready = 1, Spinning = 2, EndSpin = 3 };

constexpr std::string_view enumName(RouletteStatus s) {
    switch (s) {
        case RouletteStatus::AnimIn: return "AnimIn";
        case RouletteStatus::Ready: return "Ready";
        case RouletteStatus::Spinning: return "Spinning";
        case RouletteStatus::EndSpin: return "EndSpin";
    }
    return "";
}

// One slot of the wheel: diamonds ("#,##0") or a PayPal / Amazon cash icon.
class LuckyWheelItem : public engine::Node {
public:
    explicit LuckyWheelItem(int index);
    int coinsReward = 0;  // >= 0 diamonds, -1 PayPal, -2 Amazon
    engine::Ref<engine::Text> textAmount;
    engine::Ref<engine::CanvasGroup> canvasGroup;  // fades the slot in
    engine::Ref<ItemNode> nodeRewardRdm_Coin;      // cash icon / diamond amount
    engine::Ref<ItemNode> nodeRewardPP_AM;         // PayPal / Amazon; hidden for diamonds
    void setValue(int value);
};

// The lucky wheel: a free spin a day (TimedRewardHelper's DailyWheel) and any number of spins
// for a video. Slot values, the spin length and the snap come from meta/WheelRules; this is
// their view and their timing. Diamond prizes go to the diamond counter, cash prizes to the
// collect flow ("WheelPP", "WheelAM"). The popup stays up while a video for a spin is out,
// while the wheel turns and until the prize is paid.
class PopupWheelBonus : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupWheelBonus";
    static constexpr int NUM_ITEMS = wheel::NUM_ITEMS;
    static constexpr int ID_REWARD_PP = wheel::ID_REWARD_PP;
    static constexpr int ID_REWARD_AM = wheel::ID_REWARD_AM;
    static constexpr const char* AD_ITEM_ID = "xtra_wheel_spin";

    PopupWheelBonus();

    float anglePerItem = wheel::ANGLE_PER_ITEM;
    int multiply = 1;
    std::vector<engine::Ref<LuckyWheelItem>> listItem;
    engine::Ref<engine::Node> rouletteContent;  // turns; its rotation is the wheel angle
    RouletteStatus status = RouletteStatus::AnimIn;
    int spinLeft = 0;
    int totalWonCoins = 0;
    engine::Ref<ItemNode> nodeButtonSpin;  // free spin / spin for a video
    engine::Ref<engine::Node> fxOpen, fxIdle, fxSpin, fxReward;
    engine::Ref<UIDirectorDiamond> diamondCounter;
    int lastWinningIndex = -1;

    void onActivated() override;
    void onDeactivated() override;
    void onPopupAction(PopupAction a) override;
    bool onBackPress() override;

    void onClickButtonSpinFree();
    void onClickButtonSpinAd();
    void onClickButtonClose();

    void refreshSpinButton();
    void fillSlots();
    void playOpening();
    void spin();
    // Ends a spin at the stop angle: snaps to the slot and presents its prize.
    void snapAt(float angle);
    void presentPrize(int index);
    void renew();
    std::vector<int> slotValues() const;
    float wheelAngle() const;

private:
    bool keepsOpen() const;
    void stopSpinSound();
    engine::Tween spinTween_, snapTween_;
    int spinChannel_ = -1;
    bool videoPending_ = false;
    char sequenceTag_ = 0;  // the opening and prize steps, killed together
};
