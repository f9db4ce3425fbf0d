#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/widgets/Text.h"
#include "ui/Popup.h"

// What a dialog's buttons do. The caller sets the actions on the listener it got back from
// CanvasGlobal::showDialogOneButton / showDialogTwoButton.
class DialogListener {
public:
    std::function<void()> button1Action;  // the left (or only) button
    std::function<void()> button2Action;  // the right button

    DialogListener& setActionOnButtonClick(std::function<void()> action) {
        button1Action = std::move(action);
        return *this;
    }
    DialogListener& setActionOnLeftButtonClick(std::function<void()> action) { return setActionOnButtonClick(std::move(action)); }
    DialogListener& setActionOnRightButtonClick(std::function<void()> action) {
        button2Action = std::move(action);
        return *this;
    }
};

// The generic message box, with one button ("DialogOneButton") or two ("DialogTwoButton").
class Dialog : public Popup {
public:
    static constexpr const char* CLASS_NAME = "Dialog";
    static constexpr const char* ID_ONE_BUTTON = "DialogOneButton";
    static constexpr const char* ID_TWO_BUTTON = "DialogTwoButton";

    Dialog(std::string id, bool twoButtons);

    engine::Ref<engine::Text> textTitle, textContent, textButtonLeft, textButtonRight;
    std::shared_ptr<DialogListener> listener;

    // An empty title hides the title label (until a later call gives one).
    void setText(const std::string& title, const std::string& content, const std::string& button,
                 std::shared_ptr<DialogListener> newListener);
    void setText(const std::string& title, const std::string& content, const std::string& buttonLeft,
                 const std::string& buttonRight, std::shared_ptr<DialogListener> newListener);

    // Runs the button's action once (it is cleared), then closes. Ignored while closing.
    void onClickButtonLeft();
    void onClickButtonRight();

private:
    void pressed(std::function<void()> DialogListener::*action);
};

class DialogHelper {
public:
    static void showDialogNewChapterComingSoon();
};
