// GameController's boosters and blasts: what a booster does to the board, when a merge leaves
// a blast behind, and how the waiting blasts go off once a chain has no group left.
#include <algorithm>

#include "app/CollectionX.h"
#include "board/BlastRules.h"
#include "board/BoardTimings.h"
#include "board/BoosterHelper.h"
#include "board/Cell.h"
#include "board/GameController.h"
#include "board/HammerBlast.h"
#include "board/MagicBlast.h"
#include "board/RainbowBlast.h"
#include "platform/Log.h"
#include "platform/engine/World.h"

using namespace engine;

namespace {
// Not all of these delays scale with the game's speed: the hammer, magic tile and superseded blast
// delays are used below exactly as they stand, while the others are multiplied by durationMultiply
// where they are scheduled.
constexpr float kShakeStrength = 10.f;
constexpr int kShakeVibrato = 30;
constexpr float kHammerDelay = static_cast<float>(board::timing::HAMMER_DELAY);
constexpr float kNumberUpSearchDelay = static_cast<float>(board::timing::NUMBER_UP_SEARCH_DELAY);
constexpr float kRearrangeSearchDelay = static_cast<float>(board::timing::REARRANGE_SEARCH_DELAY);
constexpr float kDropScoreDelay = static_cast<float>(board::timing::DROP_SCORE_DELAY);
constexpr float kDropRefillDelay = static_cast<float>(board::timing::DROP_REFILL_DELAY);
constexpr float kMagicTileDelay = static_cast<float>(board::timing::MAGIC_TILE_DELAY);
constexpr float kSupersededBlastDelay = 0.5f;
// A falling tile gets a target x drawn between -6 and 6 and a fixed y of -9.
constexpr float kFallOffRangeX = 6.f;
constexpr float kFallOffRangeY = -9.f;
}  // namespace

// An unset hook is skipped, so the turn logic runs the same on a board that has no sound or
// interface.
void GameController::playBoosterSound(BoosterSound s) {
    if (hooks.playBoosterSound) hooks.playBoosterSound(s);
}

void GameController::showBlastDim() {
    if (hooks.showBlastDim) hooks.showBlastDim();
}

void GameController::hideBlastDim() {
    if (hooks.hideBlastDim) hooks.hideBlastDim();
}

// The flag comes from the scoring rules, so the hook runs only for a score that really raised the
// best one.
void GameController::notifyBestScore(bool changed) {
    if (changed && hooks.onBestScoreChanged) hooks.onBestScoreChanged(state.bestScore);
}

// --- boosters ---------------------------------------------------------------------------

void GameController::connectBoostersAndBlasts() {
    // The lambdas hold a bare this, which is enough while they stay in hooks, a member of this
    // same board.
    hooks.onClickCellWhileUsingBooster = [this](Cell& cell) { onClickCellWhileUsingBooster(cell); };
    hooks.checkToSpawnMagicBlastOnMergeUp = [this](const board::MergeGroup& group, Vec2 origin, int newNumber) {
        checkToSpawnMagicBlastOnMergeUp(group, origin, newNumber);
    };
    hooks.fireWaitingBlasts = [this] { return fireWaitingBlasts(); };
}

// Choosing a booster costs nothing and leaves the board Idle; stock is spent in confirmUseBooster.
// Choosing another one while the first waits closes the first panel before the new one opens, so
// two are not up together.
void GameController::useBooster(BoosterType type) {
    if (cellState != CellState::Idle || type == BoosterType::None) return;
    if (usingBoosterType == type) return;
    if (isUsingBooster() && hooks.hideBoosterConfirmUI) hooks.hideBoosterConfirmUI(usingBoosterType);
    usingBoosterType = type;
    if (hooks.showBoosterConfirmUI) hooks.showBoosterConfirmUI(type);
}

void GameController::onCancelBooster() {
    if (!isUsingBooster()) return;
    // The waiting state is cleared before the hook runs, so interface code that asks
    // isUsingBooster from inside it already gets false.
    const BoosterType was = usingBoosterType;
    usingBoosterType = BoosterType::None;
    if (hooks.hideBoosterConfirmUI) hooks.hideBoosterConfirmUI(was);
}

