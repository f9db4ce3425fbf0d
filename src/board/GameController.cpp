/*
 * Runs the board as a chain of timed steps. A tap locks the board, raises the tile and looks for a
 * group around it; a merge is followed by a refill and a search of the whole board, repeated until
 * no group is left. The turn end chosen for the turn then does its bookkeeping, and unlock() saves
 * the game and accepts taps again. The rules work on state and on plain number grids taken from
 * cellMatrix, while the tiles animate separately, so the delays between steps must match the
 * animations. Hooks connect the board to popups, sounds and rewards.
 */
#include "board/GameController.h"

#include <algorithm>
#include <string>

#include "app/GameProgress.h"
#include "app/GameSetting.h"
#include "app/RdmHelper.h"
#include "board/Cell.h"
#include "board/CellRdm.h"
#include "board/FloatingScore.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"

using namespace engine;

GameController* GameController::instance = nullptr;
bool GameController::autoShow24hAM = true;

BoardHooks& BoardHooks::defaults() {
    static BoardHooks h;
    return h;
}

namespace {

constexpr Color kFrameColor = Color::rgb(0x2A2F5E);
constexpr Color kSlotColor = Color::rgb(0x3A4180);

// Clips the tiles to the board, so that refills appear from its top edge.
class BoardMask : public Node {
public:
    // The size is what the children are clipped to, so it has to match the area of the tiles.
    explicit BoardMask(Vec2 size) : Node("BoardMask") { setSize(size); }
    bool clipsChildren() const override { return true; }
};

// The 25 empty places under the tiles, drawn in one node.
class BoardSlots : public Node {
public:
    BoardSlots() : Node("BoardSlots") {}
    void draw(Renderer& r, const DrawState& s) override {
        const float t = Cell::TILE_SIZE;
        for (int row = 0; row < board::BOARD_SIZE_Y; ++row)
            for (int col = 0; col < board::BOARD_SIZE_X; ++col) {
                Vec2 p = Cell::matrixPosition(row, col);
                // matrixPosition gives the centre of a place, so half a tile (90) is taken off to
                // reach the rectangle's corner.
                r.fillRect(s.world, {p.x - t / 2, p.y - t / 2, t, t}, kSlotColor.withAlpha(s.alpha), 30);
            }
    }
};

// Takes the number the merged tiles had, not the result: merging 9s counts as Combine10. A cash
// origin passes its marker, -11 or -12, and gets no task.
const char* missionTaskFor(int mergedFrom) {
    switch (mergedFrom) {
        case 9: return "Combine10";
        case 11: return "Combine12";
        case 14: return "Combine15";
        default: return nullptr;
    }
}

}  // namespace

GameController::GameController() : Node("GameController"), listSuitData(defaultSuitList()), hooks(BoardHooks::defaults()) {}

GameController::~GameController() {
    // Another controller may have taken over the pointer by now; it must not be cleared then.
    if (instance == this) instance = nullptr;
}

// --- creation and start ------------------------------------------------------------------

void GameController::onCreated() {
    instance = this;
    buildView();
    // Tile pool: anything already in the container goes, then 30 idle tiles.
    while (cellContainer->childCount() > 0) cellContainer->child(0)->detach();
    cellPool.clear();
    for (int i = 0; i < CELL_POOL_SIZE; ++i) {
        Cell* c = makeCell();
        c->setActive(false);
        // The pool holds references only. Idle tiles stay children of cellContainer, inactive, and
        // leave the pool when they are handed out.
        cellPool.push_back(c->ref<Cell>());
    }
    floatingScorePool.clear();
    for (int i = 0; i < FLOATING_SCORE_POOL_SIZE; ++i) {
        auto* m = floatingScoreContainer->add<FloatingScore>();
        m->setActive(false);
        m->init();
        floatingScorePool.push_back(m->ref<FloatingScore>());
    }
}

void GameController::buildView() {
    // cellContainer doubles as the mark that the view exists, so a second call adds nothing.
    if (cellContainer) return;
    auto* frame = add<Image>("BoardFrame", kFrameColor, Vec2{BOARD_FRAME_SIZE, BOARD_FRAME_SIZE});
    frame->shape = Image::Shape::RoundedRect;
    frame->cornerRadius = 44;
    frame->outline = true;
    frame->outlineColor = Color{1, 1, 1, 0.12f};
    frame->outlineThickness = 4;
    const float inner = Cell::CELL_SIZE * board::BOARD_SIZE_X;
    boardMask = add<BoardMask>(Vec2{inner, inner});
    // Added before the tiles' container, because earlier siblings are drawn behind later ones.
    boardMask->add<BoardSlots>();
    cellContainer = boardMask->add<Node>("Cells");
    unclippedCellContainer = add<Node>("CellsUnclipped");
    fxLayer = add<Node>("BoardFx");
    floatingScoreContainer = add<Node>("FloatingScores");
    blastContainer = add<Node>("Blasts");
}

