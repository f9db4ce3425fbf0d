#pragma once
#include <vector>

#include "app/Currency.h"
#include "app/ItemNode.h"
#include "cashout/CashOutCountdown.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Text.h"
#include "ui/Popup.h"

// The open 24-hour redeem of a currency: the balance, the amount that allows an immediate
// cash-out (G0), the time left in the window and the account. Reused from the popup cache;
// its countdown stands still while it is hidden and starts anew with each setData.
class PopupRedeem24h : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupRedeem24h";

    PopupRedeem24h();

    engine::Ref<engine::Text> textTimeLeft, textAmountCollected, textAmountG0, textEmail;
    engine::Ref<engine::Button> buttonFillAccount;
    std::vector<engine::Ref<ItemNode>> listNodePPAM;
    Vantor::Currency currency = Vantor::Currency::PayPal;

    void setData(Vantor::Currency currency);
    void updateUI();
    // With an account and (the balance reaching G0 or the window over): on to the
    // confirmation. Otherwise nothing.
    void openCashOut();
    void onClickButtonFillAccount();
    void onClickButtonClose() { Close(); }
    double getMyCash() const;
    double getG0Amount() const;
    CashOutCountdown* countdown() const { return countdown_.get(); }

private:
    int64_t localSecondsLeft() const;
    engine::Ref<CashOutCountdown> countdown_;
    CountdownLabel timeLabel_;
};
