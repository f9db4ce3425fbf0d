/*
 * Declares a popup whose account entry is accepted once: after that isRedeemed blocks further
 * confirms, and nothing resets it.
 */
#pragma once
#include <vector>

#include "app/Currency.h"
#include "app/ItemNode.h"
#include "platform/engine/widgets/InputField.h"
#include "ui/Popup.h"

// The account of a currency's 24-hour redeem, entered twice and stored.
class PopupInputEmail24h : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupInputEmail24h";

    PopupInputEmail24h();

    engine::Ref<engine::InputField> inputEmail, inputConfirmEmail;
    std::vector<engine::Ref<ItemNode>> listNodePPAM;
    bool isRedeemed = false;
    Vantor::Currency currency = Vantor::Currency::PayPal;

    // Destroyed rather than kept, so the next opening starts with empty fields and isRedeemed
    // false.
    void disablePopup() override { destroy(); }
    void setData(Vantor::Currency currency);
    void onClickButtonConfirm();
    void onClickButtonClose() { Close(); }
};