Cell* GameController::makeCell() {
    ++cellsCreated_;
    return cellContainer->add<Cell>();
}

void GameController::onActivated() { EventRegister::StartEventListener<RdmStatusChangedEvent>(this); }

void GameController::onDeactivated() { EventRegister::StopEventListener<RdmStatusChangedEvent>(this); }

void GameController::OnEvent(RdmStatusChangedEvent) { setupForRdm(); }

void GameController::onFirstFrame() {
    if (auto saved = board::loadGameInProgress()) setupResumedGame(*saved);
    else setupNewGame();
    if (hooks.onBoardStarted) hooks.onBoardStarted();
    after(0.5f, [this] {
        if (hooks.checkToOpen24hAM) hooks.checkToOpen24hAM();
    });
}

void GameController::onDestroyed() {
    if (instance == this) instance = nullptr;
}

Tween GameController::after(float seconds, std::function<void()> f) {
    // The callbacks passed here capture a bare this, so every timer made this way has the
    // controller as its owner.
    return world().tweens().delayedCall(seconds, std::move(f)).setOwner(this);
}

void GameController::play(BoardSound s, int index) {
    if (hooks.playSound) hooks.playSound(s, index);
}

void GameController::notifyScore() {
    if (hooks.onScoreChanged) hooks.onScoreChanged(state.score);
}

void GameController::notifyMultiplier() {
    if (hooks.onMultiplierChanged) hooks.onMultiplierChanged(state.scoreMultiplier);
}

void GameController::notifyAll() {
    notifyScore();
    if (hooks.onBestScoreChanged) hooks.onBestScoreChanged(state.bestScore);
    notifyMultiplier();
}

void GameController::setupNewGame() {
    board::clearGameInProgress();  // a new deal ends whatever game was left unfinished
    setupForRdm();
    state.currentSpawnRange = board::INITIAL_SPAWN_RANGE;
    state.durationMultiply = 1.f;
    state.currentReached = board::INITIAL_CURRENT_REACH;
    state.swapCount = 0;
    // Locked while the tiles pop in; startPlay() schedules the unlock.
    cellState = CellState::Move;
    setLife(board::FULL_LIFE);
    state.bestScore = GameProgress::getBestScore();
    notifyAll();

    // deal() is handed state, so the spawn range and the reached number are reset before it.
    const board::Grid dealt = board::deal(world().random(), state);
    for (int r = 0; r < BOARD_SIZE_Y; ++r)
        for (int c = 0; c < BOARD_SIZE_X; ++c) {
            Cell* cell = getCellFromPool();
            cell->setData(dealt[r][c], getRandomSuit(dealt[r][c]), r, c);
            cell->moveInScaleUpSequentially();
            cellMatrix[r][c] = cell->ref<Cell>();
        }
    startPlay();
}

void GameController::setupResumedGame(const board::SavedGame& game) {
    setupForRdm();
    state = game.state;
    // state has just been replaced by the saved one, whose best score may be behind the one kept
    // in GameProgress; the larger wins.
    state.bestScore = std::max(state.bestScore, GameProgress::getBestScore());
    cellState = CellState::Move;
    setLife(state.life);
    notifyAll();
    // Tiles must stand in cellMatrix at their places before the loop below lets them pop in.
    placeCells(game.numbers);
    for (auto& row : cellMatrix)
        for (auto& r : row)
            if (Cell* c = r.get()) c->moveInScaleUp();
    countRdmCell();
    queuedDrops.assign(game.queuedDrops.begin(), game.queuedDrops.end());
    // The random source goes on from where the saved turn left it, so the next tap draws the
    // same refills as it would have without the restart.
    world().random().setState(game.random);
    // Restores the callback too, so a chain that ends without a new tap still finds its turn end.
    setTurnEnd(game.turnEnd);
    resumed = true;
    platform::log::info("resumed a saved game: score " + std::to_string(state.score) + ", " +
                        std::to_string(state.swapCount) + " taps");
    startPlay();
}

board::SavedGame GameController::savedGame() const {
    board::SavedGame g;
    g.numbers = numbers();
    g.state = state;
    g.turnEnd = turnEnd_;
    g.random = engine::world().random().state();
    g.queuedDrops.assign(queuedDrops.begin(), queuedDrops.end());
    return g;
}

void GameController::endGame(bool commit) {
    // From here on saveGame() does nothing, so a step still running can't write the ended game
    // back.
    gameEnded_ = true;
    if (commit) board::clearGameInProgress();
    else board::dropGameInProgress();
}

