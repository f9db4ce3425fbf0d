#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/Currency.h"
#include "app/Events.h"
#include "platform/engine/Node.h"
#include "platform/engine/widgets/CanvasGroup.h"
#include "ui/Dialog.h"
#include "ui/Popup.h"
#include "ui/ResourceLoader.h"
#include "ui/Toast.h"
#include "ui/UiCanvas.h"

class PopupGameOver;
class PopupMenu;
class TutorialDirector;
class PopupCashOut;
class PopupInputEmail;
class PopupOrderRequest;
class PopupRedeem24h;
class PopupInputEmail24h;

// The global canvas: lives for the process above every scene. It holds the popups (loaded
// from "Popups/" + identifier on first use and cached), the toast, the scene-transition cover,
// the back-key handler and the sound manager.
class CanvasGlobal : public engine::Node {
public:
    CanvasGlobal();
    ~CanvasGlobal() override;
    static CanvasGlobal* instance;

    engine::Ref<engine::CanvasGroup> groupSceneTransition;  // the scene switcher's fade cover
    engine::Ref<UiCanvas> globalCanvas;                     // popups and global tutorials go here
    engine::Ref<Toast> toast;
    std::map<std::string, engine::Ref<Popup>> GOCache;      // by popup identifier

    // The root of the global canvas; nullptr before the CanvasGlobal exists.
    static engine::Node* instanceTransform();

    void onCreated() override;

    // Opens (loading and caching on first use) the popup customId, or T's class name when
    // customId is empty, under root (the global canvas when absent). nullptr when the template
    // is missing (a "Coming soon!" toast tells the player) or is not a T.
    template <class T>
    T* openPopupInternal(const std::string& customId = {}, engine::Node* root = nullptr) {
        const std::string key = customId.empty() ? std::string(T::CLASS_NAME) : customId;
        Popup* p = openPopupByKey(key, root);
        auto* t = dynamic_cast<T*>(p);
        if (p && !t) reportWrongType(key);
        return t;
    }
    Popup* openPopup(const std::string& id, engine::Node* root = nullptr) { return openPopupByKey(id, root); }

    // The cached popup id exists and is active.
    bool isAlreadyShown(const std::string& id) const;
    template <class T>
    bool isAlreadyShown() const { return isAlreadyShown(std::string(T::CLASS_NAME)); }
    // Forgets id (the popup object itself is left alone); nothing for an empty or unknown id.
    void clearPopupCache(const std::string& id);

    void showToast(const std::string& message, float lifeTime);
    // Hides the toast when it is showing message (another message is left alone).
    void hideToast(const std::string& message);
    std::shared_ptr<DialogListener> showDialogOneButton(const std::string& title, const std::string& content,
                                                        const std::string& button);
    std::shared_ptr<DialogListener> showDialogTwoButton(const std::string& title, const std::string& content,
                                                        const std::string& buttonLeft, const std::string& buttonRight);

    // Once per installation per prefsKey (stored at once in the plain store): after delay
    // seconds of real time, creates the tutorial template resourceName under parent (the
    // global canvas when absent). false when the key was already set.
    static bool loadOneTimeTutorial(const std::string& prefsKey, const std::string& resourceName, float delay,
                                    engine::Node* parent, std::function<void(TutorialDirector*)> onStart,
                                    std::function<void()> onEndedOrSkipped);

    // Typed openers. Popups whose classes join later open as plain popups until then.
    void showPopupGameOver();
    void showPopupMenu();
    void showPopupDiamondStore();
    void showPopupDailyReward();
    void showPopupBuyBooster(BoosterType boosterType);  // identifier "PopupBooster" + type name
    Popup* showPopupRating();
    Popup* showPopupCardReward();
    // The cash-out list, filled for the currency.
    PopupCashOut* showPopupCashOutPP();
    PopupCashOut* showPopupCashOutAM();
    PopupInputEmail* showPopupInputEmail();
    PopupOrderRequest* showPopupOrderRequest();
    // The 24-hour redeem popups, filled for the currency.
    PopupRedeem24h* showPopupRedeem24h(Vantor::Currency currency);
    void showPopupCashOut24h(Vantor::Currency currency);
    PopupInputEmail24h* showPopupInputEmail24h(Vantor::Currency currency);
    Popup* showPopupWheelBonus();
    Popup* showPopup3DayMission();

private:
    Popup* openPopupByKey(const std::string& key, engine::Node* root);
    void reportWrongType(const std::string& key) const;
    bool duplicate_ = false;
};
