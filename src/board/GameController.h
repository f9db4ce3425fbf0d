#pragma once
#include <array>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "app/Currency.h"
#include "app/EventManager.h"
#include "app/Events.h"
#include "board/BoardHooks.h"
#include "board/BoardRules.h"
#include "board/SavedGame.h"
#include "board/SuitData.h"
#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"

class Cell;
class CellRdm;
class FloatingScore;
class MagicBlast;
class RainbowBlast;

// The board's input lock: taps are accepted only while Idle.
enum class CellState { Idle = 0, Move = 1 };

constexpr std::string_view enumName(CellState s) { return s == CellState::Idle ? "Idle" : "Move"; }

// The board of one game: owns the tiles and the floating marks, and conducts every turn. It
// asks the rules (board/BoardRules.h) what happens and schedules how it looks, with every
// board delay scaled by durationMultiply and tied to this node's lifetime. The node itself is
// the board's transform (blasts shake it); the tile container and the effect layers are its
// children.
class GameController : public engine::Node, public EventListener<RdmStatusChangedEvent> {
public:
    static GameController* instance;  // the board of the current game scene, or nullptr

    static constexpr int BOARD_SIZE_X = board::BOARD_SIZE_X;
    static constexpr int BOARD_SIZE_Y = board::BOARD_SIZE_Y;
    static constexpr int CELL_PP_NUMBER = board::CELL_PP_NUMBER;
    static constexpr int CELL_AM_NUMBER = board::CELL_AM_NUMBER;
    static constexpr int CELL_POOL_SIZE = 30;
    static constexpr int FLOATING_SCORE_POOL_SIZE = 10;
    static constexpr int FLYING_GIFT_TIMER_ID = -9843;
    static constexpr float FLYING_GIFT_INTERVAL = 30.f;
    static constexpr float BOARD_FRAME_SIZE = 1010.f;

    GameController();
    ~GameController() override;

    // Looks of the tiles, cycled by number; must not be empty.
    std::vector<SuitData> listSuitData;
    BoardHooks hooks;  // starts as a copy of BoardHooks::defaults()

    // Model. A place is empty only while tiles disappear and the board refills.
    std::array<std::array<engine::Ref<Cell>, BOARD_SIZE_X>, BOARD_SIZE_Y> cellMatrix{};
    std::vector<engine::Ref<Cell>> cellPool;
    std::vector<engine::Ref<FloatingScore>> floatingScorePool;
    CellState cellState = CellState::Move;
    board::BoardState state;
    BoosterType usingBoosterType = BoosterType::None;
    bool isRdmEnabled = false;
    int rdmCellCount = 0;
    bool isMetaFeaturing = false, isMetaFeaturingAsync = false;
    static bool autoShow24hAM;
    // What runs when a chain has settled: the tap's or the booster's turn end. Set through
    // setTurnEnd, so that a saved game knows which one a cash-tile tap would reuse.
    std::function<void()> onMergeUpEnded;
    bool resumed = false;  // the board was built from a saved game, not dealt
    std::vector<board::MergeGroup> listMergingCells;  // the groups of the current step
    std::vector<engine::Ref<Cell>> shakingTipCells;
    std::deque<int> queuedDrops;  // numbers the next refill tiles take before random ones

    // Blasts waiting for the chain to end, in the order made (at most one rainbow blast).
    std::vector<engine::Ref<MagicBlast>> listMagicBlast;
    std::vector<engine::Ref<RainbowBlast>> listRainbowBlast;
    // The per-scene layer the blasts fly on (the interface's); blastContainer when not set.
    engine::Ref<engine::Node> blastLayer;

    // Views (children of this node).
    engine::Node* boardMask = nullptr;      // clips the tiles to the board
    engine::Node* cellContainer = nullptr;  // the tiles; place positions from Cell::matrixPosition
    // Same place as cellContainer but not clipped: tiles falling off the board in a blast.
    engine::Node* unclippedCellContainer = nullptr;
    engine::Node* fxLayer = nullptr;        // bursts
    engine::Node* floatingScoreContainer = nullptr;
    engine::Node* blastContainer = nullptr;  // blasts, when no interface layer is given