void GameController::endCurrentGame(bool commit) {
    // Also works when no board exists: the saved record is then ended directly.
    if (GameController* gc = instance) gc->endGame(commit);
    else if (commit) board::clearGameInProgress();
    else board::dropGameInProgress();
}

void GameController::saveGame() {
    if (gameEnded_) return;
    // Taken once, so the grid checked below is the very one that is stored.
    const board::SavedGame g = savedGame();
    for (const auto& row : g.numbers)
        for (int n : row)
            if (n == 0) {
                // Not settled after all: keep the record of the last settled turn.
                platform::log::error("the board settled with an empty place; the game is not saved");
                return;
            }
    board::saveGameInProgress(g);
}

void GameController::startPlay() {
    platform::log::info("spawnRange = " + std::to_string(state.currentSpawnRange));

    // No turn has been played yet, so this unlock neither saves nor reports a turn end.
    after(board::TAP_UNLOCK_DELAY, [this] { unlock(false); });
    startNewFindTipCell();
    // The timer repeats without end and is found by its id; without the kill, a second start would
    // leave two of them running.
    world().tweens().kill(FLYING_GIFT_TIMER_ID);
    world()
        .tweens()
        .delayedCall(FLYING_GIFT_INTERVAL,
                     [this] {
                         if (hooks.showFlyingGift) hooks.showFlyingGift();
                     })
        .setLoops(-1)
        .setId(FLYING_GIFT_TIMER_ID)
        .setOwner(this);
    after(1.5f, [this] {
        // The one-time tutorial is spent once shown: a game already ending (its end asked for in
        // the pause menu before this moment) leaves it to the next game.
        if (ending_ || gameEnded_) return;
        if (hooks.checkToShowGameplayTutorial) hooks.checkToShowGameplayTutorial();
    });
}

void GameController::setupForRdm() {
    isRdmEnabled = RdmHelper::isRdmEnabled;
    if (hooks.setupForRdm) hooks.setupForRdm(isRdmEnabled);
}

int GameController::getRandomCellNumber() { return board::getRandomCellNumber(world().random(), state); }

int GameController::getRandomCellNumberOnDrop() { return board::getRandomCellNumberOnDrop(world().random(), state); }

// Despite its name this draws nothing from the random source, so calling it doesn't shift the
// refills. The suit follows from the number, going round the list: with five suits, 1 and 6 both
// take the first. Numbers below 1, such as the cash markers, have none.
const SuitData* GameController::getRandomSuit(int number) const {
    if (listSuitData.empty() || number < 1) return nullptr;
    return &listSuitData[static_cast<size_t>(number - 1) % listSuitData.size()];
}

void GameController::processReached(int newNumber) {
    const board::ReachOutcome o = board::processReached(state, newNumber);
    if (!o.reached) return;
    // The rule has already worked on state; passing state.life back through setLife() caps it and
    // tells the display.
    setLife(state.life);
    if (o.difficultyUp && hooks.showComment)
        hooks.showComment({board::BoardComment::Kind::NumberAndDifficultyUp, newNumber, 0, 0});
    platform::log::info("spawnRange = " + std::to_string(state.currentSpawnRange));
    NumberReachedEvent::trigger(state.currentReached);
}

void GameController::setLife(int n) {
    // Capped at the top only. Zero or less passes through, which is what onNoMergeAfterSwap tests
    // for.
    state.life = std::min(n, board::FULL_LIFE);
    if (hooks.onLifeChanged) hooks.onLifeChanged(state.life);
}

// --- pools -----------------------------------------------------------------------------

Cell* GameController::cellAt(int row, int col) const {
    // Null for a place off the board, for an empty place and for one whose tile no longer exists.
    return board::onBoard(row, col) ? cellMatrix[row][col].get() : nullptr;
}

board::Grid GameController::numbers() const {
    // Places without a tile stay 0, which saveGame() reads as "not settled". Cash tiles appear as
    // their negative markers. The result is a copy, so rules may change it without touching the
    // tiles.
    board::Grid g{};
    for (int r = 0; r < BOARD_SIZE_Y; ++r)
        for (int c = 0; c < BOARD_SIZE_X; ++c)
            if (Cell* cell = cellMatrix[r][c].get()) g[r][c] = cell->number;
    return g;
}

Cell* GameController::getCellFromPool() {
    Cell* cell = nullptr;
    // References to tiles that are gone are dropped on the way. If nothing usable is left, a new
    // tile is made, so the caller gets one in any case; it still carries its former number until
    // setData() is called.
    while (!cell && !cellPool.empty()) {
        cell = cellPool.back().get();
        cellPool.pop_back();
    }
    if (!cell) cell = makeCell();
    cell->setActive(true);
    return cell;
}

