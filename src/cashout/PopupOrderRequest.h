#pragma once
#include "app/Currency.h"
#include "app/ItemNode.h"
#include "cashout/CashOutCountdown.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"
#include "reward_engine/RdmItem.h"
#include "ui/Popup.h"

// The pre-order's request: allowed once 50 videos were watched since the pre-order began, it
// moves the item to the login stage. It stays out of the back stack, so the back key passes
// it by.
class PopupOrderRequest : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupOrderRequest";
    static constexpr float CLOSE_DELAY = 0.5f;

    PopupOrderRequest();

    engine::Ref<ItemNode> nodeIconPPAM;
    engine::Ref<engine::Text> textAmount, textIntro, textFillAmount, textWatchAd;
    engine::Ref<engine::Image> barFill;
    RdmItem rdmItem;
    Vantor::Currency currency = Vantor::Currency::PayPal;
    int index = 0;
    bool canRequest = false;
    bool isRequested = false;

    void onActivated() override;
    void disablePopup() override { destroy(); }
    void setData(const RdmItem& item, Vantor::Currency currency, int index);
    void onClickButtonRequest();
    void onClickButtonClose() { Close(); }
    CashOutCountdown* countdown() const { return countdown_.get(); }

protected:
    bool joinsBackStack() const override { return false; }

private:
    void startCountdown();
    engine::Ref<CashOutCountdown> countdown_;
    CountdownLabel introLabel_;
};