void GameController::confirmUseBooster(BoosterType type) {
    if (hooks.hideBoosterConfirmUI) hooks.hideBoosterConfirmUI(type);
    BoosterHelper::update(type, -1);
    usingBoosterType = BoosterType::None;
}

// A second confirmation of the same booster is refused, because confirmUseBooster has by then set
// usingBoosterType back to None. NumberUp stays waiting here and spends nothing until a tile is
// picked.
void GameController::onClickIconBoosterConfirm(BoosterType type) {
    if (cellState != CellState::Idle || usingBoosterType != type) return;
    switch (type) {
        case BoosterType::Hammer:
            stopFindTipCell();
            confirmUseBooster(BoosterType::Hammer);
            // Locked now rather than when the hammer appears, since a tap taken during the delay
            // would start a turn that the blast then runs into.
            cellState = CellState::Move;
            setTurnEnd(board::TurnEnd::Booster);
            after(kHammerDelay, [this] { doHammerBlast(); });
            break;
        case BoosterType::Rearrange:
            stopFindTipCell();
            confirmUseBooster(BoosterType::Rearrange);
            // Set before the shuffle because the search that follows it ends the chain through
            // whatever turn end is in force.
            setTurnEnd(board::TurnEnd::Booster);
            rearrangeAllCells();
            cellState = CellState::Move;
            break;
        case BoosterType::NumberUp:  // the player picks a tile instead
        case BoosterType::None: break;
    }
}

// A press on a cash tile or a faded tile is ignored without spending the booster, which keeps
// waiting for another tile.
void GameController::onClickCellWhileUsingBooster(Cell& cell) {
    if (cellState != CellState::Idle || usingBoosterType != BoosterType::NumberUp) return;
    if (cell.isRdm() || cell.isFadedOut) return;
    increaseCellNumber(cell);
    confirmUseBooster(BoosterType::NumberUp);
}

// Raises the tile where it stands, so a 5 becomes a 7, and reports the new number to
// processReached as a merge would. The board is locked here and is released by the turn end, which
// the delayed step reaches either directly or through the merge search.
void GameController::increaseCellNumber(Cell& cell) {
    stopFindTipCell();
    const int n = cell.number + board::NUMBER_UP_AMOUNT;
    processReached(n);
    cell.setData(n, getRandomSuit(n), cell.row, cell.col);
    cell.moveInScaleUp();
    cellState = CellState::Move;
    playBoosterSound(BoosterSound::Upgrade);
    turnOffTipCellShaking();
    startNewFindTipCell();
    // The tile is held by reference because it may be gone when the delay ends. In that case the
    // turn end still has to run, or the board would stay locked.
    Ref<Cell> raised = cell.ref<Cell>();
    after(kNumberUpSearchDelay * state.durationMultiply, [this, raised] {
        setTurnEnd(board::TurnEnd::Booster);
        Cell* c = raised.get();
        if (!c) {
            mergeUpEndedCallbackOnBooster();
            return;
        }
        // Only the raised tile can have gained a match, so the search starts from it alone instead
        // of the whole board.
        Cell* const tiles[1] = {c};
        checkToMergeUp([this] { mergeUpEndedCallbackOnBooster(); }, tiles);
    });
}

// Shuffles the matrix itself, then sends each tile to the place it now occupies; empty places are
// shuffled along and skipped. The new layout may contain groups anywhere, hence the whole-board
// search once the tiles have had time to move.
void GameController::rearrangeAllCells() {
    Vantor::CollectionX::shuffle(cellMatrix, world().random());
    for (int r = 0; r < BOARD_SIZE_Y; ++r)
        for (int c = 0; c < BOARD_SIZE_X; ++c)
            if (Cell* cell = cellMatrix[r][c].get()) cell->moveToMatrixPosition(r, c);
    playBoosterSound(BoosterSound::Rearrange);
    after(kRearrangeSearchDelay * state.durationMultiply, [this] { checkToMergeUpWholeBoard(); });
}