void GameController::returnCellToPool(Cell& cell) {
    if (cell.isRdm()) {
        // Read before destroy(), since the hook needs the kind after the tile has been given up.
        const bool pp = static_cast<CellRdm&>(cell).isPP();
        cell.destroy();
        if (hooks.onRdmCellLeftBoard) hooks.onRdmCellLeftBoard(pp);
        return;
    }
    // One frame later, so that this frame's animations finish with it.
    Ref<Cell> r = cell.ref<Cell>();
    after(0, [this, r] {
        Cell* c = r.get();
        if (!c || c->activeSelf()) return;  // taken straight back into play
        // Two returns in one frame would otherwise list the tile twice, and two places of the
        // board would later share it.
        if (std::find(cellPool.begin(), cellPool.end(), r) == cellPool.end()) cellPool.push_back(r);
    });
}

// The immediate counterpart of returnCellToPool, for rewriting the board outside a turn. It
// doesn't wait a frame, so the tile can serve another place in the same pass, and a cash tile goes
// without onRdmCellLeftBoard being told.
void GameController::recycleNow(Cell& cell) {
    if (cell.isRdm()) {
        cell.destroy();
        return;
    }
    cell.resetVisuals();
    Ref<Cell> r = cell.ref<Cell>();
    if (std::find(cellPool.begin(), cellPool.end(), r) == cellPool.end()) cellPool.push_back(r);
}

FloatingScore* GameController::getFloatingScoreFromPool() {
    FloatingScore* m = nullptr;
    while (!m && !floatingScorePool.empty()) {
        m = floatingScorePool.back().get();
        floatingScorePool.pop_back();
    }
    if (!m) {
        m = floatingScoreContainer->add<FloatingScore>();
        m->init();
    }
    // Handed out without being activated, unlike a tile; show() does that.
    return m;
}

void GameController::returnFloatingScoreToPool(FloatingScore& mark) {
    // The check waits a frame, as for tiles: a mark shown again in between is active and must stay
    // out of the pool.
    Ref<FloatingScore> r = mark.ref<FloatingScore>();
    after(0, [this, r] {
        FloatingScore* m = r.get();
        if (!m || m->activeSelf()) return;  // shown again meanwhile
        if (std::find(floatingScorePool.begin(), floatingScorePool.end(), r) == floatingScorePool.end())
            floatingScorePool.push_back(r);
    });
}

void GameController::showFloatingScore(int s, Vec2 worldPosition) {
    getFloatingScoreFromPool()->show(s, worldPosition);
}

CellRdm* GameController::createRdmCell(int number) {
    // Any number other than the PP marker gives the AM kind. The caller still has to call
    // setData() to give the tile its place.
    auto* c = cellContainer->add<CellRdm>(number == CELL_PP_NUMBER);
    return c;
}

// --- a turn ----------------------------------------------------------------------------

void GameController::clickCell(Cell& cell) {
    // cellState is the lock of the whole turn. It stays at Move from here until unlock(), so taps
    // during merges and falls are dropped, not queued.
    if (cellState != CellState::Idle) return;
    // A waiting booster owns the press; only a cash tile still answers as itself.
    if (isUsingBooster() && !cell.isRdm()) return;
    if (cell.isRdm()) {
        onClickCellRdm(static_cast<CellRdm&>(cell));
        return;
    }
    play(BoardSound::ButtonClick);
    turnOffTipCellShaking();
    stopFindTipCell();
    state.chainMergeCount = 0;
    cellState = CellState::Move;

    // The tap itself raises the tile by one: a tapped 4 becomes a 5 and then looks for 5s next to
    // it. The change is visible at once, while the search waits for the pop-in.
    const int n = cell.number + 1;
    cell.setData(n, getRandomSuit(n), cell.row, cell.col);
    cell.moveInScaleUp();

    // Held as a reference because the tile may be gone when the delay is over.
    Ref<Cell> tapped = cell.ref<Cell>();
    after(board::CHECK_MERGE_DELAY * state.durationMultiply, [this, tapped] {
        // Set before the search, so that a chain started by this tap ends as a swap turn once the
        // board is quiet.
        setTurnEnd(board::TurnEnd::Swap);
        Cell* c = tapped.get();
        if (!c) return;
        Cell* const tiles[1] = {c};
        // Only groups reaching the tapped tile are looked for here. The whole board is searched
        // after a refill.
        checkToMergeUp([this, tapped] { onNoMergeAfterSwap(tapped.get()); }, tiles);
    });

    // These counters move at the tap, before it is known whether it makes a group.
    state.swapCount += 1;
    state.swapCountToCreateRainbowBlast = std::max(0, state.swapCountToCreateRainbowBlast - 1);
    if (hooks.checkToShowFreeCurrencyCard) hooks.checkToShowFreeCurrencyCard();
}

