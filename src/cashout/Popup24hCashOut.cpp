/*
 * Asks the player to confirm sending a currency's whole balance to the stored account. The
 * constructor builds the panel once, setData picks the currency, and updateUI fills the texts from
 * the current cash, account and request state. A confirmed click hands the account to
 * CashOutRedeem and closes the popup shortly after. While the popup is active,
 * CashOutRedeemChangedEvent either refreshes it or closes it early.
 */
#include "cashout/Popup24hCashOut.h"

#include "app/Format.h"
#include "cashout/CashOutHelper.h"
#include "cashout/CashOutUi.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ::ui;
namespace look = cashout::look;

namespace {
constexpr Vec2 PANEL_SIZE{940, 1200};
}

Popup24hCashOut::Popup24hCashOut() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    addTitleBar(*panel, "CASH OUT", PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Green), lipColor(ButtonStyle::Green));
    Ref<Popup24hCashOut> self = ref<Popup24hCashOut>();
    auto call = engine::memberCalls(self);
    addCloseButton(*panel, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50}, call(&Popup24hCashOut::onClickButtonClose));
    auto* card = addImage(*panel, "Card", look::ROW, {620, 300}, {0, -300}, 36);
    (void)card;
    listNodePPAM.push_back(look::addCurrencyIcons(*panel, "NodePPAM", 110, {-200, -360})->ref<ItemNode>());
    textAmountCard = addShadowedText(*panel, "TextAmountCard", "", 90, {560, 120}, {40, -250}, palette::GOLD)->ref<Text>();
    textAmountCollected = look::addWrappedText(*panel, "TextAmountCollected", "", 40, {820, 130}, {0, -40})->ref<Text>();
    auto* account = addText(*panel, "TextAccount", "", 44, {820, 80}, {0, 90}, palette::GOLD, true);
    account->setRichText(false);  // an account is shown as entered
    textAccount = account->ref<Text>();
    buttonCashOut = addButton(*panel, "ButtonCashOut", "CASH OUT", {480, 140}, {0, 300}, ButtonStyle::Green,
                              call(&Popup24hCashOut::onClickButtonCashOut))
                        ->ref<Button>();
    // Sits at the same spot as the cash-out button; updateUI never shows both at once.
    auto* req = look::addWrappedText(*panel, "TextRequesting", RdmCallbackManager::PENDING_MESSAGE, 40, {820, 120}, {0, 300},
                                     palette::TEXT_MUTED);
    req->setActive(false);
    textRequesting = req->ref<Text>();
}

void Popup24hCashOut::onActivated() {
    Popup::onActivated();
    // Paired with the stop in onDeactivated, so the popup listens only while it is active.
    EventRegister::StartEventListener<CashOutRedeemChangedEvent>(this);
}

void Popup24hCashOut::onDeactivated() {
    Popup::onDeactivated();
    EventRegister::StopEventListener<CashOutRedeemChangedEvent>(this);
}

void Popup24hCashOut::OnEvent(CashOutRedeemChangedEvent e) {
    // An item index of 0 or above belongs to a single list item, so only a negative index for the
    // shown currency gets through.
    if (e.currency != currency || e.itemIndex >= 0) return;
    // The one-off cash-out went through (perhaps sent from an earlier confirmation): nothing
    // is left to confirm, and its list with the new row opens by itself.
    if (CashOutHelper::getRdm24hStatus(currency) > Rdm24hStatus::Redeem) {
        // The delayed close from onClickButtonCashOut may already have begun, hence the check.
        if (!isClosing()) Close();
        return;
    }
    updateUI();
}

double Popup24hCashOut::getMyCash() const { return RdmApi::GetCash(std::string(Vantor::enumName(currency))); }

void Popup24hCashOut::setData(Vantor::Currency c) {
    currency = c;
    updateUI();
}

void Popup24hCashOut::updateUI() {
    const bool pp = currency == Vantor::Currency::PayPal;
    for (auto& n : listNodePPAM)
        if (ItemNode* node = n.get()) node->setPositive(pp);
    const double cash = getMyCash();
    look::setText(textAmountCard, app::formatString("<size=32>$ </size>{0:#,##0.#0}", cash));
    look::setText(textAmountCollected,
                  app::formatString("You have collected <color=#ffffff><size=40>${0:#,##0.#0}</size></color>. Please confirm your {1} account",
                                    cash, Vantor::enumName(currency)));
    look::setText(textAccount, CashOutHelper::getEmailFor24hRedeem(currency).value_or(""));
    const bool requesting = CashOutRedeem::isRequestingAll(currency);
    // While a request runs, only the requesting text shows. Once a click was accepted, the button
    // stays hidden even after the request ends, so then neither of the two shows.
    if (Button* b = buttonCashOut.get()) b->setActive(!requesting && !isRedeemed);
    if (Text* t = textRequesting.get()) t->setActive(requesting);
}

void Popup24hCashOut::onClickButtonCashOut() {
    if (isRedeemed || isClosing()) return;
    // The account is read again at the click rather than taken from the label. Without one, the
    // popup closes and nothing is submitted.
    const auto account = CashOutHelper::getEmailFor24hRedeem(currency);
    if (!account) {
        Close();
        return;
    }
    // A refused submission leaves isRedeemed false, so the popup stays open and a later click can
    // try again.
    if (!CashOutRedeem::submitAll(currency, *account)) return;
    // Set before the delay so that a second click within the half second is ignored. Nothing in
    // this class clears it; disablePopup destroys the popup.
    isRedeemed = true;
    Ref<Popup24hCashOut> self = ref<Popup24hCashOut>();
    // Runs on unscaled time, so a slowed or paused game does not hold the popup open.
    world()
        .tweens()
        .delayedCall(CLOSE_DELAY,
                     [self] {
                         if (Popup24hCashOut* p = self.get()) p->Close();
                     })
        .setUnscaled(true)
        .setOwner(this);
}
