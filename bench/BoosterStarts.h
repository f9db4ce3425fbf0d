#pragma once
// How the booster benchmarks set a board off: the same on the headless and the desktop frame.
#include "board/Cell.h"
#include "board/GameController.h"

namespace benchstart {

// The hammer, confirmed at once.
inline void hammer(GameController& gc) {
    gc.useBooster(BoosterType::Hammer);
    gc.onClickIconBoosterConfirm(BoosterType::Hammer);
}

// A rainbow blast made from a group of six, then fired by the whole-board merge.
inline void rainbowBlast(GameController& gc) {
    board::MergeGroup six;
    for (int i = 0; i < 6; ++i) six.push_back({{4, i % 5}, 0});
    const engine::Vec2 at = gc.cellAt(4, 2)->worldPosition();
    // A group of six always qualifies once the magic draw has missed.
    while (gc.listRainbowBlast.empty()) {
        gc.state.swapCountToCreateRainbowBlast = 0;
        gc.checkToSpawnMagicBlastOnMergeUp(six, at, 1);
    }
    gc.cellState = CellState::Move;
    gc.onMergeUpEnded = [&gc] { gc.mergeUpEndedCallbackOnBooster(); };
    gc.checkToMergeUpWholeBoard();
}

}  // namespace benchstart
