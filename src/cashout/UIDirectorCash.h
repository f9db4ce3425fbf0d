#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Currency.h"
#include "cashout/CashCounterRules.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Text.h"
#include "ui/CFxIcon.h"
#include "ui/InstanceStack.h"

// A cash balance on screen: the label and the two collect effects. The balance lives in the
// reward engine; a counter only shows it, read fresh every time (balance()). The effects run
// for an amount that has already been credited and count the label from balance - amount up
// to the balance. Everything an effect starts stops when the counter goes.
//
// UIDirectorCashPP and UIDirectorCashAM are the two kinds; each keeps its own InstanceStack, so
// the collect flow finds the counter on screen of a currency.
class UIDirectorCash : public engine::Button {
public:
    static constexpr float COLLECT_FX_DURATION = cashout::FlyInTiming::FLIGHT;

    UIDirectorCash(std::string name, Vantor::Currency currency, engine::Vec2 size);
    ~UIDirectorCash() override;

    const Vantor::Currency currency;
    float fxRadius = 400;                     // the longest outward jump of an icon
    engine::Ref<engine::Node> icon;           // where the icons land
    engine::Ref<engine::Text> textValueUI;
    engine::Ref<engine::Node> canvasTransform;  // parent of the icons; this counter when absent
    std::function<std::unique_ptr<CFxIcon>()> iconTemplate;  // empty: a coin of the currency
    std::string prefix = cashout::CASH_PREFIX;
    int64_t shorteningThreshold = cashout::CASH_SHORTENING_THRESHOLD;

    double balance() const;
    void updateUIText(double value);

    // flyingCount icons burst from worldPos into icon; the label counts up from 0.9 s on
    // (FlyInTiming). An amount of 0 or less is not counted and completes at once.
    void showCollectingFx(engine::Vec2 worldPos, double amount, int flyingCount, std::function<void()> onComplete = nullptr);
    // The label counts up over 0.8 s after 0.2 s; no icons, no sound.
    void showCollectNonFx(double amount, std::function<void()> onComplete = nullptr);

    // True once this frame's flying sound has started (at most one per frame per counter).
    bool playedSoundThisFrame() const;
    // Flying cash icons of every counter still on screen.
    static int flyingIconCount();

    void onDestroyed() override;

protected:
    virtual void refreshAllOfKind() = 0;  // refresh() on every counter of this kind
    virtual void onClickCounter() = 0;

private:
    void countUp(double amount, float delay, float duration, std::function<void()> onComplete);
    void finishCountUp(uint64_t id);
    void spawnIcon(engine::Vec2 burst);
    std::unique_ptr<CFxIcon> makeIcon() const;

    uint64_t soundFrame_ = UINT64_MAX;
    uint64_t nextCountUp_ = 0;
    // Completions of running count-ups; run when they end, or when the counter goes first.
    std::vector<std::pair<uint64_t, std::function<void()>>> pending_;
    std::vector<engine::Ref<CFxIcon>> icons_;  // this counter's icons still flying
};

// The per-kind part: joins its kind's stack while active and refreshes on activation.
template <class Self>
class UIDirectorCashOf : public UIDirectorCash, public InstanceStack<Self> {
public:
    using UIDirectorCash::UIDirectorCash;

    void onActivated() override {
        UIDirectorCash::onActivated();
        this->joinInstanceStack();
        refresh();
    }
    void onDeactivated() override {
        UIDirectorCash::onDeactivated();
        this->leaveInstanceStack();
    }
    void refresh() override { updateUIText(balance()); }

protected:
    void refreshAllOfKind() override { InstanceStack<Self>::refreshAll(); }
};