    // Read-only views of the state.
    int score() const { return state.score; }
    int getLife() const { return state.life; }
    float durationMultiply() const { return state.durationMultiply; }
    int currentReached() const { return state.currentReached; }
    bool isUsingBooster() const { return usingBoosterType != BoosterType::None; }
    Cell* cellAt(int row, int col) const;
    board::Grid numbers() const;  // 0 for an empty place
    int cellsCreated() const { return cellsCreated_; }  // ordinary tile objects made so far

    // New game and progression.
    void setupNewGame();
    // The board of a saved game instead of a deal: its tiles pop in, and taps are accepted 1 s
    // later as after a deal.
    void setupResumedGame(const board::SavedGame& game);
    // The game on the board as a record; complete only while the board is Idle.
    board::SavedGame savedGame() const;
    // The game is over (the last life lost, game over shown, or a new game asked for): its
    // saved game goes, and nothing that still settles on this board is saved again. With commit
    // false the removal waits for the encrypted store's next save, so that the caller's own save
    // commits it together with its writes (game over: the reward it pays).
    void endGame(bool commit = true);
    // endGame on the current board; without one, the saved game still goes.
    static void endCurrentGame(bool commit = true);
    void setupForRdm();
    int getRandomCellNumber();
    int getRandomCellNumberOnDrop();
    const SuitData* getRandomSuit(int number) const;
    const SuitData* getNewSuitBaseOnOldSuit(int number) const { return getRandomSuit(number); }
    void processReached(int newNumber);
    void setLife(int n);  // stores min(n, 5); no lower bound
    void updateLife(int delta) { setLife(state.life + delta); }

    // Pools.
    Cell* getCellFromPool();
    // An ordinary tile joins the pool one frame later; a cash tile is destroyed.
    void returnCellToPool(Cell& cell);
    FloatingScore* getFloatingScoreFromPool();
    void returnFloatingScoreToPool(FloatingScore& mark);
    void showFloatingScore(int score, engine::Vec2 worldPosition);
    // A cash tile in the tile container (not placed on the board yet).
    CellRdm* createRdmCell(int number);

    // Cash tiles (GameControllerRdm.cpp).
    // count tiles at distinct random places, in drawing order (at most the whole board).
    std::vector<engine::Ref<Cell>> getRandomCell(int count);
    // Turns an ordinary tile into a cash tile of currency (Amazon, otherwise PayPal) at its
    // place; the old tile goes 0.1 s later. nullptr (and nothing changes) for a cash tile or
    // a tile that is not on the board.
    CellRdm* replaceToRdmCell(Cell& cell, Vantor::Currency currency);
    // A tapped cash tile explodes with its neighbours into a tile of currentReached. No life,
    // no tap count, the chain count stays; the turn end is whatever the last turn left.
    void onClickCellRdm(CellRdm& cell);

    // Turns.
    void clickCell(Cell& cell);
    void checkToMergeUp(std::function<void()> noMerge, std::span<Cell* const> tiles);
    void performMergeUp();
    void dropCellsDown();
    void checkToMergeUpWholeBoard();
    void settleMergeUpEnded(std::function<void()> callback);
    void setTurnEnd(board::TurnEnd turnEnd);
    void mergeUpEndedCallbackOnSwap();
    void mergeUpEndedCallbackOnBooster();
    void decreaseSwapCountToResetScoreMultiplier();
    void playFeedbackSound(int index);
    void countRdmCell();
    void setIsMetaFeaturing(bool f) { isMetaFeaturing = f; }
    void setIsMetaFeaturingAsync(bool f) { isMetaFeaturingAsync = f; }

    // Boosters. Targets and confirmations are taken only while the board is Idle.
    // Plugs boosters and blasts into the turn through the hooks (the game scene does this; a
    // bare board plays without them, as bots and the rules' tests do).
    void connectBoostersAndBlasts();
    void useBooster(BoosterType type);  // a booster button with stock: wait for confirmation
    void onClickIconBoosterConfirm(BoosterType type);
    void onCancelBooster();
    // A tile pressed while a booster waits: NumberUp raises an ordinary tile by two.
    void onClickCellWhileUsingBooster(Cell& cell);
    // Hides the panel, spends one (BoosterHelper announces it) and stops waiting.
    void confirmUseBooster(BoosterType type);
    void increaseCellNumber(Cell& cell);
    void rearrangeAllCells();
    void doHammerBlast();
    // Rainbow blast and hammer: every tile falls off and scores, then the board refills.
    void rainbowDropWholeBoard();
    void processReachedOnRainbowBlast();