// A tap that made no group costs a life. With lives left, the multiplier countdown still runs and
// the board unlocks through the same settling as after a merge, so the turn is saved too.
void GameController::onNoMergeAfterSwap(Cell* tapped) {
    if (tapped) tapped->shakeOnMiss();
    updateLife(-1);
    if (state.life <= 0) {
        // The board stays locked; the game-over popup takes over, also from an ending asked for.
        // The end of the saved game goes into the store with the reward the popup pays: a kill
        // before that finds the game as it was before this tap, a kill after never finds it again.
        onEnded_ = nullptr;
        endGame(false);
        if (hooks.onGameOver) hooks.onGameOver();
        return;
    }
    settleMergeUpEnded([this] {
        decreaseSwapCountToResetScoreMultiplier();
        startNewFindTipCell();
    });
}

void GameController::checkToMergeUp(std::function<void()> noMerge, std::span<Cell* const> tiles) {
    // The lists are members reused from search to search, so they have to be emptied first. Null
    // tiles are skipped, and noMerge runs only if no group was found.
    listMergingCells.clear();
    starts_.clear();
    for (Cell* c : tiles)
        if (c) starts_.push_back({c->row, c->col});
    board::findGroupsFrom(numbers(), starts_, work_, listMergingCells);
    if (!listMergingCells.empty()) performMergeUp();
    else if (noMerge) noMerge();
}

void GameController::applyScore(const board::ScoreOutcome& o) {
    notifyScore();
    if (o.bestScoreChanged && hooks.onBestScoreChanged) hooks.onBestScoreChanged(state.bestScore);
    if (o.showMultiplier) notifyMultiplier();
    if (o.lifeBack) setLife(state.life);
    if (o.comment && hooks.showComment) hooks.showComment(*o.comment);
    if (o.feedbackSound) playFeedbackSound(*o.feedbackSound);
}

// Plays the groups in listMergingCells: members burst, each origin gets its replacement, then the
// board refills and is searched again. Everything after the first frame runs from timers, so
// nothing later may rely on the list still holding these groups.
void GameController::performMergeUp() {
    // Taken before the loop empties the members' places, so the score sees the numbers that
    // merged.
    const board::Grid before = numbers();
    applyScore(board::updateScore(state, listMergingCells, before));

    const float dm = state.durationMultiply;
    float longest = 0;
    int longestPath = 0;
    for (const board::MergeGroup& group : listMergingCells) {
        if (group.empty()) continue;
        // The first entry of a group is its origin, the place where the new tile will appear.
        const board::Place o = group.front().place;
        Cell* origin = cellAt(o.row, o.col);
        if (!origin) continue;
        const int n = origin->number;
        const int maxLength = board::maxPathLength(group);
        longestPath = std::max(longestPath, maxLength);

        for (size_t i = 0; i < group.size(); ++i) {
            const board::Place p = group[i].place;
            Cell* c = cellAt(p.row, p.col);
            if (!c) continue;
            // The member plays on by itself and returns to the pool when done. Its place is
            // released at once, so numbers() may show a hole while the tile is still visible.
            c->doMovePathThenFadeOut(group[i].movePath, maxLength);
            showFloatingScore(c->number, c->worldPosition());
            // The origin keeps its place until its replacement arrives.
            if (i > 0) cellMatrix[p.row][p.col].reset();
        }

        // A cash origin's number is a marker and can't be raised. The result comes from
        // checkingNumber instead: a checkingNumber of 5 gives a 6.
        const int newNumber =
            origin->isRdm() ? static_cast<CellRdm*>(origin)->checkingNumber + 1 : board::mergedNumber(n);
        if (const char* task = missionTaskFor(n); task && hooks.increaseTaskProgress) hooks.increaseTaskProgress(task, 1);
        if (hooks.checkToSpawnMagicBlastOnMergeUp)
            hooks.checkToSpawnMagicBlastOnMergeUp(group, origin->worldPosition(), newNumber);
        processReached(newNumber);

        const float delay = board::MergeTiming::newTileDelay(maxLength, dm);
        // All groups share one refill, which has to wait for the slowest: with delays of 0.4 and
        // 0.6 it is timed from 0.6.
        longest = std::max(longest, delay);
        // Number and place are captured by value, since the list of groups is reused by the next
        // search.
        after(delay, [this, newNumber, o] {
            Cell* c = getCellFromPool();
            c->setData(newNumber, getRandomSuit(newNumber), o.row, o.col);
            c->moveInScaleUp();
            // Replaces the reference to the origin, which has stayed until now. This has to happen
            // before dropCellsDown(), or the refill would still count the old tile's number.
            cellMatrix[o.row][o.col] = c->ref<Cell>();
        });
    }

    if (GameSetting::isVibrationEnabled)
        if (auto* h = platform::services().haptics) h->impact(2);

    after(board::MergeTiming::refillDelay(longest, dm), [this] {
        dropCellsDown();
        // The search waits for the falls, and the speed is read afresh here in case it changed
        // since the merge began.
        after(board::MergeTiming::searchAfterRefill(state.durationMultiply), [this] { checkToMergeUpWholeBoard(); });
    });

    // The merge sound after the blink, then once more per path step.
    const int streak = state.mergeStreak;
    Tween seq = world().tweens().sequence();
    seq.appendInterval(board::CELL_BLINK_DURATION * dm);
    seq.appendCallback([this, streak] { play(BoardSound::Merge, streak); });
    // A longest path of 3 gives four sounds in all: one after the blink and three more.
    for (int i = 0; i < longestPath; ++i) {
        seq.appendInterval(board::EXPLOSION_TIME_RANGE_PER_STEP * dm);
        seq.appendCallback([this, streak] { play(BoardSound::Merge, streak); });
    }
    seq.setOwner(this);
}

