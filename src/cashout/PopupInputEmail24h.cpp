/*
 * Takes the account for a currency's 24-hour redeem and hands it to CashOutHelper. setData has to
 * name the currency before the confirm button is used, since the account is stored under it.
 * Entries that fail the check bring a toast and leave the popup open; good ones are stored and the
 * popup closes at once.
 */
#include "cashout/PopupInputEmail24h.h"

#include "cashout/CashOutHelper.h"
#include "cashout/CashOutUi.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ::ui;
namespace look = cashout::look;

namespace {
constexpr Vec2 PANEL_SIZE{940, 1000};
}

PopupInputEmail24h::PopupInputEmail24h() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    addTitleBar(*panel, "YOUR ACCOUNT", PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Green), lipColor(ButtonStyle::Green));
    Ref<PopupInputEmail24h> self = ref<PopupInputEmail24h>();
    auto call = engine::memberCalls(self);
    addCloseButton(*panel, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50},
                   call(&PopupInputEmail24h::onClickButtonClose));
    // The one icon pair goes into a list, and setData switches every entry of that list.
    listNodePPAM.push_back(look::addCurrencyIcons(*panel, "NodePPAM", 150, {0, -300})->ref<ItemNode>());
    look::addWrappedText(*panel, "TextAsk", "Enter the account your cash goes to", 44, {820, 80}, {0, -170});
    inputEmail = look::addAccountInput(*panel, "InputEmail", "Your account", {0, -40})->ref<InputField>();
    inputConfirmEmail = look::addAccountInput(*panel, "InputConfirmEmail", "Your account again", {0, 100})->ref<InputField>();
    addButton(*panel, "ButtonConfirm", "CONFIRM", {460, 140}, {0, 310}, ButtonStyle::Green, call(&PopupInputEmail24h::onClickButtonConfirm));
}

void PopupInputEmail24h::setData(Vantor::Currency c) {
    currency = c;
    for (auto& n : listNodePPAM)
        if (ItemNode* node = n.get()) node->setPositive(c == Vantor::Currency::PayPal);
}

void PopupInputEmail24h::onClickButtonConfirm() {
    // Presses after an accepted entry or during the closing are ignored, so the account is stored
    // once per popup.
    if (isRedeemed || isClosing()) return;
    const std::string account = inputEmail ? inputEmail->text() : std::string();
    const std::string confirmation = inputConfirmEmail ? inputConfirmEmail->text() : std::string();
    if (auto problem = look::accountProblem(account, confirmation)) {
        if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showToast(*problem, 1.5f);
        return;
    }
    // Set only after the check has passed: a mistyped account must leave the button working.
    isRedeemed = true;
    CashOutHelper::setAccountEmailFor24hRedeem(currency, account);
    Close();
}
