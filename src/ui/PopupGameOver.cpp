/*
 * Shows the result of a finished game, settles it and leads to the next one. Activation runs
 * updateUI, which ends the saved game, pays the diamonds, updates the high-score list and starts
 * the count-ups; the animations only display what is already booked. The player then either
 * declines, which starts a new game at once, or watches a video, which pays the same reward again
 * and starts the new game after the collecting effect. diamondReward and touchLocked carry the
 * state between these steps.
 */
#include "ui/PopupGameOver.h"

#include <algorithm>
#include <cmath>

#include "ads/AnalyticHelper.h"
#include "app/Format.h"
#include "app/GameProgress.h"
#include "app/PlayerPrefsX.h"
#include "app/SceneHelper.h"
#include "board/GameController.h"
#include "platform/engine/World.h"
#include "ui/SoundManager.h"
#include "ui/UiKit.h"
#include "ui/UiLinks.h"

using namespace engine;
using namespace ui;

namespace {
constexpr Vec2 PANEL_SIZE{900, 1240};
constexpr const char* X2_ITEM_ID = "x2_reward";
constexpr Vec2 COUNTER_POS{380, -860};

std::string grouped(int v) { return app::formatString("{0:#,##0}", v); }
}  // namespace

PopupGameOver::PopupGameOver() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE, {0, 20});
    animatedPanel = panel->ref();
    addTitleBar(*panel, "GAME OVER", PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Red), lipColor(ButtonStyle::Red));

    // The new-best ribbon, with its two folded ends.
    auto* banner = panel->add<Node>("BannerNewBest");
    banner->setPosition({0, -400});
    banner->setSize({560, 110});
    banner->setRotation(-4);
    addPolygon(*banner, "EndL", palette::GOLD_DARK, {{-330, -40}, {-250, -40}, {-250, 50}, {-330, 50}, {-300, 5}, {-330, -40}});
    addPolygon(*banner, "EndR", palette::GOLD_DARK, {{330, -40}, {250, -40}, {250, 50}, {330, 50}, {300, 5}, {330, -40}});
    addImage(*banner, "Face", palette::GOLD, {540, 104}, {}, 20);
    addText(*banner, "TextNewBest", "NEW BEST!", 64, {500, 100}, {0, -2}, palette::TEXT_DARK, true);
    bannerNewBest = banner->ref();

    addText(*panel, "TextScoreCaption", "SCORE", 44, {600, 60}, {0, -275}, palette::TEXT_MUTED, true);
    textScoreValue = addShadowedText(*panel, "TextScoreValue", "0", 150, {800, 170}, {0, -160})->ref<Text>();

    // The diamond reward in an inset box.
    auto* box = addImage(*panel, "RewardBox", palette::PANEL_INNER, {700, 200}, {0, 60}, 40);
    (void)box;
    addText(*panel, "TextRewardCaption", "REWARD", 36, {400, 50}, {0, -10}, palette::TEXT_MUTED, true);
    iconDiamondReward = addGem(*panel, "IconDiamondReward", 96, {-90, 80})->ref();
    textDiamondReward = addShadowedText(*panel, "TextDiamondReward", "0", 90, {260, 110}, {60, 76}, palette::GEM)->ref<Text>();

    Ref<PopupGameOver> self = ref<PopupGameOver>();
    auto* x2 = addButton(*panel, "ButtonX2Reward", "x2 DIAMONDS", {660, 150}, {0, 300}, ButtonStyle::Orange, [self] {
        if (PopupGameOver* p = self.get()) p->onClickButtonX2Reward();
    });
    // A play mark on the button says a video is involved.
    addCircle(*x2, "PlayBack", Color(1, 1, 1, 0.9f), 80, {-240, -4});
    addPolygon(*x2, "Play", lipColor(ButtonStyle::Orange), playTriangles(34), {-236, -4});
    if (Node* label = x2->find("Label")) {
        label->setPosition({50, -2});
        label->setSize({480, 150});
    }
    buttonX2Reward = x2->ref<Button>();
    addButton(*panel, "ButtonNoThank", "No, thanks", {420, 110}, {0, 470}, ButtonStyle::Grey, [self] {
        if (PopupGameOver* p = self.get()) p->onClickButtonNoThank();
    });

    // The balance the reward flies into, above the dim where the HUD shows its own.
    auto* counter = add<UIDirectorDiamond>();
    counter->setPosition(COUNTER_POS);
    counter->onClick = nullptr;
    diamondCounter = counter->ref<UIDirectorDiamond>();
}

// Integer division drops the remainder: 799 gives 0, 800 gives 1 and 4,000 gives 5. From 160,000
// on the result stays at 200, and a negative score gives 0.
int PopupGameOver::diamondRewardFor(int score) { return std::clamp(score / SCORE_PER_DIAMOND, 0, MAX_DIAMOND_REWARD); }

// Each activation settles a game and pays its reward, so the popup must be activated just once per
// finished game.
void PopupGameOver::onActivated() {
    Popup::onActivated();
    updateUI();
}

