#pragma once
#include <vector>

#include "app/Currency.h"
#include "app/EventManager.h"
#include "cashout/CashOutRedeem.h"
#include "cashout/ILvCashOut.h"
#include "cashout/ItemCashOut24h.h"
#include "platform/engine/widgets/ScrollView.h"
#include "platform/engine/widgets/Text.h"
#include "ui/Popup.h"

// The cash-out list of a currency: the 24-hour cash-out's row at the top while it runs, then
// one row per item of the engine's list from the second on (the first item's price is the
// 24-hour threshold), and the balance. PayPal and Amazon share the one cache key, and the
// object is destroyed on closing, so every opening builds a fresh list.
class PopupCashOut : public Popup,
                     public EventListener<RedeemEmailSuccessEvent>,
                     public EventListener<CashOutRedeemChangedEvent> {
public:
    static constexpr const char* CLASS_NAME = "PopupCashOut";
    static constexpr float ROW_GAP = 24;
    static constexpr float TUTORIAL_DELAY = 0.5f;

    PopupCashOut();
    ~PopupCashOut() override;
    // The last created one, while it exists.
    static PopupCashOut* instance();

    engine::Ref<engine::Node> panel;
    engine::Ref<engine::Text> textTitle, textMyCash;
    engine::Ref<engine::ScrollView> list;
    engine::Ref<engine::Node> contentLayout;
    engine::Ref<ItemCashOut24h> item24h;
    std::vector<engine::Ref<ILvCashOut>> rows;
    engine::Ref<engine::Node> tutorialText, tutorialFinger;
    Vantor::Currency currency = Vantor::Currency::PayPal;

    void onCreated() override;
    void onActivated() override;
    void onDeactivated() override;
    void disablePopup() override { destroy(); }
    void OnEvent(RedeemEmailSuccessEvent e) override;
    void OnEvent(CashOutRedeemChangedEvent e) override;

    void setData(Vantor::Currency currency);
    void updateMyCash();
    // Stacks the visible rows from the top.
    void layoutList();
    // Removes the one-time cash-out hint when it is shown.
    static void checkToRemoveTutorial();
    void onClickButtonClose() { Close(); }

private:
    void clearList();
    void showTutorial();
    bool building_ = false, tutorialDismissed_ = false;
};
