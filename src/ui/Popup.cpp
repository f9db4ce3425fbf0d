#include "ui/Popup.h"

#include <algorithm>

#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"
#include "ui/SoundManager.h"
#include "ui/TouchDownOneTime.h"
#include "ui/UiCanvas.h"

using namespace engine;

namespace {
constexpr float BACKGROUND_FADE_IN = 0.4f;
constexpr float BACKGROUND_FADE_OUT = 0.2f;
constexpr float ANIMATOR_CLOSE_WAIT = 0.5f;

std::vector<Popup*>& activeList() {
    static std::vector<Popup*> list;
    return list;
}
}  // namespace

Popup::Popup(std::string name) : CanvasGroup(std::move(name)) {
    setSize({REFERENCE_WIDTH, REFERENCE_HEIGHT});
}

Popup::~Popup() {
    BackPressHandler::removeListener(this);
    auto& l = activeList();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

std::vector<std::string> Popup::activePopups() {
    std::vector<std::string> ids;
    for (Popup* p : activeList()) ids.push_back(p->identifier());
    return ids;
}

bool Popup::anyActive() { return !activeList().empty(); }

Popup* Popup::findActive(const std::string& id) {
    for (Popup* p : activeList())
        if (p->identifier() == id) return p;
    return nullptr;
}

void Popup::onActivated() {
    if (joinsBackStack()) BackPressHandler::addListener(this);
    auto& l = activeList();
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Popup::onDeactivated() {
    BackPressHandler::removeListener(this);
    auto& l = activeList();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void Popup::Open() {
    ++openSerial_;
    if (closing_) cancelClose();
    setInteractable(true);
    if (!hasPrivateBackground && !dimBackground) buildDimBackground();
    setAsLastSibling();
    // A back press may have taken the popup off the stack while it was closing.
    if (joinsBackStack() && activeInHierarchy()) BackPressHandler::addListener(this);
    opened_ = preOpened_ = animatingOpen_ = false;

    Ref<Popup> self = ref<Popup>();
    world().tweens().delayedCall(0, [self] {
        Popup* p = self.get();
        if (!p) return;
        p->preOpened_ = true;
        if (!p->animatingOpen_) p->opened_ = true;
        p->notify(PopupAction::PreOpen);
    }).setOwner(this).setTarget(openTag());

    if (hasAnimator) {
        playOpenState();
    } else {
        setAlpha(1);
        animateOpenScripting();
    }
    if (SoundManager* sm = SoundManager::instance) sm->playPopupOpen();
}

void Popup::endOpenAnimation() {
    animatingOpen_ = false;
    if (preOpened_ && !closing_) opened_ = true;
}

void Popup::notify(PopupAction action) {
    Ref<Popup> self = ref<Popup>();
    if (popupListener) {
        auto listener = popupListener;  // it may replace itself
        listener(action);
    }
    if (self) onPopupAction(action);
}

void Popup::buildDimBackground() {
    Node* canvas = UiCanvas::nearest(parent());
    if (!canvas) canvas = parent();
    if (!canvas) return;
    auto* bg = canvas->add<Image>("PopupBackground", backgroundColor, canvas->size());
    bg->raycastTarget = true;  // nothing below the popup takes a touch
    bg->setScale(1);
    bg->setPosition({0, 0});
    // The node's opacity multiplies the colour's own alpha, so it settles at alpha squared.
    bg->setAlpha(0);
    world().tweens().fadeTo(*bg, backgroundColor.a, BACKGROUND_FADE_IN).setEase(Ease::Linear);
    bg->setAsLastSibling();
    if (hideOnTouchOut) {
        auto* catcher = bg->add<TouchDownOneTime>("TouchOut", canvas->size());
        Ref<Popup> self = ref<Popup>();
        catcher->onTouchDown = [self] {
            if (Popup* p = self.get()) p->Close();
        };
    }
    dimBackground = bg->ref();
}

void Popup::cancelClose() {
    auto& tw = world().tweens();
    tw.killTarget(closeTag());
    closing_ = false;
    if (Node* bg = dimBackground.get()) {
        tw.killTarget(bg);
        tw.fadeTo(*bg, backgroundColor.a, BACKGROUND_FADE_OUT).setEase(Ease::Linear);
    }
}

void Popup::playOpenState() {
    Node* panel = animatedPanel ? animatedPanel.get() : this;
    auto& tw = world().tweens();
    beginOpenAnimation();
    setAlpha(0);
    tw.fadeTo(*this, 1, 0.2f).setTarget(openTag());
    panel->setScale(0.7f);
    Ref<Popup> self = ref<Popup>();
    tw.scaleTo(*panel, 1.f, 0.35f).setEase(Ease::OutBack).setTarget(openTag()).onComplete([self] {
        if (Popup* p = self.get()) p->endOpenAnimation();
    });
}

void Popup::playCloseState() {
    Node* panel = animatedPanel ? animatedPanel.get() : this;
    auto& tw = world().tweens();
    tw.fadeTo(*this, 0, 0.2f).setTarget(closeTag());
    tw.scaleTo(*panel, 0.85f, 0.2f).setEase(Ease::InQuad).setTarget(closeTag());
}

void Popup::Close() {
    if (closing_ || !activeInHierarchy()) return;
    closing_ = true;
    opened_ = animatingOpen_ = false;
    setInteractable(false);
    world().tweens().killTarget(openTag());
    if (SoundManager* sm = SoundManager::instance) sm->playPopupClose();
    if (hasAnimator) {
        playCloseState();
        if (Node* bg = dimBackground.get(); bg && !hasPrivateBackground)
            world().tweens().fadeTo(*bg, 0, BACKGROUND_FADE_OUT).setEase(Ease::Linear).setTarget(closeTag());
        runFinishingSteps(ANIMATOR_CLOSE_WAIT);
    } else {
        animateCloseScripting();
    }
}

void Popup::Close(std::function<void()> onClosed) {
    if (!activeInHierarchy()) return;
    // While a close runs, the newer callback replaces the older one and runs when it ends.
    onClosedCallback = std::move(onClosed);
    Close();
}

void Popup::animateCloseScripting() { runFinishingSteps(0); }

void Popup::runFinishingSteps(float duration) {
    Ref<Popup> self = ref<Popup>();
    notify(PopupAction::PreClose);
    if (!self || !closing_) return;  // re-opened from PreClose
    world().tweens().delayedCall(std::max(0.f, duration), [self] {
        if (Popup* p = self.get()) p->finish();
    }).setOwner(this).setTarget(closeTag());
}

void Popup::finish() {
    Ref<Popup> self = ref<Popup>();
    const uint64_t serial = openSerial_;
    if (Node* bg = dimBackground.get()) bg->destroy();
    dimBackground.reset();
    if (popupListener) {
        auto listener = std::move(popupListener);
        popupListener = nullptr;
        listener(PopupAction::Closed);
    }
    if (!self) return;
    // A callback may ask for another close with a callback of its own: that one runs too.
    while (onClosedCallback) {
        auto f = std::move(onClosedCallback);
        onClosedCallback = nullptr;
        f();
        if (!self) return;
    }
    if (!self) return;
    onPopupAction(PopupAction::Closed);
    if (!self || serial != openSerial_) return;  // opened again by a callback: it stays
    closing_ = false;
    disablePopup();
}

void Popup::disablePopup() { setActive(false); }

bool Popup::onBackPress() {
    Close();
    return BACK_PRESS_ENABLED;
}
