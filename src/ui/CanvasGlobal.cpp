/*
 * Opens popups, dialogs, toasts and one-time tutorials on a canvas that outlives scene changes.
 * The show functions end in openPopupByKey(), which reuses the cached popup for an identifier or
 * instantiates its template, then activates and opens it. Typed openers add a cast and, for some
 * popups, pass the currency in after opening. The cache holds references that can go empty, so
 * each lookup checks that the popup still exists. onCreated() has to run before instance can be
 * used; the static functions cope with a null instance.
 */
#include "ui/CanvasGlobal.h"

#include "app/TimerHost.h"
#include "cashout/Popup24hCashOut.h"
#include "cashout/PopupCashOut.h"
#include "cashout/PopupInputEmail.h"
#include "cashout/PopupInputEmail24h.h"
#include "cashout/PopupOrderRequest.h"
#include "cashout/PopupRedeem24h.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"
#include "ui/PopupGameOver.h"
#include "ui/PopupMenu.h"
#include "ui/SoundManager.h"
#include "ui/TutorialDirector.h"

using namespace engine;

CanvasGlobal* CanvasGlobal::instance = nullptr;

namespace {
// How long the "Coming soon!" toast for a missing popup template stays up.
constexpr float TOAST_SECONDS = 1.5f;
}

CanvasGlobal::CanvasGlobal() : Node("CanvasGlobal") {
    setPosition({REFERENCE_WIDTH / 2, REFERENCE_HEIGHT / 2});
    setSize({REFERENCE_WIDTH, REFERENCE_HEIGHT});
}

CanvasGlobal::~CanvasGlobal() {
    // A duplicate is destroyed while the first canvas is still registered, so only the registered
    // one may clear the pointer.
    if (instance == this) instance = nullptr;
}

// Also nullptr when the CanvasGlobal exists but its canvas node is gone, so callers check the
// result and not just instance.
Node* CanvasGlobal::instanceTransform() { return instance ? instance->globalCanvas.get() : nullptr; }

