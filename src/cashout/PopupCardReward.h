#pragma once
#include <functional>
#include <memory>

#include "app/Currency.h"
#include "app/ItemNode.h"
#include "platform/engine/widgets/CanvasGroup.h"
#include "platform/engine/widgets/Slider.h"
#include "platform/engine/widgets/Text.h"
#include "reward_engine/RdmConfig.h"
#include "ui/Popup.h"

// The popup that presents a cash award of the collect flow (RdmCurrencyHelper): the amount
// counting up, a plain collect or a collect-with-video button by the award's pick condition,
// the way to the first cash-out item, and the collect and the close handed back through the
// two callbacks. One popup for both currencies; the back key does nothing on it.
//
// Each appearance (setData) acts once: its collect callback runs at most once, and only the
// first press of a button counts while a video, an interstitial or the close is under way.
// Its closed callback runs exactly once, after the popup has closed, or, should the popup be
// taken away without closing, on the next frame.
class PopupCardReward : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupCardReward";
    static constexpr const char* VIDEO_ITEM_ID = "card_reward";

    PopupCardReward();
    ~PopupCardReward() override;

    double amount = 0;
    Vantor::Currency currency = Vantor::Currency::PayPal;
    PickCondition condition = PickCondition::ad;
    bool isWatchedRewardedAd = false;

    engine::Ref<engine::Text> textAmount, textCollectAd, textProgress, textAmountLeft;
    engine::Ref<ItemNode> nodeCurrencyPPAM;  // positive: PayPal
    engine::Ref<ItemNode> nodeCollectAd;     // positive: collect with a video; negative: plain collect
    engine::Ref<engine::CanvasGroup> buttonClose;
    engine::Ref<engine::Node> fxCash, iconCurrencyPoint;
    engine::Ref<engine::CanvasGroup> groupAmountProgress;
    engine::Ref<engine::Slider> sliderProgress;

    void setData(double amount, Vantor::Currency currency, PickCondition condition,
                 std::function<void(engine::Vec2 iconPos)> callbackOnCollect, std::function<void()> callbackOnClosed);

    void onClickButtonCollect();
    void onClickButtonCollectAd();
    void onClickClose();

    bool onBackPress() override { return BACK_PRESS_DISABLED; }
    void onPopupAction(PopupAction action) override;
    void onDeactivated() override;

private:
    // The callbacks and the press lock of one appearance.
    struct Appearance {
        std::function<void(engine::Vec2)> onCollect;
        std::function<void()> onClosed;
        bool busy = false;  // a collect, a video, an interstitial or the close is under way
    };
    void collect();
    static void runClosed(const std::shared_ptr<Appearance>& a);
    void showProgress();
    engine::Vec2 collectPosition() const;

    std::shared_ptr<Appearance> current_;
    char tag_ = 0;  // target of this appearance's timed steps
};
