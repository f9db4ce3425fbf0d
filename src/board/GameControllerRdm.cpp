// The board's cash tiles: making them, tapping them, and the random places the coin fly-out
// aims at. The cash events they raise are filled in through the hooks (cashout/).
#include <algorithm>

#include "board/CashRules.h"
#include "board/Cell.h"
#include "board/CellRdm.h"
#include "board/GameController.h"
#include "platform/engine/World.h"

using namespace engine;

// Draws row and column pairs until count different places are taken, skipping repeats, so a nearly
// full request may need many draws. Places without a tile count too, so the result can be shorter
// than count.
std::vector<Ref<Cell>> GameController::getRandomCell(int count) {
    // The loop below ends only if enough different places exist, so count is capped at the board's
    // area; a negative count becomes 0 and gives an empty list.
    count = std::clamp(count, 0, BOARD_SIZE_X * BOARD_SIZE_Y);
    std::vector<board::Place> taken;
    std::vector<Ref<Cell>> out;
    auto& rng = world().random();
    while (static_cast<int>(taken.size()) < count) {
        const board::Place p{rng.range(0, BOARD_SIZE_Y), rng.range(0, BOARD_SIZE_X)};
        if (std::find(taken.begin(), taken.end(), p) != taken.end()) continue;
        taken.push_back(p);
        if (Cell* c = cellAt(p.row, p.col)) out.push_back(c->ref<Cell>());
    }
    return out;
}

CellRdm* GameController::replaceToRdmCell(Cell& old, Vantor::Currency currency) {
    // A tile that has already left its place in the matrix is refused, which also stops a second
    // swap of the same tile.
    if (old.isRdm() || cellAt(old.row, old.col) != &old) return nullptr;
    const int number = currency == Vantor::Currency::Amazon ? CELL_AM_NUMBER : CELL_PP_NUMBER;
    CellRdm* cash = createRdmCell(number);
    cash->setData(number, nullptr, old.row, old.col);
    cellMatrix[old.row][old.col] = cash->ref<Cell>();
    cash->moveInScaleUp();
    Ref<Cell> gone = old.ref<Cell>();
    // The old tile stays for 0.1 s while the new one grows in its place.
    after(0.1f, [gone] {
        if (Cell* c = gone.get()) c->returnToPool();
    });
    rdmCellCount += 1;
    return cash;
}

void GameController::onClickCellRdm(CellRdm& cell) {
    if (cellState != CellState::Idle || cell.isFadedOut) return;
    // Leaving Idle first makes a second tap fail the test above while this turn runs.
    cellState = CellState::Move;
    stopFindTipCell();
    turnOffTipCellShaking();
    cell.checkingNumber = state.currentReached - 1;
    listMergingCells.clear();
    listMergingCells.push_back(board::cashTileGroup({cell.row, cell.col}));
    performMergeUp();
}