void GameController::dropCellsDown() {
    // A working copy for the planner. cellMatrix is brought up to date below by carrying out the
    // plan.
    board::Grid g = numbers();
    board::planRefill(g, world().random(), state, queuedDrops, plan_);
    // The order of the falls matters. Each one overwrites its target and then empties its source,
    // so a target still holding an unmoved tile would lose it. In a column, the lower tile has to
    // move first.
    for (const board::Fall& f : plan_.falls) {
        Ref<Cell> moved = cellMatrix[f.fromRow][f.col];
        cellMatrix[f.toRow][f.col] = moved;
        cellMatrix[f.fromRow][f.col].reset();
        if (Cell* c = moved.get()) c->dropToRow(f.toRow);
    }
    for (const board::Spawn& s : plan_.spawns) {
        Cell* c = getCellFromPool();
        c->setData(s.number, getRandomSuit(s.number), s.row, s.col);
        // Placed at its start row before the fall begins, because dropToRow() moves the tile from
        // where it stands. setData() alone gives it only its logical place.
        c->setPosition(Cell::matrixPosition(s.startRow(), s.col));
        c->dropToRow(s.row);
        cellMatrix[s.row][s.col] = c->ref<Cell>();
    }
    play(BoardSound::TileDrop);
}

// The hub of a chain. While groups are found it goes back into performMergeUp(), and each round
// ends here again. With none left, waiting blasts come first, then the turn end.
void GameController::checkToMergeUpWholeBoard() {
    countRdmCell();
    stopFindTipCell();
    turnOffTipCellShaking();
    board::findGroupsWholeBoard(numbers(), work_, listMergingCells);
    if (!listMergingCells.empty()) {
        // Locks the board even if this search was started while it was idle.
        cellState = CellState::Move;
        performMergeUp();
        return;
    }
    // True means that blasts have taken over, so neither the turn end nor the unlock happens here.
    if (hooks.fireWaitingBlasts && hooks.fireWaitingBlasts()) return;
    if (onMergeUpEnded) {
        onMergeUpEnded();
        return;
    }
    // No turn end was left (a chain nobody started as a turn): unlock without bookkeeping.
    settleMergeUpEnded(nullptr);
}

void GameController::settleMergeUpEnded(std::function<void()> callback) {
    // Lives on inside the routine's closure: 0 until the callback has run, 1 while waiting to
    // unlock.
    int phase = 0;
    world()
        .tweens()
        .routine([this, callback = std::move(callback), phase](float) mutable {
            // The routine runs again for as long as it returns true. The first phase waits for
            // isMetaFeaturingAsync and then does the bookkeeping once. The second waits for
            // isMetaFeaturing, which the hook just called may have switched on. If neither is set,
            // both phases pass in a single call.
            if (phase == 0) {
                if (isMetaFeaturingAsync) return true;
                if (callback) callback();
                if (hooks.metaOnMergeUpEnded) hooks.metaOnMergeUpEnded();
                phase = 1;
            }
            if (isMetaFeaturing) return true;
            // Comes after the callback, so the game saved here already contains the turn's
            // bookkeeping.
            unlock(true);
            return false;
        })
        .setOwner(this);
}

void GameController::unlock(bool turnEnded) {
    // An ending game is not unlocked: cellState stays at Move and the waiting callback takes over.
    if (ending_) {
        if (turnEnded) saveGame();  // the settled board, until the end is carried out
        // Moved out and cleared before the call, so a further unlock can't run it twice.
        auto f = std::move(onEnded_);
        onEnded_ = nullptr;
        if (f) f();
        return;
    }
    cellState = CellState::Idle;
    if (turnEnded) {
        saveGame();
        if (hooks.onTurnEnded) hooks.onTurnEnded();
    }
}

