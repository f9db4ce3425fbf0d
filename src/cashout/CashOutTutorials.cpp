/*
 * Builds the one-page tutorials in code. The CashOutTutorial constructor lays out the dim, the
 * panel with its texts, the skip button and the touch receiver, and leaves references to the last
 * two for TutorialDirector; the two derived classes only supply their name and texts.
 */
#include "cashout/CashOutTutorials.h"

#include "cashout/CashOutUi.h"
#include "platform/engine/World.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ::ui;

CashOutTutorial::CashOutTutorial(std::string name, const std::string& title, const std::string& message)
    : TutorialDirector(std::move(name)) {
    TutorialItem* page = addPage("Page1");
    addImage(*page, "Dim", Color(0, 0, 0, 0.72f), size());
    auto* panel = addPanel(*page, "Panel", {900, 520}, {0, -80});
    // The texts stack without overlapping inside the panel's -260 to 260: title from -210 to -110,
    // message from -90 to 110, hint from 160 to 220. A longer message has to fit its 820 by 200
    // box.
    addShadowedText(*panel, "TextTitle", title, 64, {820, 100}, {0, -160}, palette::GOLD);
    cashout::look::addWrappedText(*panel, "TextMessage", message, 44, {820, 200}, {0, 10});
    addText(*panel, "TextTapToContinue", "Tap to continue", 36, {600, 60}, {0, 190}, palette::TEXT_MUTED, true);
    page->buttonSkip = addButton(*page, "ButtonSkip", "Skip", {260, 100},
                                 {REFERENCE_WIDTH * 0.5f - 170, -REFERENCE_HEIGHT * 0.5f + 170}, ButtonStyle::Grey, nullptr)
                           ->ref<Button>();
    // Over the page, and not part of it: the page stops taking touches as soon as it leaves.
    auto* receiver = add<TouchDownOneTime>("TouchReceiver", size());
    touchReceiver = receiver->ref<TouchDownOneTime>();
    receiver->setAsFirstSibling();
}

Tutorial24hMenu::Tutorial24hMenu()
    : CashOutTutorial(CLASS_NAME, "24-HOUR CASH OUT",
                      "Your 24-hour PayPal cash-out is open: add your account and cash out your whole balance at once!") {}

TutorialOpen24hAM::TutorialOpen24hAM()
    : CashOutTutorial(CLASS_NAME, "AMAZON CASH OUT",
                      "The 24-hour Amazon cash-out is open now: cash out your whole Amazon balance at once!") {}
