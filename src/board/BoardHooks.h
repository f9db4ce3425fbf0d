#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "app/Events.h"
#include "board/BoardRules.h"
#include "platform/engine/Math.h"

class Cell;
class CellRdm;

// Sounds the board asks for; the sound manager picks the clips.
enum class BoardSound {
    ButtonClick,  // a tap on a tile
    Merge,        // index: the turn's merge streak
    TileDrop,     // a refill
    Feedback,     // praise; index: feedbackSoundIndex (the sound manager clamps it to its list)
    Hint,         // a hint wiggle
};

// Sounds of boosters and blasts.
enum class BoosterSound {
    Upgrade,            // NumberUp raised a tile
    Rearrange,          // the shuffle
    HammerOpening,      // the hammer appears
    RainbowOpening,     // a rainbow blast starts its strike
    RainbowBlast,       // the strike of a rainbow blast or of the hammer
    WinCash,            // the end of a strike
    MagicBlastFly,      // magic blasts leave for their targets
    MagicBlastImpact,   // ... and arrive
    FallOut,            // the whole board falls off
    FeedbackUnbelieve,  // praise after a whole-board drop
};

// Everything the board calls in the parts around it: the HUD, popups, sound, and the later
// board parts (boosters and blasts, cash tiles, missions, meta features, rating, tutorials).
// Every hook is optional; the board calls a hook only when it is set.
//
// Each GameController starts with a copy of BoardHooks::defaults() (process-wide parts fill
// those once at start-up) and then anything built into the same scene after buildGameScene
// may set the hooks of GameController::instance. Hooks run on the main thread, inside frames.
struct BoardHooks {
    // HUD
    std::function<void(int score)> onScoreChanged;
    std::function<void(int bestScore)> onBestScoreChanged;
    std::function<void(int scoreMultiplier)> onMultiplierChanged;
    // After every setLife: icon i is visible exactly when i < life (fade them over 0.3 s).
    std::function<void(int life)> onLifeChanged;
    std::function<void(const board::BoardComment&)> showComment;

    // The last life is gone: open "PopupGameOver". The board stays locked.
    std::function<void()> onGameOver;
    // Asked at a turn end after a tap when currentReached is 9: open the rating popup when the
    // rating helper allows a request, and call onDone exactly once (when it closes, or at once).
    std::function<void(std::function<void()> onDone)> checkToShowPopupRating;
    // 1.5 s after the deal.
    std::function<void()> checkToShowGameplayTutorial;

    std::function<void(BoardSound sound, int index)> playSound;
    // True while something lies over the board (a popup, a tutorial): hints rest meanwhile.
    std::function<bool()> isBoardCovered;

    // Once per game, on the board's first frame right after the deal: banner ad, music.
    std::function<void()> onBoardStarted;
    // 0.5 s after the board started: the automatic 24-hour redeem check (GameController::
    // autoShow24hAM keeps it to once per process).
    std::function<void()> checkToOpen24hAM;
    // The board accepts taps again after a turn (or a booster).
    std::function<void()> onTurnEnded;

    // Cash tiles and cash events.
    std::function<void(bool isRdmEnabled)> setupForRdm;             // new game and every gate change
    std::function<void()> checkToShowFreeCurrencyCard;               // every accepted tap
    std::function<void()> checkToShowComboCardReward;                // turn end; reads and clears the flag
    std::function<void()> checkToShowMergeCardReward;                // turn end; reads and clears the flag
    std::function<void(bool isPP)> onRdmCellLeftBoard;              // a cash tile's disappearance ended

    // Boosters and blasts (GameController::connectBoostersAndBlasts fills the first three with
    // the board's own; a board without them plays with neither).
    std::function<void(Cell& cell)> onClickCellWhileUsingBooster;  // pointer down while a booster waits
    // Every merging group, before processReached updates currentReached.
    std::function<void(const board::MergeGroup& group, engine::Vec2 originWorld, int newNumber)>
        checkToSpawnMagicBlastOnMergeUp;
    // The whole-board search found no group: fire waiting blasts and answer true, or answer false
    // when none waits. A fired blast refills and searches the board again itself.
    std::function<bool()> fireWaitingBlasts;
    std::function<void(BoosterSound sound)> playBoosterSound;
    std::function<void()> showBlastDim;  // a blast is waiting or striking
    std::function<void()> hideBlastDim;
    std::function<void(BoosterType type)> showBoosterConfirmUI;  // the panel of a waiting booster
    std::function<void(BoosterType type)> hideBoosterConfirmUI;

    // Missions: "Combine10", "Combine12", "Combine15", "RainbowBlast".
    std::function<void(std::string_view taskType, int amount)> increaseTaskProgress;

    // Meta features: the end-of-turn pass of the meta controller. It must set isMetaFeaturing
    // (setIsMetaFeaturing(true)) before it returns and clear it when the pass is over; the board
    // unlocks only then. setIsMetaFeaturingAsync(true) while a meta popup is open holds the
    // turn end itself.
    std::function<void()> metaOnMergeUpEnded;
    std::function<void()> showFlyingGift;  // every 30 s while the board exists

    static BoardHooks& defaults();
};
