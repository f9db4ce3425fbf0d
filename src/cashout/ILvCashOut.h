#pragma once
#include <functional>
#include <string>

#include "app/Currency.h"
#include "app/EventManager.h"
#include "cashout/CashOutCountdown.h"
#include "cashout/CashOutRedeem.h"
#include "cashout/ItemStageRules.h"
#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Slider.h"
#include "platform/engine/widgets/Text.h"
#include "reward_engine/RdmItem.h"

// The five stage views of a cash-out row: plain holders of their interface elements.
struct StatusCashOutRedeem {
    engine::Ref<engine::Node> root;
    engine::Ref<engine::Text> textAmount, textFillAmount, textRequesting;
    engine::Ref<engine::Image> barFill;
    engine::Ref<engine::Button> buttonRedeem;
};
struct StatusCashOutDeliveryAd {
    engine::Ref<engine::Node> root;
    engine::Ref<engine::Text> textAmount, textAskWatchAd, textTimeLeft, textAdCount;
    engine::Ref<engine::Image> barFill;
};
struct StatusCashOutPreOrder {
    engine::Ref<engine::Node> root;
    engine::Ref<engine::Text> textAmount, textTimeLeft;
};
struct StatusCashOutCongrats {
    engine::Ref<engine::Node> root;
    engine::Ref<engine::Text> textAmount;
};
struct StatusCashOutLogin {
    engine::Ref<engine::Node> root;
    engine::Ref<engine::Slider> numAdsSlider;
    engine::Ref<engine::Text> textAmount, textNumAds, textAskLogin;
};

// One row of the cash-out list: an item of the currency's list and its stage. The row reads
// the item's record, lets the stage rules say what happens, stores what changed and shows the
// one view of that stage. It looks again whenever a redeem of its item is answered.
class ILvCashOut : public engine::Node,
                   public EventListener<RedeemEmailSuccessEvent>,
                   public EventListener<CashOutRedeemChangedEvent> {
public:
    static constexpr float WIDTH = 920, HEIGHT = 400, LOGIN_HEIGHT = 800;
    static constexpr const char* DELIVERY_AD_ID = "delivery_watch_ad";
    static constexpr float AD_BAR_FILL_SECONDS = 0.5f;

    ILvCashOut(Vantor::Currency currency, int index);
    static std::string nameFor(int index) { return "ILvCashOut" + std::to_string(index); }

    StatusCashOutRedeem statusRedeem;
    StatusCashOutDeliveryAd statusDelivery;
    StatusCashOutPreOrder statusPreOrder;
    StatusCashOutCongrats statusCongrats;
    StatusCashOutLogin statusLogin;
    engine::Ref<engine::Image> background;

    RdmItem rdmItem;
    Vantor::Currency currency;
    int index;
    double myCash = 0;
    cashout::ItemView shownView = cashout::ItemView::None;

    // The list lays its rows out again (a row's height changed or it was hidden).
    std::function<void()> onLayoutChanged;

    // Evaluates the item's stage and shows it.
    virtual void setData(const RdmItem& item, Vantor::Currency currency, int index);
    void refresh() { setData(rdmItem, currency, index); }

    void onClickButtonRedeem();
    void onClickButtonDeliveryWatchAd();
    void onClickButtonRequestOrder();

    void onActivated() override;
    void onDeactivated() override;
    void OnEvent(RedeemEmailSuccessEvent e) override;
    void OnEvent(CashOutRedeemChangedEvent e) override;

    float rowHeight() const;
    CashOutCountdown* countdown() const { return countdown_.get(); }

private:
    void build();
    void showView(cashout::ItemView view);
    void updateStatusRedeem();
    void updateStatusDelivery(float fillDuration, std::function<void()> onComplete);
    void updateStatusPreOrder();
    void updateStatusLogin(const cashout::ItemRecord& r);
    void updateStatusRedeemed();
    void startCountdown(int64_t seconds, engine::Ref<engine::Text> label);
    // The countdown of the current stage ran out: back to Redeem, then look again.
    void expire();
    int requiredAds() const { return cashout::requiredDeliveryAds(rdmItem); }

    engine::Ref<CashOutCountdown> countdown_;
    CountdownLabel timeLabel_;
    engine::Tween barTween_;
};