void GameController::doHammerBlast() {
    showBlastDim();
    Node* layer = getBlastLayer();
    auto* hammer = layer->add<HammerBlast>();
    hammer->setPosition(boardCentreOnBlastLayer());
    // The hammer sits on a layer that can belong to the interface and outlive the board, so its
    // callbacks check a reference and do nothing once the board is gone.
    Ref<GameController> self = ref<GameController>();
    hammer->shakingCallback = [self] {
        if (GameController* gc = self.get()) {
            gc->shakeBoard(1.f);
            gc->hideBlastDim();
        }
    };
    hammer->doBlast(state.durationMultiply, [self] {
        if (GameController* gc = self.get()) gc->rainbowDropWholeBoard();
    });
}

// Runs in timed stages: the tiles shake, then score and fall, then the board refills, then it is
// searched for new groups. That last search is what carries the chain on to its turn end, so the
// board must already be locked by the caller.
void GameController::rainbowDropWholeBoard() {
    for (auto& row : cellMatrix)
        for (auto& r : row)
            if (Cell* c = r.get()) c->shakeOnRainbowDrop();
    after(kDropScoreDelay * state.durationMultiply, [this] {
        // Scored before the loop below empties the matrix, as numbers() would report 0 for the
        // cleared places. The floating marks read the multiplier after this call, so they show the
        // one it left in state.
        const board::WholeBoardScore o = board::scoreWholeBoardDrop(state, numbers());
        notifyMultiplier();
        // Where a tile falls is only for show, so it is drawn from the effects generator and not
        // from random(), which the shuffle and the blast rolls use.
        auto& rng = world().effectsRandom();
        for (int r = 0; r < BOARD_SIZE_Y; ++r)
            for (int c = 0; c < BOARD_SIZE_X; ++c) {
                Cell* cell = cellMatrix[r][c].get();
                if (!cell) continue;
                cell->rainbowDropTo(rng.range(-kFallOffRangeX, kFallOffRangeX), kFallOffRangeY);
                // A negative number counts as 0. A 7 with a multiplier of 2 shows 14 times
                // SCORE_AMP.
                showFloatingScore(std::max(cell->number, 0) * state.scoreMultiplier * board::SCORE_AMP,
                                  cell->worldPosition());
                cellMatrix[r][c].reset();
            }
        playBoosterSound(BoosterSound::FallOut);
        playBoosterSound(BoosterSound::FeedbackUnbelieve);
        notifyScore();
        notifyBestScore(o.bestScoreChanged);
        processReachedOnRainbowBlast();
        // The refill waits until the old tiles have had time to fall, and the search waits in turn
        // for the refill, whose length is taken from durationMultiply at that moment.
        after(kDropRefillDelay * state.durationMultiply, [this] {
            dropCellsDown();
            after(board::MergeTiming::searchAfterRefill(state.durationMultiply), [this] { checkToMergeUpWholeBoard(); });
        });
    });
}

// The two rewards exclude each other: a new number to reach wins, and the spawn range widens by
// one only when there is none.
void GameController::processReachedOnRainbowBlast() {
    const board::RainbowBonus b = board::rainbowProgressionBonus(state);
    if (b.reach > 0) {
        processReached(b.reach);
    } else if (b.widenSpawn) {
        state.currentSpawnRange += 1;
        platform::log::info("spawnRange = " + std::to_string(state.currentSpawnRange));
    }
}

// --- blasts -----------------------------------------------------------------------------

Node* GameController::getBlastLayer() {
    // Falls back to the board's own container both when no layer was given and when the given one
    // no longer exists.
    if (Node* n = blastLayer.get()) return n;
    return blastContainer;
}

Vec2 GameController::blastLayerPosition(Vec2 worldPos) {
    // Starts as the world position, which is the result if the conversion writes nothing.
    Vec2 local = worldPos;
    getBlastLayer()->worldToLocal(worldPos, local);
    return local;
}