void PopupGameOver::countLabel(Text* label, const void* tag, int from, int to, float duration, float delay) {
    if (!label) return;
    // The callbacks hold the label through a Ref, since it can be gone before the count ends.
    Ref<Text> l = label->ref<Text>();
    world().tweens()
        .value(static_cast<float>(from), static_cast<float>(to), duration, [l](float v) {
            if (Text* t = l.get()) t->setText(grouped(static_cast<int>(std::trunc(v))));
        })
        .setEase(Ease::Linear)
        .setDelay(delay)
        .setOwner(this)
        .setTarget(tag)
        .onComplete([l, to] {
            // Sets the exact integer at the end, because the tween runs in floats, which cannot
            // hold every integer above 16,777,216.
            if (Text* t = l.get()) t->setText(grouped(to));
        });
}

void PopupGameOver::updateUI() {
    auto& tw = world().tweens();
    // A previous showing may still be counting.
    tw.killTarget(&scoreCountTag_);
    tw.killTarget(&diamondCountTag_);
    // A doubled reward leaves the lock set when the popup closes; without this reset both buttons
    // would stay dead at the next showing.
    touchLocked = false;
    if (Text* t = textScoreValue.get()) t->setText("0");
    if (Text* t = textDiamondReward.get()) t->setText("0");

    // Read once, before the game is ended below, so that the label, the reward and the high-score
    // list all use the same number.
    const int score = currentScore();
    countLabel(textScoreValue.get(), &scoreCountTag_, 0, score, 0.8f, 0.5f);

    // Kept in the member because the delayed call and the doubling read it later.
    diamondReward = diamondRewardFor(score);
    // The game ends in the same transaction as the reward it pays (the diamonds' save commits
    // the removal of the saved game): a restart never plays on, and pays again for, a game
    // whose reward was paid, and a kill before finds the game as it was before its last tap.
    GameController::endCurrentGame(/*commit=*/false);
    addDiamonds(diamondReward);
    if (Button* b = buttonX2Reward.get()) b->setInteractable(diamondReward > 0);

    Ref<PopupGameOver> self = ref<PopupGameOver>();
    // The score's count-up starts after 0.5 s and takes 0.8 s, so it is over at 1.3 s and the
    // diamonds follow at 1.5 s. The call carries the diamond label's tag: doubling before then
    // cancels it, and it cannot restart the label from 0 afterwards.
    tw.delayedCall(1.5f, [self] {
          PopupGameOver* p = self.get();
          if (!p) return;
          if (p->diamondReward > 0)
              if (Node* icon = p->iconDiamondReward.get()) showDiamondCollectingFx(icon->worldPosition(), p->diamondReward, nullptr);
          p->countLabel(p->textDiamondReward.get(), &p->diamondCountTag_, 0, p->diamondReward, 0.8f, 0);
      })
        .setOwner(this)
        .setTarget(&diamondCountTag_);

    // Compared before the list takes this score.
    if (Node* banner = bannerNewBest.get()) banner->setActive(GameProgress::getBestScore() < score);
    GameProgress::updateToHighscore(score);
    Vantor::PlayerPrefsX::Save();  // the removal, when nothing above saved the store

    if (SoundManager* sm = SoundManager::instance) sm->playGameOver();
}

void PopupGameOver::onClickButtonX2Reward() {
    // The lock is not set here but when the video pays, so a video that brings no reward leaves
    // both buttons usable.
    if (touchLocked || diamondReward == 0 || isClosing()) return;
    AnalyticHelper::logEvent("request_watch_rewarded_ad", {{"item_id", X2_ITEM_ID}});
    Ref<PopupGameOver> self = ref<PopupGameOver>();
    showRewardedVideoValidated(
        [self] {
            PopupGameOver* p = self.get();
            // Tested again because the state may have changed during the video: if two requests
            // were made, only the first callback pays.
            if (!p || p->touchLocked) return;
            p->touchLocked = true;
            const int reward = p->diamondReward;
            addDiamonds(reward);
            // Only the diamond label counts again; the score's count-up goes on.
            world().tweens().killTarget(&p->diamondCountTag_);
            // The first half was paid when the popup opened, so only one more reward is added
            // while the label shows the total: with 5 diamonds it runs from 5 to 10.
            p->countLabel(p->textDiamondReward.get(), &p->diamondCountTag_, reward, reward * 2, 0.5f, 0);
            AnalyticHelper::logEvent("watch_rewarded_ad_success", {{"item_id", X2_ITEM_ID}});
            Vec2 from = p->iconDiamondReward ? p->iconDiamondReward->worldPosition() : p->worldPosition();
            // Closing and the scene change wait for the end of the effect. Until then touchLocked
            // keeps the other button from starting a transition of its own.
            showDiamondCollectingFx(from, reward, [self] {
                PopupGameOver* q = self.get();
                if (!q) return;
                q->Close();
                q->loadNewGame();
            });
        },
        nullptr);
}

// Declining costs nothing already earned, as updateUI paid the single reward on opening.
void PopupGameOver::onClickButtonNoThank() {
    if (touchLocked || isClosing()) return;
    Close();
    loadNewGame();
}

void PopupGameOver::loadNewGame() {
    SceneHelper::performSceneTransition(SceneHelper::SN_GAME, 0.5f, 0.5f, 0.3f);
}
