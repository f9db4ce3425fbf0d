/*
 * Takes the account for one item's redeem and submits it. setData has to come first, because the
 * GO button sends the item, currency and index stored there. A rejected entry or a refused
 * submission leaves the popup open for another try; a successful one locks the button and closes
 * the popup after a short delay.
 */
#include "cashout/PopupInputEmail.h"

#include "app/Format.h"
#include "cashout/CashOutRedeem.h"
#include "cashout/CashOutUi.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ::ui;
namespace look = cashout::look;

namespace {
constexpr Vec2 PANEL_SIZE{940, 1240};
}

PopupInputEmail::PopupInputEmail() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    addTitleBar(*panel, "REDEEM", PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Green), lipColor(ButtonStyle::Green));
    Ref<PopupInputEmail> self = ref<PopupInputEmail>();
    auto call = engine::memberCalls(self);
    addCloseButton(*panel, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50}, call(&PopupInputEmail::onClickButtonClose));
    nodeIconPPAM = look::addCurrencyIcons(*panel, "NodeIconPPAM", 160, {-200, -400})->ref<ItemNode>();
    textAmount = addShadowedText(*panel, "TextAmount", "", 110, {460, 140}, {110, -400}, palette::GOLD)->ref<Text>();
    textAsk = look::addWrappedText(*panel, "TextAsk", "", 44, {820, 130}, {0, -230})->ref<Text>();
    inputEmail = look::addAccountInput(*panel, "InputEmail", "Your account", {0, -70})->ref<InputField>();
    inputConfirmEmail = look::addAccountInput(*panel, "InputConfirmEmail", "Your account again", {0, 70})->ref<InputField>();
    addButton(*panel, "ButtonGo", "GO", {420, 140}, {0, 260}, ButtonStyle::Green, call(&PopupInputEmail::onClickButtonGo));
    auto* terms = addPlainButton(*panel, "TextTerms", {600, 70}, {0, 440}, call(&PopupInputEmail::onClickTextTerms));
    addText(*terms, "Label", "Terms of service", 36, {600, 70}, {}, palette::TEXT_MUTED, true);
}

// Keeps its own copy of the item, so the submission does not depend on the caller's object still
// being there.
void PopupInputEmail::setData(const RdmItem& item, Vantor::Currency c, int i) {
    rdmItem = item;
    currency = c;
    index = i;
    if (ItemNode* n = nodeIconPPAM.get()) n->setPositive(c == Vantor::Currency::PayPal);
    look::setText(textAmount, look::cashText(item.value));
    look::setText(textAsk, app::formatString("This gift card is ready, please input your {0} account", Vantor::enumName(c)));
}

void PopupInputEmail::onClickButtonGo() {
    // isRedeemed stops a second submission during the half second before Close, isClosing one
    // during the closing itself.
    if (isRedeemed || isClosing()) return;
    const std::string account = inputEmail ? inputEmail->text() : std::string();
    const std::string confirmation = inputConfirmEmail ? inputConfirmEmail->text() : std::string();
    // A returned value is the message to show; an empty one means that both entries passed.
    if (auto problem = look::accountProblem(account, confirmation)) {
        if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showToast(*problem, 1.5f);
        return;
    }
    // On false isRedeemed is still unset, so GO can be pressed again with the same or a corrected
    // account.
    if (!CashOutRedeem::submitItem(currency, index, rdmItem, account)) return;
    isRedeemed = true;
    Ref<PopupInputEmail> self = ref<PopupInputEmail>();
    world()
        .tweens()
        .delayedCall(CLOSE_DELAY,
                     [self] {
                         // The close button may have been used during the delay and the popup
                         // destroyed, hence the check of the Ref.
                         if (PopupInputEmail* p = self.get()) p->Close();
                     })
        .setUnscaled(true)
        .setOwner(this);
}

void PopupInputEmail::onClickTextTerms() {
    // Without a system service or a configured address the press does nothing.
    auto& s = platform::services();
    if (s.system && !s.settings.termsUrl.empty()) s.system->openUrl(s.settings.termsUrl);
}