Vec2 GameController::boardCentreOnBlastLayer() {
    // The board's resting place: a shake in progress must not move the centre.
    const Vec2 local = boardShake_.active() ? restPosition_ : position();
    // Both candidate positions are in the parent's space, so the parent converts them; without a
    // parent they already are world positions.
    return blastLayerPosition(parent() ? parent()->localToWorld(local) : local);
}

void GameController::shakeBoard(float duration) {
    // A shake starts from where the board is, so an earlier one ends first (back at rest).
    if (boardShake_.active()) boardShake_.kill(true);
    // Remembered for boardCentreOnBlastLayer, which needs the unshaken position while the tween
    // moves the node.
    restPosition_ = position();
    boardShake_ = world().tweens().shakePosition(*this, duration, kShakeStrength, kShakeVibrato).setOwner(this);
}

// One merge leaves at most one blast: the magic roll comes first, and when it succeeds the rainbow
// roll is not made. A new blast only joins its waiting list here; it goes off later through
// fireWaitingBlasts.
void GameController::checkToSpawnMagicBlastOnMergeUp(const board::MergeGroup& group, Vec2 originWorld, int newNumber) {
    auto& rng = world().random();
    const int r = state.currentReached;
    Node* layer = getBlastLayer();
    if (board::rollMagicBlast(rng, newNumber, r)) {
        const SuitData* suit = getRandomSuit(newNumber);
        auto* blast = layer->add<MagicBlast>(suit ? suit->face : Color::white());
        blast->setPosition(blastLayerPosition(originWorld));
        listMagicBlast.push_back(blast->ref<MagicBlast>());
        showBlastDim();
        return;
    }
    // Rolled before the cooldown and the waiting blast are looked at, so a blocked rainbow blast
    // does not skip the roll.
    const bool condition = board::rollRainbowCondition(rng, state.mergeStreak, static_cast<int>(group.size()), r);
    // References to blasts that no longer exist count as false and do not block a new one.
    const bool waiting = std::any_of(listRainbowBlast.begin(), listRainbowBlast.end(), [](const auto& b) { return static_cast<bool>(b); });
    if (!condition || !board::canCreateRainbowBlast(state, waiting)) return;
    auto* blast = layer->add<RainbowBlast>();
    blast->setPosition(blastLayerPosition(originWorld));
    Ref<GameController> self = ref<GameController>();
    blast->shakingCallback = [self] {
        if (GameController* gc = self.get()) gc->shakeBoard(gc->durationMultiply());
    };
    listRainbowBlast.push_back(blast->ref<RainbowBlast>());
    showBlastDim();
    // The cooldown starts when the blast is made, not when it goes off.
    state.swapCountToCreateRainbowBlast = board::RAINBOW_BLAST_COOLDOWN;
}

// A waiting rainbow blast takes precedence, since it clears the whole board and leaves magic
// blasts nothing to hit. References to destroyed blasts are dropped first, or a dead entry would
// make a list look occupied.
bool GameController::fireWaitingBlasts() {
    std::erase_if(listRainbowBlast, [](const auto& b) { return !b; });
    std::erase_if(listMagicBlast, [](const auto& b) { return !b; });
    if (!listRainbowBlast.empty()) {
        doRainbowBlastAction();
        return true;
    }
    if (!listMagicBlast.empty()) return doMagicBlastAction();
    return false;
}

