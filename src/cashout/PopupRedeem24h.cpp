/*
 * Builds the redeem panel once, empty, in the constructor; setData then fills it for a currency
 * and restarts the countdown. The end of the countdown and the closing of the account popup both
 * lead to openCashOut, which checks the account, the balance and the time again and does nothing
 * when they do not suffice. Callbacks hold a Ref and look the popup up when they run, because it
 * may be gone by then.
 */
#include "cashout/PopupRedeem24h.h"

#include "app/Format.h"
#include "cashout/CashOutHelper.h"
#include "cashout/CashOutUi.h"
#include "cashout/PopupInputEmail24h.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ::ui;
namespace look = cashout::look;

namespace {
constexpr Vec2 PANEL_SIZE{940, 1300};
}

PopupRedeem24h::PopupRedeem24h() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    addTitleBar(*panel, "24H REDEEM", PANEL_SIZE.x, PANEL_SIZE.y, look::PAYPAL, look::PAYPAL_DARK);
    Ref<PopupRedeem24h> self = ref<PopupRedeem24h>();
    addCloseButton(*panel, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50}, [self] {
        if (PopupRedeem24h* p = self.get()) p->onClickButtonClose();
    });
    listNodePPAM.push_back(look::addCurrencyIcons(*panel, "NodePPAM", 170, {0, -420})->ref<ItemNode>());
    textAmountCollected = addShadowedText(*panel, "TextAmountCollected", "", 110, {800, 140}, {0, -240}, palette::GOLD)->ref<Text>();
    textAmountG0 = look::addWrappedText(*panel, "TextAmountG0", "", 38, {820, 110}, {0, -100}, palette::TEXT_MUTED)->ref<Text>();
    textTimeLeft = addShadowedText(*panel, "TextTimeLeft", "", 44, {820, 80}, {0, 30})->ref<Text>();
    // Shares its place at y 200 with the ADD ACCOUNT button below; updateUI shows one of the two.
    auto* email = addText(*panel, "TextEmail", "", 42, {820, 80}, {0, 200}, palette::TEXT, true);
    email->setRichText(false);  // an account is shown as entered
    textEmail = email->ref<Text>();
    buttonFillAccount = addButton(*panel, "ButtonFillAccount", "ADD ACCOUNT", {520, 140}, {0, 200}, ButtonStyle::Green, [self] {
                            if (PopupRedeem24h* p = self.get()) p->onClickButtonFillAccount();
                        })->ref<Button>();
    addText(*panel, "TextInfo", "Cash out your whole balance at once", 36, {820, 60}, {0, 420}, palette::TEXT_MUTED, true);
    countdown_ = add<CashOutCountdown>()->ref<CashOutCountdown>();
    // The suffix closes the size and color tags that the prefix opens, in reverse order, so the
    // two strings must be changed together.
    timeLabel_ = CountdownLabel("Time left: <color=#46A6E5><size=50>", &CashOutHelper::appendFormattedTime2, "</size></color>");
}

double PopupRedeem24h::getMyCash() const { return RdmApi::GetCash(std::string(Vantor::enumName(currency))); }

double PopupRedeem24h::getG0Amount() const {
    // The price of the currency's first item, or 1000 when the engine lists no items.
    return cashout::g0Amount(RdmApi::GetAllItems(std::string(Vantor::enumName(currency))));
}

int64_t PopupRedeem24h::localSecondsLeft() const {
    // Measured on the local clock only. With a start 80000 seconds ago, 86400 - 80000 leaves 6400;
    // once the window is over the result is zero or negative, which openCashOut accepts.
    return CashOutHelper::getDateStart24hRedeem(currency) + cashout::REDEEM_WINDOW - cashout::localNow();
}

void PopupRedeem24h::setData(Vantor::Currency c) {
    // Set before anything else, since updateUI and localSecondsLeft both read it.
    currency = c;
    updateUI();
    // Stops the countdown of an earlier use, so that it cannot write its time or end the window
    // for the new currency before the new start.
    if (CashOutCountdown* cd = countdown_.get()) cd->stop();
    Ref<PopupRedeem24h> self = ref<PopupRedeem24h>();
    // The start goes through the tween queue with no delay instead of running inside setData. The
    // seconds are read when the call runs, so they belong to the currency set by then.
    world().tweens().delayedCall(0, [self] {
        PopupRedeem24h* p = self.get();
        CashOutCountdown* cd = p ? p->countdown_.get() : nullptr;
        if (!cd) return;
        cd->start(
            p->localSecondsLeft(),
            [self](int64_t s) {
                PopupRedeem24h* q = self.get();
                if (Text* t = q ? q->textTimeLeft.get() : nullptr) t->setText(q->timeLabel_.text(s));
            },
            [self] {
                if (PopupRedeem24h* q = self.get()) q->openCashOut();
            });
    }).setOwner(this);
}

void PopupRedeem24h::updateUI() {
    const bool pp = currency == Vantor::Currency::PayPal;
    for (auto& n : listNodePPAM)
        if (ItemNode* node = n.get()) node->setPositive(pp);
    look::setText(textAmountCollected, app::formatString("<size=50>$ </size>{0:#,##0.#0}", getMyCash()));
    look::setText(textAmountG0, app::formatString(
                                    "Collect <color=#ffffff><size=38>${0:#,##0.##}</size></color> to redeem immediately without waiting",
                                    getG0Amount()));
    const auto account = CashOutHelper::getEmailFor24hRedeem(currency);
    if (Text* t = textEmail.get()) {
        t->setActive(account.has_value());
        t->setText(account.value_or(""));
    }
    // Offered only while no account is stored; with one, the account text takes its place.
    if (Button* b = buttonFillAccount.get()) b->setActive(!account);
}

void PopupRedeem24h::openCashOut() {
    // The account comes first: neither a full balance nor an expired window gets past a missing
    // one.
    if (!CashOutHelper::getEmailFor24hRedeem(currency)) return;
    // Either condition is enough. With G0 at 1000 and a balance of 400, this passes only when no
    // seconds are left; with a balance of 1000 it passes at once.
    if (!(getG0Amount() <= getMyCash() || localSecondsLeft() <= 0)) return;
    CanvasGlobal* cg = CanvasGlobal::instance;
    // The closing check keeps a second trigger, such as the countdown ending during the close,
    // from opening the confirmation twice.
    if (!cg || isClosing()) return;
    // Copied before Close, so that nothing is read from this popup once it has begun to close.
    const Vantor::Currency c = currency;
    Close();
    cg->showPopupCashOut24h(c);
}

void PopupRedeem24h::onClickButtonFillAccount() {
    CanvasGlobal* cg = CanvasGlobal::instance;
    if (!cg) return;
    PopupInputEmail24h* p = cg->showPopupInputEmail24h(currency);
    if (!p) return;
    Ref<PopupRedeem24h> self = ref<PopupRedeem24h>();
    p->setOnClosedListener([self] {
        PopupRedeem24h* q = self.get();
        // A popup hidden in the meantime must not open the confirmation over whatever replaced it.
        if (!q || !q->activeInHierarchy()) return;
        q->updateUI();
        // Goes on at once if the account was the only thing lacking; otherwise the refreshed popup
        // stays open.
        q->openCashOut();
    });
}
