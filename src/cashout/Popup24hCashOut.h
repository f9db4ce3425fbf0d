#pragma once
#include <vector>

#include "app/Currency.h"
#include "app/EventManager.h"
#include "app/ItemNode.h"
#include "cashout/CashOutRedeem.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Text.h"
#include "ui/Popup.h"

// The confirmation of a currency's 24-hour cash-out: the whole balance goes to the stored
// account. The Pending stage starts only when the server accepts it (CashOutRedeem).
class Popup24hCashOut : public Popup, public EventListener<CashOutRedeemChangedEvent> {
public:
    static constexpr const char* CLASS_NAME = "Popup24hCashOut";
    static constexpr float CLOSE_DELAY = 0.5f;

    Popup24hCashOut();

    engine::Ref<engine::Text> textAmountCard, textAmountCollected, textAccount, textRequesting;
    engine::Ref<engine::Button> buttonCashOut;
    std::vector<engine::Ref<ItemNode>> listNodePPAM;
    bool isRedeemed = false;
    Vantor::Currency currency = Vantor::Currency::PayPal;

    void onActivated() override;
    void onDeactivated() override;
    void disablePopup() override { destroy(); }
    void OnEvent(CashOutRedeemChangedEvent e) override;

    void setData(Vantor::Currency currency);
    void updateUI();
    void onClickButtonCashOut();
    void onClickButtonClose() { Close(); }
    double getMyCash() const;
};
