#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/widgets/CanvasGroup.h"
#include "ui/BackPressHandler.h"

enum class PopupAction { None = 0, PreOpen = 1, PreClose = 2, Closed = 3 };

constexpr std::string_view enumName(PopupAction a) {
    switch (a) {
        case PopupAction::None: return "None";
        case PopupAction::PreOpen: return "PreOpen";
        case PopupAction::PreClose: return "PreClose";
        case PopupAction::Closed: return "Closed";
    }
    return "";
}

// Base of every modal window. A popup node is the full canvas; its contents are children.
// It is either active (shown, on the back stack) or inactive (cached for the next opening).
//
// The popup itself is a canvas group: closing makes it non-interactable, so a closing popup
// ignores its buttons, and opening it again before the close has finished cancels the close.
class Popup : public engine::CanvasGroup, public BackPressListener {
public:
    explicit Popup(std::string name);
    ~Popup() override;

    engine::Color backgroundColor{12.f / 255, 7.f / 255, 7.f / 255, 200.f / 255};
    bool hasPrivateBackground = false;  // draws its own backdrop: no dim background
    bool hideOnTouchOut = false;        // a touch on the dim background closes the popup
    // The template's own open and close animation (a pop of animatedPanel, or of the whole
    // popup). With it, closing fades the dim background out in 0.2 s and waits 0.5 s.
    bool hasAnimator = false;
    engine::Ref<engine::Node> animatedPanel;
    engine::Ref<engine::Node> dimBackground;  // made at open time; absent when none
    std::function<void(PopupAction)> popupListener;  // cleared after Closed
    std::function<void()> onClosedCallback;          // run once after closing, then cleared

    virtual void Open();
    virtual void animateOpenScripting() {}
    virtual void animateCloseScripting();
    virtual void disablePopup();
    virtual void onPopupAction(PopupAction) {}
    void onActivated() override;
    void onDeactivated() override;
    bool onBackPress() override;

    // Starts the close sequence; ignored while one is already running.
    void Close();
    // Replaces onClosedCallback, then starts the close sequence; while a close is already
    // running, the new callback replaces the old one and runs once, when that close ends.
    void Close(std::function<void()> onClosed);
    void setPopupListener(std::function<void(PopupAction)> listener) { popupListener = std::move(listener); }
    void setOnClosedListener(std::function<void()> onClosed) { onClosedCallback = std::move(onClosed); }

    const std::string& identifier() const { return name(); }
    bool isClosing() const { return closing_; }
    // Shown and done animating in: what a script waits for before pressing its buttons.
    bool isOpened() const { return opened_ && !closing_; }

    // Identifiers of the active popups, oldest first.
    static std::vector<std::string> activePopups();
    static bool anyActive();
    static Popup* findActive(const std::string& id);

protected:
    // PreClose now, then after duration (at least one frame) the rest of the close.
    void runFinishingSteps(float duration);
    // Bracket a scripted open animation so that isOpened() waits for it.
    void beginOpenAnimation() { animatingOpen_ = true; }
    void endOpenAnimation();
    // Tweens of the open and of the close animation carry these targets, so that each can
    // cancel the other.
    const void* openTag() const { return &openTag_; }
    const void* closeTag() const { return &closeTag_; }
    virtual bool joinsBackStack() const { return true; }
    // Counts openings; a handler compares it around a callback to see whether the callback
    // opened this popup again.
    uint64_t openSerial() const { return openSerial_; }

private:
    void buildDimBackground();
    void cancelClose();
    void playOpenState();
    void playCloseState();
    void notify(PopupAction action);
    void finish();

    bool closing_ = false, opened_ = false, preOpened_ = false, animatingOpen_ = false;
    uint64_t openSerial_ = 0;
    char openTag_ = 0, closeTag_ = 0;
};