void GameController::endAfterTurn(std::function<void()> onSettled) {
    // Set first, so that a running turn finds it at its unlock and no new hint search follows.
    ending_ = true;
    stopFindTipCell();
    turnOffTipCellShaking();
    world().tweens().kill(FLYING_GIFT_TIMER_ID);
    // With a turn under way, onSettled waits for unlock(). On an idle board nothing would ever
    // trigger it, so the board is locked here and the callback runs at once.
    if (cellState != CellState::Idle) {
        onEnded_ = std::move(onSettled);
        return;
    }
    onCancelBooster();  // one waiting for its target has not been spent yet
    cellState = CellState::Move;
    if (onSettled) onSettled();
}

// Pauses are counted by holder, so overlapping popups don't release each other's pause. The first
// holder stops the animations and the last resume() starts them again. A holder that pauses twice
// has to resume twice, and a null holder is ignored.
void GameController::pause(const void* holder) {
    if (!holder) return;
    pauseHolders_.push_back(holder);
    if (pauseHolders_.size() > 1) return;
    auto& tw = world().tweens();
    auto hold = [&](Node& n) {
        tw.pauseTree(n);
        // The trees held are remembered, so resume() releases exactly these even if blastLayer has
        // changed meanwhile.
        pausedTrees_.push_back(n.ref());
    };
    hold(*this);
    // A layer that contains the board is left out, since holding it would take in whatever else
    // hangs below it.
    if (Node* layer = blastLayer.get(); layer && !layer->isAncestorOf(this)) hold(*layer);
    // Dropped first because the loop below uses each reference without testing it.
    std::erase_if(heldWithBoard_, [](const Ref<Node>& r) { return !r; });
    for (const Ref<Node>& r : heldWithBoard_) hold(*r.get());
}

void GameController::resume(const void* holder) {
    auto it = std::find(pauseHolders_.begin(), pauseHolders_.end(), holder);
    if (it == pauseHolders_.end()) return;
    // Removes one entry only. With A and B holding, resume(A) leaves the board paused until B
    // resumes as well; an unknown holder changes nothing.
    pauseHolders_.erase(it);
    if (!pauseHolders_.empty()) return;
    auto& tw = world().tweens();
    for (const Ref<Node>& r : pausedTrees_)
        if (Node* n = r.get()) tw.resumeTree(*n);
    pausedTrees_.clear();
}

void GameController::holdWithBoard(Node& node) {
    heldWithBoard_.push_back(node.ref());
    // A node that joins during a pause is stopped at once and listed for release, because pause()
    // has already made its round.
    if (!isPaused()) return;
    world().tweens().pauseTree(node);
    pausedTrees_.push_back(node.ref());
}

void GameController::setTurnEnd(board::TurnEnd turnEnd) {
    // Kept beside the callback because a callback can't be written to the saved game; savedGame()
    // stores this value and setTurnEnd() rebuilds the callback from it.
    turnEnd_ = turnEnd;
    switch (turnEnd) {
        case board::TurnEnd::Swap: onMergeUpEnded = [this] { mergeUpEndedCallbackOnSwap(); }; break;
        case board::TurnEnd::Booster: onMergeUpEnded = [this] { mergeUpEndedCallbackOnBooster(); }; break;
        case board::TurnEnd::None: onMergeUpEnded = nullptr; break;
    }
}

void GameController::mergeUpEndedCallbackOnSwap() {
    settleMergeUpEnded([this] {
        decreaseSwapCountToResetScoreMultiplier();
        board::resetTurnCounters(state);
        startNewFindTipCell();
        // The rewards are passed on as a continuation, so they wait until the rating popup is
        // done.
        checkToShowPopupRating([this] { checkToShowCardRewards(); });
    });
}

void GameController::mergeUpEndedCallbackOnBooster() {
    // Unlike a swap, a booster turn doesn't count down towards the multiplier's reset and doesn't
    // ask for a rating.
    settleMergeUpEnded([this] {
        checkToShowCardRewards();
        board::resetTurnCounters(state);
        startNewFindTipCell();
    });
}

void GameController::checkToShowPopupRating(std::function<void()> onDone) {
    // The hook takes over the duty to call onDone; if it doesn't, the card rewards are not checked
    // this turn. At any other reached number, onDone runs at once.
    if (state.currentReached == 9 && hooks.checkToShowPopupRating) hooks.checkToShowPopupRating(std::move(onDone));
    else onDone();
}