void GameController::doRainbowBlastAction() {
    // Magic blasts give way without scoring: they vanish after half a second and leave the list
    // now, so the next search cannot fire them.
    for (auto& r : listMagicBlast)
        if (MagicBlast* m = r.get()) m->destroyAfter(kSupersededBlastDelay);
    listMagicBlast.clear();

    const Vec2 centre = boardCentreOnBlastLayer();
    bool first = true;
    for (auto& r : listRainbowBlast) {
        RainbowBlast* b = r.get();
        if (!b) continue;
        if (first) {
            first = false;
            Ref<GameController> self = ref<GameController>();
            // Only the first live blast drops the board; if others did too, the tiles would be
            // scored and refilled twice. Any further ones just fly to the centre and disappear.
            b->doBlast(centre, [self] {
                if (GameController* gc = self.get()) {
                    gc->hideBlastDim();
                    gc->rainbowDropWholeBoard();
                }
            });
        } else {
            b->flyToCentreAndDestroy(centre, state.durationMultiply);
        }
    }
    // Emptied while the blast is still in flight, so the search after the refill does not fire it
    // again.
    listRainbowBlast.clear();
    if (hooks.increaseTaskProgress) hooks.increaseTaskProgress("RainbowBlast", 1);
}

// All blasts aim using one snapshot of the board, each passing over the places already taken. With
// three blasts and two possible targets, two fly and the third is destroyed.
bool GameController::doMagicBlastAction() {
    const board::Grid g = numbers();
    blastTargets_.clear();
    for (auto& r : listMagicBlast) {
        MagicBlast* b = r.get();
        if (!b) continue;
        const auto target = board::findLowestCell(g, blastTargets_);
        if (!target) {
            // Nothing left to aim at (every tile taken or a cash tile): the blast just goes.
            b->destroy();
            continue;
        }
        blastTargets_.push_back(*target);
        Cell* cell = cellAt(target->row, target->col);
        b->blastAtPosition(blastLayerPosition(cell->worldPosition()), state.durationMultiply);
    }
    listMagicBlast.clear();
    // Nothing was scheduled, so the dim has to be lifted here, and false tells the caller that no
    // refill or new search will follow.
    if (blastTargets_.empty()) {
        hideBlastDim();
        return false;
    }
    playBoosterSound(BoosterSound::MagicBlastFly);

    std::vector<Ref<Cell>> targets;
    // The tiles are remembered rather than their places, so that the impact can tell whether each
    // is still where it was.
    for (const board::Place& p : blastTargets_) targets.push_back(cellMatrix[p.row][p.col]);
    const float dm = state.durationMultiply;
    // The impact comes at 80% of the flight time: with a durationMultiply of 0.5 that is 0.4 times
    // BLASTING_DURATION.
    after(board::BLASTING_DURATION * 0.8f * dm, [this, targets] {
        playBoosterSound(BoosterSound::MagicBlastImpact);
        after(kMagicTileDelay, [this, targets] {
            // Only tiles that still exist and still occupy their own place in the matrix are
            // scored and removed.
            std::vector<board::Place> places;
            for (const Ref<Cell>& r : targets)
                if (Cell* c = r.get(); c && cellMatrix[c->row][c->col] == r) places.push_back({c->row, c->col});
            // All hits are scored in one call while the tiles are still in the matrix, because the
            // loop below clears their places.
            const board::WholeBoardScore o = board::scoreDestroyedTiles(state, numbers(), places);
            for (const board::Place& p : places) {
                Cell* c = cellAt(p.row, p.col);
                showFloatingScore(c->number * state.scoreMultiplier * board::SCORE_AMP, c->worldPosition());
                cellMatrix[p.row][p.col].reset();
                c->destroyCell(nullptr);
            }
            notifyScore();
            notifyBestScore(o.bestScoreChanged);
            hideBlastDim();
            // The places are already empty, but the tiles above wait for the destroy animation
            // before they drop.
            after(board::CELL_DESTROY_DURATION * state.durationMultiply, [this] {
                dropCellsDown();
                after(board::MergeTiming::searchAfterRefill(state.durationMultiply), [this] { checkToMergeUpWholeBoard(); });
            });
        });
    });
    // Returned at once, with the impact still to come; the timed steps above do the refill and the
    // next search themselves.
    return true;
}

// Gives nullptr when the rules find no tile outside the excluded places.
Cell* GameController::findLowestCell(std::span<const board::Place> exclude) const {
    const auto p = board::findLowestCell(numbers(), exclude);
    return p ? cellAt(p->row, p->col) : nullptr;
}
