/*
 * Builds the message box and runs the caller's actions on its buttons. The listener is shared with
 * the caller, who may fill it in after the dialog has opened, because an action is looked up only
 * at the press. Both buttons go through pressed(), which takes the action, runs it and then closes
 * the dialog.
 */
#include "ui/Dialog.h"

#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;

namespace {
constexpr Vec2 PANEL_SIZE{880, 660};
}

Dialog::Dialog(std::string id, bool twoButtons) : Popup(std::move(id)) {
    hasAnimator = true;
    auto* panel = ui::addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    textTitle = ui::addShadowedText(*panel, "TextTitle", "", 64, {780, 100}, {0, -228}, ui::palette::GOLD)->ref<Text>();
    auto* content = ui::addText(*panel, "TextContent", "", 46, {760, 250}, {0, -40}, ui::palette::TEXT_MUTED);
    content->setLineSpacing(1.1f);
    textContent = content->ref<Text>();
    Ref<Dialog> self = ref<Dialog>();
    auto left = [self] {
        if (Dialog* d = self.get()) d->onClickButtonLeft();
    };
    auto right = [self] {
        if (Dialog* d = self.get()) d->onClickButtonRight();
    };
    if (twoButtons) {
        auto* l = ui::addButton(*panel, "ButtonLeft", "Cancel", {350, 136}, {-195, 200}, ui::ButtonStyle::Grey, left);
        auto* r = ui::addButton(*panel, "ButtonRight", "OK", {350, 136}, {195, 200}, ui::ButtonStyle::Green, right);
        textButtonLeft = static_cast<Text*>(l->find("Label"))->ref<Text>();
        textButtonRight = static_cast<Text*>(r->find("Label"))->ref<Text>();
    } else {
        // The only button takes the left button's name and handler, so it runs button1Action.
        auto* b = ui::addButton(*panel, "ButtonLeft", "OK", {460, 136}, {0, 200}, ui::ButtonStyle::Green, left);
        textButtonLeft = static_cast<Text*>(b->find("Label"))->ref<Text>();
    }
}

void Dialog::setText(const std::string& title, const std::string& content, const std::string& button,
                     std::shared_ptr<DialogListener> newListener) {
    if (Text* t = textTitle.get()) {
        // Hidden rather than freed: the label is referenced here and reused by later dialogs.
        t->setActive(!title.empty());
        if (!title.empty()) t->setText(title);
    }
    if (Text* t = textContent.get()) t->setText(content);
    if (Text* t = textButtonLeft.get()) t->setText(button);
    // Replacing the listener detaches the dialog from the previous caller's actions, which matters
    // because the cached dialog is reused.
    listener = std::move(newListener);
}

void Dialog::setText(const std::string& title, const std::string& content, const std::string& buttonLeft,
                     const std::string& buttonRight, std::shared_ptr<DialogListener> newListener) {
    setText(title, content, buttonLeft, std::move(newListener));
    if (Text* t = textButtonRight.get()) t->setText(buttonRight);
}

void Dialog::pressed(std::function<void()> DialogListener::*action) {
    if (isClosing() || !activeInHierarchy()) return;
    std::function<void()> run;
    if (listener) {
        // Taken out and cleared before it runs, so another press cannot run it twice. The local
        // copy also keeps the function alive if the action replaces the listener.
        run = std::move((*listener).*action);
        (*listener).*action = nullptr;
    }
    Ref<Dialog> self = ref<Dialog>();
    // The action may destroy this dialog or reopen it. If the serial was 3 before the action and
    // is 4 after it, the box now shows a new message and must stay open.
    const uint64_t serial = openSerial();
    if (run) run();
    // An action that opened this same dialog again keeps it open.
    if (Dialog* d = self.get(); d && d->openSerial() == serial) d->Close();
}

void Dialog::onClickButtonLeft() { pressed(&DialogListener::button1Action); }
void Dialog::onClickButtonRight() { pressed(&DialogListener::button2Action); }

void DialogHelper::showDialogNewChapterComingSoon() {
    if (CanvasGlobal* cg = CanvasGlobal::instance)
        cg->showDialogOneButton("Coming soon", "New chapters will be coming soon. Please stay tuned for more updates!", "Ok");
}
