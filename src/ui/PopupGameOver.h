#pragma once
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Text.h"
#include "ui/Popup.h"
#include "ui/UIDirectorDiamond.h"

// The end of a game: the final score counted up, the high-score list updated, one diamond per
// full 800 points (at most 200) paid at once, an offer to double them for a rewarded video, and
// a new game through the scene fade. The back key does nothing here.
class PopupGameOver : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupGameOver";
    static constexpr int SCORE_PER_DIAMOND = 800;
    static constexpr int MAX_DIAMOND_REWARD = 200;

    PopupGameOver();

    engine::Ref<engine::Text> textScoreValue, textDiamondReward;
    engine::Ref<engine::Node> bannerNewBest, iconDiamondReward;
    engine::Ref<engine::Button> buttonX2Reward;
    engine::Ref<UIDirectorDiamond> diamondCounter;
    int diamondReward = 0;
    bool touchLocked = false;  // while the doubled reward is paid out

    static int diamondRewardFor(int score);

    void onActivated() override;
    bool onBackPress() override { return BACK_PRESS_DISABLED; }
    void updateUI();
    void onClickButtonX2Reward();
    void onClickButtonNoThank();
    void loadNewGame();

private:
    // Each label's count-up carries its own tag, so that re-counting one leaves the other be.
    void countLabel(engine::Text* label, const void* tag, int from, int to, float duration, float delay);
    char scoreCountTag_ = 0, diamondCountTag_ = 0;
};