    // Blasts.
    void checkToSpawnMagicBlastOnMergeUp(const board::MergeGroup& group, engine::Vec2 originWorld, int newNumber);
    // From the whole-board search when no group is left: true when a blast went off (it
    // refills and searches again itself).
    bool fireWaitingBlasts();
    void doRainbowBlastAction();
    bool doMagicBlastAction();  // false when no blast found a target
    Cell* findLowestCell(std::span<const board::Place> exclude) const;
    engine::Node* getBlastLayer();
    engine::Vec2 blastLayerPosition(engine::Vec2 world);  // a world position in the blast layer
    engine::Vec2 boardCentreOnBlastLayer();
    void shakeBoard(float duration);  // strength 10, 30 vibrations
    void playBoosterSound(BoosterSound s);

    // Hints.
    void startNewFindTipCell();
    void stopFindTipCell();
    void turnOffTipCellShaking();
    bool isTipSearchPending() const { return tipSearch_.active(); }
    // The tile a hint (or the gameplay tutorial) points at, or nullptr when no tap can merge.
    Cell* findTipCell();

    // Holds every timed step of the game under this board while anyone holds it: the turn,
    // hints, the flying-gift timer, tile and blast animations, and whatever runs on this node,
    // on a node under it or on the scene layer the blasts fly on (blastLayer). A board feature
    // with timed steps of its own owns them by one of those nodes, so that a pause holds them
    // too. Each holder resumes for itself; the board runs again when none holds it.
    void pause(const void* holder);
    void resume(const void* holder);  // a holder that holds nothing is ignored
    bool isPaused() const { return !pauseHolders_.empty(); }
    // A board feature's node on another layer (the flying gift on the global canvas) is held
    // with the board from now on, for as long as it exists.
    void holdWithBoard(engine::Node& node);

    // Ends the game once the turn under way has run to its end (no turn: at once): from now on
    // the board takes no tap and no booster and gives no hint, and onSettled runs when it has
    // settled. The board's own game over (its last life lost in that turn) drops onSettled.
    void endAfterTurn(std::function<void()> onSettled);
    bool isEnding() const { return ending_; }

    // Hints rest while the game ends or something covers the board (hooks.isBoardCovered): no
    // wiggle starts or repeats; the search tries again later.
    bool isHintHeld() const;
    void restTipCell();

    // Scripted play (driver): only while the board accepts taps. False when it does not.
    bool setBoard(const board::Grid& numbers);
    void queueDrops(std::span<const int> numbers);

    void onCreated() override;
    void onActivated() override;
    void onDeactivated() override;
    void onFirstFrame() override;
    void onDestroyed() override;
    void OnEvent(RdmStatusChangedEvent e) override;

private:
    void buildView();
    void startPlay();  // after the deal or the resume: the unlock, hints and timers
    void notifyAll();
    void placeCells(const board::Grid& numbers);
    void saveGame();
    Cell* makeCell();
    void recycleNow(Cell& cell);
    void onNoMergeAfterSwap(Cell* tapped);
    // The board accepts taps again, or, when the game is ending, stays locked and ends it.
    void unlock(bool turnEnded);
    void findTipCellDelayed();
    void checkToShowPopupRating(std::function<void()> onDone);
    void checkToShowCardRewards();
    void applyScore(const board::ScoreOutcome& o);
    void notifyBestScore(bool changed);
    void showBlastDim();
    void hideBlastDim();
    void notifyScore();
    void notifyMultiplier();
    void play(BoardSound s, int index = 0);
    engine::Tween after(float seconds, std::function<void()> f);

    board::SearchWork work_;
    board::RefillPlan plan_;
    std::vector<board::Place> starts_;
    engine::Tween tipSearch_;
    engine::Tween boardShake_;
    engine::Vec2 restPosition_;
    std::vector<board::Place> blastTargets_;
    int cellsCreated_ = 0;
    std::vector<const void*> pauseHolders_;
    std::vector<engine::Ref<engine::Node>> heldWithBoard_, pausedTrees_;
    bool ending_ = false;
    std::function<void()> onEnded_;
    board::TurnEnd turnEnd_ = board::TurnEnd::None;
    bool gameEnded_ = false;
};
