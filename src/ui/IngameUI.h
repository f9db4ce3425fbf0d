#pragma once
#include <string>
#include <vector>

#include "app/ActionQueue.h"
#include "app/EventManager.h"
#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"
#include "ui/BoosterConfirmUI.h"
#include "ui/CommentUI.h"
#include "ui/ItemLifeUI.h"
#include "ui/ScoreMultiplierUI.h"
#include "ui/UIDirectorDiamond.h"

// The HUD around the board: score and best score, the multiplier badge, the five lives, the
// praise comments, the blast dim and the buttons. The board drives it; it holds no rules but
// how comments queue and how numbers read. One per game scene.
class IngameUI : public engine::Node, public EventListener<RdmStatusChangedEvent> {
public:
    static constexpr int LIFE_COUNT = 5;
    static constexpr float BLAST_DIM_ALPHA = 0.1f;

    IngameUI();
    ~IngameUI() override;
    static IngameUI* instance;

    engine::Ref<engine::Text> textScore, textBestScore;
    engine::Ref<ScoreMultiplierUI> scoreMultiplierUI;
    engine::Ref<CommentUICounter> commentMultiMerge, commentComboChain;
    engine::Ref<CommentUI> commentNumberUp;
    engine::Ref<engine::Image> blastDim;
    engine::Ref<engine::Button> button24hEvent;
    std::vector<engine::Ref<BoosterConfirmUI>> listBoosterConfirmUI;
    std::vector<engine::Ref<ItemLifeUI>> lifeUIItems;  // left to right
    engine::Ref<UIDirectorDiamond> diamondCounter;
    engine::Ref<engine::Text> textDiamonds;             // the counter's label
    engine::Ref<engine::Node> cashGroup;                // the cash balances, shown with the reward gate open
    engine::Ref<engine::Node> numberRewardDisplay;      // shown with the reward gate open
    engine::Ref<engine::Button> buttonDailyReward;      // shown with the reward gate open
    int lastScore = 0;
    int lastMultiple = 1;
    bool startsMusic = true;  // false when a board starts the music with its new game
    Vantor::ActionQueue commentQueue{0.f};

    void onCreated() override;
    void onActivated() override;
    void onDeactivated() override;
    void onFirstFrame() override;
    void OnEvent(RdmStatusChangedEvent e) override;

    // Called by the board.
    void setTextScore(int score);  // counts up from lastScore over 0.4 x dm s
    void setTextBestScore(int bestScore);
    void setScoreMultiple(int multiple);
    void showMultiMergeComment(int multiMerge);
    void showComboChainComment(int chainMerge);
    void showMultiMergeAndChainMergeComment(int multiMerge, int comboChain);
    void showNumberAndDifficultyUpComment() { showNumberUpComment(); }
    void showNumberUpComment();
    void showBlastDim();
    void hideBlastDim();
    void showBoosterConfirmUI(BoosterType type);
    void hideBoosterConfirmUI(BoosterType type);
    void setupButton24hEvent(bool isEnabled);

    // Button handlers.
    void onClickButtonMenu();
    void onClickButtonDailyReward();
    void onClickDiamondCounter();
    void onClickButtonCashOutPP();
    void onClickButtonCashOutAM();
    void onClickButton24hEvent();

    void refreshDiamonds(bool punch = false);
    void refreshCashGroup();  // setupForRdm with the current gate
    // The cash balances, the number-reward display and the daily-reward button show exactly
    // while the gate is open.
    void setupForRdm(bool isRdmEnabled);

    static std::string formatScore(int score);           // "#,##0"
    static std::string formatBestScore(int bestScore);   // "Best: #,##0"

private:
    void build();
    void queueComment(CommentUI* comment, int count);
    engine::Tween scoreTween_, dimTween_;
};
