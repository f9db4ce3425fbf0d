#pragma once
#include "app/Currency.h"
#include "app/ItemNode.h"
#include "platform/engine/widgets/InputField.h"
#include "platform/engine/widgets/Text.h"
#include "reward_engine/RdmItem.h"
#include "ui/Popup.h"

// The account entry of an item's redeem: the account twice, then the request goes to the
// reward server. The item's delivery starts only when the server accepts it (CashOutRedeem).
class PopupInputEmail : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupInputEmail";
    static constexpr float CLOSE_DELAY = 0.5f;

    PopupInputEmail();

    engine::Ref<ItemNode> nodeIconPPAM;
    engine::Ref<engine::Text> textAmount, textAsk;
    engine::Ref<engine::InputField> inputEmail, inputConfirmEmail;
    RdmItem rdmItem;
    Vantor::Currency currency = Vantor::Currency::PayPal;
    int index = 0;
    bool isRedeemed = false;

    void disablePopup() override { destroy(); }
    void setData(const RdmItem& item, Vantor::Currency currency, int index);
    void onClickButtonGo();
    void onClickTextTerms();
    void onClickButtonClose() { Close(); }
};
