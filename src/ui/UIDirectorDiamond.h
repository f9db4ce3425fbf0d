#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Text.h"
#include "ui/CFxIcon.h"
#include "ui/InstanceStack.h"

// A diamond counter on screen: the balance, and a press opens the diamond store. Every active
// counter is listed in InstanceStack<UIDirectorDiamond>; effects run on instance(), the most
// recently activated one, and bring the others up to date with refreshAll().
//
// The balance is always changed first (DiamondHelper::update); the effects then count the
// label from balance - amount up to the balance. Their completion callbacks run even when the
// counter goes away mid-effect: a reward flow waiting on one must never hang.
class UIDirectorDiamond : public engine::Button, public InstanceStack<UIDirectorDiamond> {
public:
    static constexpr const char* CLASS_NAME = "UIDirectorDiamond";
    static constexpr int64_t SHORTENING_THRESHOLD = 1000000000;
    static constexpr const char* SHORT_DECIMAL_FORMAT = "#,##0.##";

    explicit UIDirectorDiamond(std::string name = CLASS_NAME, engine::Vec2 size = {250, 92});

    engine::Ref<engine::Text> textValueUI;
    engine::Ref<engine::Node> iconDiamond;  // where the flying icons land
    // Makes one flying icon; empty: a gem.
    std::function<std::unique_ptr<CFxIcon>()> iconTemplate;
    float fxRadius = 220;  // the longest outward jump of an icon, in interface units
    int64_t shorteningThreshold = SHORTENING_THRESHOLD;

    // 30 icons 0.05 s apart, each flying 1 s after an outward jump, with the collect sound.
    static CollectingFxOption defaultCollectingFxOption();
    // From the call to the end of the count-up, when onComplete runs.
    static float collectingFxDuration(const CollectingFxOption& o) { return o.duration + o.spawnInterval * o.spawnCount; }

    void onActivated() override;
    void onDeactivated() override;
    void refresh() override;  // shows the current balance
    void onClickCounter();    // opens the diamond store

    // "#,##0", or from the threshold on shortened with K, M or B ("1.5B").
    static std::string formatAmount(int64_t value, int64_t threshold = SHORTENING_THRESHOLD);
    void updateUIText(int64_t value);

    // Counts the label from balance - amount to the balance over duration seconds, then
    // refreshes every counter and runs onComplete.
    void raiseUpDiamondText(int amount, float duration, std::function<void()> onComplete = nullptr);
    // Icons burst from worldPos and fly into iconDiamond while the label counts up (see
    // defaultCollectingFxOption for the timing); fxOption null takes the defaults. An amount
    // of 0 or less shows no effect and completes at once.
    void showCollectingFx(engine::Vec2 worldPos, int amount, std::function<void()> onComplete = nullptr,
                          const CollectingFxOption* fxOption = nullptr);

    // The fly-in on the counter on screen; with none, the effect is skipped and onComplete runs
    // at once.
    static void showCollectingFxOnScreen(engine::Vec2 worldPos, int amount, std::function<void()> onComplete);

private:
    void countUp(int64_t from, int64_t to, float delay, float duration, std::function<void()> onComplete);
    void spawnIcon(engine::Vec2 burst, const CollectingFxOption& o);
};