void GameController::checkToShowCardRewards() {
    if (hooks.checkToShowComboCardReward) hooks.checkToShowComboCardReward();
    if (hooks.checkToShowMergeCardReward) hooks.checkToShowMergeCardReward();
}

void GameController::decreaseSwapCountToResetScoreMultiplier() {
    if (board::decreaseSwapCountToResetScoreMultiplier(state)) notifyMultiplier();
}

void GameController::playFeedbackSound(int index) {
    auto& tw = world().tweens();
    constexpr int kPraiseTimerId = -9431;
    // One praise at a time: when merges follow quickly, a newer one replaces one still waiting to
    // be heard.
    tw.kill(kPraiseTimerId);
    tw.delayedCall(0.4f * state.durationMultiply, [this, index] { play(BoardSound::Feedback, index); })
        .setId(kPraiseTimerId)
        .setOwner(this);
}

void GameController::countRdmCell() {
    // Counted anew from the board instead of being tracked, so it stays right however cash tiles
    // came or went.
    int n = 0;
    for (auto& row : cellMatrix)
        for (auto& r : row)
            if (Cell* c = r.get(); c && c->isRdm()) ++n;
    rdmCellCount = n;
}

// --- hints -----------------------------------------------------------------------------

void GameController::startNewFindTipCell() {
    // Restarts the wait from zero, so at most one search is pending.
    stopFindTipCell();
    tipSearch_ = after(board::TIP_DELAY, [this] { findTipCellDelayed(); });
}

void GameController::stopFindTipCell() {
    tipSearch_.kill();
    tipSearch_ = {};
}

void GameController::turnOffTipCellShaking() {
    for (auto& r : shakingTipCells)
        if (Cell* c = r.get()) c->turnOffShakingOnTip();
    shakingTipCells.clear();
}

Cell* GameController::findTipCell() {
    const auto place = board::findTipCell(numbers(), work_);
    return place ? cellAt(place->row, place->col) : nullptr;
}

// Hints are held back while the game is ending or something covers the board.
bool GameController::isHintHeld() const { return ending_ || (hooks.isBoardCovered && hooks.isBoardCovered()); }

void GameController::restTipCell() {
    turnOffTipCellShaking();
    // Under a cover the search is put off by another TIP_DELAY, so a hint can appear after the
    // cover is gone. An ending game gets no new search.
    if (!ending_) startNewFindTipCell();
}

void GameController::findTipCellDelayed() {
    // The timer has just fired, so its handle is cleared before restTipCell() may set a new one.
    tipSearch_ = {};
    turnOffTipCellShaking();
    if (isHintHeld()) {
        restTipCell();
        return;
    }
    if (Cell* c = findTipCell()) {
        c->shakeOnTip(true);
        // Remembered so that the next tap or search can stop the wiggling.
        shakingTipCells.push_back(c->ref<Cell>());
    }
}

// --- scripted play ---------------------------------------------------------------------

bool GameController::setBoard(const board::Grid& nums) {
    // Refused during a turn: pending timers would go on to write their merge results into the new
    // board.
    if (cellState != CellState::Idle) return false;
    turnOffTipCellShaking();
    placeCells(nums);
    countRdmCell();
    startNewFindTipCell();
    return true;
}

// Rewrites all places, keeping a tile where its kind fits and exchanging it otherwise. Tiles are
// set down without animation; a resumed game adds its own pop-in afterwards.
void GameController::placeCells(const board::Grid& nums) {
    for (int r = 0; r < BOARD_SIZE_Y; ++r)
        for (int c = 0; c < BOARD_SIZE_X; ++c) {
            const int n = nums[r][c];
            Cell* old = cellAt(r, c);
            Cell* cell = nullptr;
            if (board::isCashNumber(n)) {
                // A cash tile is kept only for the same marker, because its colours are fixed when
                // it is built.
                if (old && old->isRdm() && old->number == n) {
                    cell = old;
                } else {
                    if (old) recycleNow(*old);
                    cell = createRdmCell(n);
                }
                cell->setData(n, nullptr, r, c);
            } else {
                // Any ordinary tile will do here, as setData() gives it the new number and suit.
                if (old && !old->isRdm()) {
                    cell = old;
                } else {
                    if (old) recycleNow(*old);
                    cell = getCellFromPool();
                }
                cell->setData(n, getRandomSuit(n), r, c);
            }
            cell->setPosition(Cell::matrixPosition(r, c));
            cellMatrix[r][c] = cell->ref<Cell>();
        }
}

// Added behind numbers still waiting. dropCellsDown() hands the queue to the refill planner, and
// what is left in it is saved with the game.
void GameController::queueDrops(std::span<const int> nums) { queuedDrops.insert(queuedDrops.end(), nums.begin(), nums.end()); }