void CanvasGlobal::onCreated() {
    // A second CanvasGlobal, for example from loading a scene again, removes itself before it
    // builds any children. The first one keeps its popups and stays the registered instance.
    if (instance && instance != this) {
        duplicate_ = true;
        destroy();
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(*this);

    // The order of these children is their stacking order: popups in the canvas, then the toast,
    // then the cover on top.
    globalCanvas = add<UiCanvas>("GlobalCanvas")->ref<UiCanvas>();
    toast = add<Toast>()->ref<Toast>();

    auto* cover = add<CanvasGroup>("groupSceneTransition");
    cover->setSize(size());
    auto* dark = cover->add<Image>("Cover", Color::rgb(0x0B0D1A), size());
    dark->raycastTarget = true;  // nothing under the cover takes a touch while it is up
    cover->setActive(false);
    groupSceneTransition = cover->ref<CanvasGroup>();

    add<BackPressHandler>();
    add<SoundManager>();
}

Popup* CanvasGlobal::openPopupByKey(const std::string& key, Node* root) {
    // Without a root the popup goes to the global canvas. If that is gone too, or the key is
    // empty, nothing opens and no toast appears.
    if (!root) root = globalCanvas.get();
    if (!root || key.empty()) return nullptr;
    Popup* p = nullptr;
    // An entry whose popup was destroyed gives null here. The popup is then instantiated again and
    // the entry overwritten, so a stale entry needs no clean-up.
    if (auto it = GOCache.find(key); it != GOCache.end()) p = it->second.get();
    if (!p) {
        const std::string path = ResourceLoader::getPathPopup(key);
        auto node = world().resources().instantiate(path);
        // Nothing is cached on failure, so the next call for this key tries the template again.
        if (!node) {
            platform::log::warn("popup template missing: " + path);
            showToast("Coming soon!", TOAST_SECONDS);
            return nullptr;
        }
        // Checked before the node joins the tree: returning here drops the only owner, so the
        // wrong node is freed and not left on the canvas. It also makes the static_cast below
        // valid.
        if (!dynamic_cast<Popup*>(node.get())) {
            platform::log::error("popup template is not a popup: " + path);
            return nullptr;
        }
        node->setName(key);  // a popup's node is named after its identifier
        p = static_cast<Popup*>(root->addChild(std::move(node)));
        GOCache[key] = p->ref<Popup>();
    }
    // A cached popup may still sit under the root of its previous opening, so it is moved each
    // time. It is made active before Open() runs.
    p->setParent(root);
    p->setActive(true);
    p->Open();
    return p;
}

// Called by openPopupInternal() when the cast to the requested class fails and the opener gets
// nullptr.
void CanvasGlobal::reportWrongType(const std::string& key) const {
    platform::log::error("popup " + key + " is not of the class its opener expects");
}

bool CanvasGlobal::isAlreadyShown(const std::string& id) const {
    auto it = GOCache.find(id);
    if (it == GOCache.end()) return false;
    Popup* p = it->second.get();
    // Needs active parents as well: a popup that is itself active under a hidden root does not
    // count as shown.
    return p && p->activeInHierarchy();
}

void CanvasGlobal::clearPopupCache(const std::string& id) {
    if (id.empty()) return;
    // The next open of this id instantiates a fresh popup, even if the old one still exists.
    GOCache.erase(id);
}

void CanvasGlobal::showToast(const std::string& message, float lifeTime) {
    Toast* t = toast.get();
    if (!t) return;
    t->show(message, lifeTime);
    // Messages sit above popups, but never above the scene-transition cover.
    if (CanvasGroup* cover = groupSceneTransition.get(); cover && cover->activeSelf()) cover->setAsLastSibling();
}

void CanvasGlobal::hideToast(const std::string& message) {
    // The text is compared so that a late hide cannot remove a newer message that has replaced the
    // caller's own.
    if (Toast* t = toast.get(); t && t->showing() && t->message() == message) t->hide();
}

std::shared_ptr<DialogListener> CanvasGlobal::showDialogOneButton(const std::string& title, const std::string& content,
                                                                  const std::string& button) {
    // Created before the dialog opens and returned even when it fails to open, so callers can set
    // actions without a null check. The dialog shares this object, so actions set after the return
    // still reach its buttons.
    auto listener = std::make_shared<DialogListener>();
    if (Dialog* d = openPopupInternal<Dialog>(Dialog::ID_ONE_BUTTON)) d->setText(title, content, button, listener);
    return listener;
}

std::shared_ptr<DialogListener> CanvasGlobal::showDialogTwoButton(const std::string& title, const std::string& content,
                                                                  const std::string& buttonLeft,
                                                                  const std::string& buttonRight) {
    auto listener = std::make_shared<DialogListener>();
    if (Dialog* d = openPopupInternal<Dialog>(Dialog::ID_TWO_BUTTON))
        d->setText(title, content, buttonLeft, buttonRight, listener);
    return listener;
}

bool CanvasGlobal::loadOneTimeTutorial(const std::string& prefsKey, const std::string& resourceName, float delay,
                                       Node* parent, std::function<void(TutorialDirector*)> onStart,
                                       std::function<void()> onEndedOrSkipped) {
    auto* store = platform::services().plain;
    // Any stored value above 0 means seen. Without a store nothing can be remembered, so the
    // tutorial is scheduled on each call.
    if (store && store->getInt(prefsKey, 0) > 0) return false;
    // Counted as seen from now on, even if the app stops before the tutorial shows.
    if (store) {
        store->setInt(prefsKey, 1);
        store->save();
    }
    // Remembered separately because an empty parentRef later on could mean either that no parent
    // was given or that it was destroyed during the delay. Only the first case may fall back to
    // the global canvas.
    const bool toGlobal = parent == nullptr;
    Ref<Node> parentRef = parent ? parent->ref() : Ref<Node>();
    Tween t = world().tweens().delayedCall(delay, [=] {
        Node* p = toGlobal ? instanceTransform() : parentRef.get();
        if (!p) {
            platform::log::warn("tutorial " + resourceName + " dropped: its parent is gone");
            return;
        }
        auto node = world().resources().instantiate(resourceName);
        auto* tut = dynamic_cast<TutorialDirector*>(node.get());
        if (!tut) {
            platform::log::error("tutorial template missing or not a tutorial: " + resourceName);
            return;
        }
        // Set before the node is attached, so the callback is in place for whatever the tutorial
        // does on being added. tut stays valid after the move below, since only ownership passes
        // to the parent.
        tut->onTutEndedOrSkipped = onEndedOrSkipped;
        p->addChild(std::move(node));
        if (onStart) onStart(tut);
    });
    t.setUnscaled(true);
    // The timer belongs to the global canvas when there is one, otherwise to the application's
    // timer host. It is not tied to parent, whose loss is handled inside the callback.
    if (Node* host = instance ? static_cast<Node*>(instance) : app::timerHost()) t.setOwner(host);
    return true;
}

void CanvasGlobal::showPopupGameOver() { openPopupInternal<PopupGameOver>(); }
void CanvasGlobal::showPopupMenu() { openPopupInternal<PopupMenu>(); }
void CanvasGlobal::showPopupDiamondStore() { openPopup("PopupDiamondStore"); }
void CanvasGlobal::showPopupDailyReward() { openPopup("PopupDailyReward"); }
void CanvasGlobal::showPopupBuyBooster(BoosterType boosterType) {
    openPopup("PopupBooster" + std::string(enumName(boosterType)));
}
Popup* CanvasGlobal::showPopupRating() { return openPopup("PopupRating"); }
Popup* CanvasGlobal::showPopupCardReward() { return openPopup("PopupCardReward"); }
// Both currencies share one cache key, so at most one cash-out popup exists at a time.
PopupCashOut* CanvasGlobal::showPopupCashOutPP() {
    // The cached popup may still be filled for the other currency from its last opening, so
    // setData() runs on each open.
    PopupCashOut* p = openPopupInternal<PopupCashOut>();
    if (p) p->setData(Vantor::Currency::PayPal);
    return p;
}
PopupCashOut* CanvasGlobal::showPopupCashOutAM() {
    PopupCashOut* p = openPopupInternal<PopupCashOut>();
    if (p) p->setData(Vantor::Currency::Amazon);
    return p;
}
PopupInputEmail* CanvasGlobal::showPopupInputEmail() { return openPopupInternal<PopupInputEmail>(); }
PopupOrderRequest* CanvasGlobal::showPopupOrderRequest() { return openPopupInternal<PopupOrderRequest>(); }
PopupRedeem24h* CanvasGlobal::showPopupRedeem24h(Vantor::Currency currency) {
    PopupRedeem24h* p = openPopupInternal<PopupRedeem24h>();
    if (p) p->setData(currency);
    return p;
}
void CanvasGlobal::showPopupCashOut24h(Vantor::Currency currency) {
    if (Popup24hCashOut* p = openPopupInternal<Popup24hCashOut>()) p->setData(currency);
}
PopupInputEmail24h* CanvasGlobal::showPopupInputEmail24h(Vantor::Currency currency) {
    PopupInputEmail24h* p = openPopupInternal<PopupInputEmail24h>();
    if (p) p->setData(currency);
    return p;
}
Popup* CanvasGlobal::showPopupWheelBonus() { return openPopup("PopupWheelBonus"); }
Popup* CanvasGlobal::showPopup3DayMission() { return openPopup("Popup3DayMission"); }
