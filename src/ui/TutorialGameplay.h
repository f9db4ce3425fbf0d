#pragma once
#include <vector>

#include "board/BoardRules.h"
#include "ui/TutorialDirector.h"

class Cell;
class GameController;

// The first game's tutorial: the board is dimmed except for copies of the tiles of one hint,
// and pressing the copy of the tile to tap (or skipping) ends it; at the end the board taps
// that tile for the player, which makes the real merge. Shown once per installation.
class TutorialGameplay : public TutorialDirector {
public:
    static constexpr const char* CLASS_NAME = "TutorialGameplay";

    TutorialGameplay();

    engine::Ref<engine::Node> cellContainer;  // holds the tile copies
    engine::Ref<engine::Node> cellFocus;      // the pressable copy of the tile to tap

    // tutCells: a hint, the tile to tap first. Copies each tile at its place on screen.
    void setData(const std::vector<Cell*>& tutCells);

    // The board's hook, 1.5 s after each deal: once per installation ("tut_gameplay", stored
    // at once), the first hint found in the hint search's order is shown; no hint, no
    // tutorial (and none later). True when the tutorial was shown.
    static bool checkToShowGameplayTutorial(GameController& board);
    // That hint: the tile to tap, then the tiles it would merge with; empty when none.
    static std::vector<board::Place> findListTipCellForTutorial(const board::Grid& numbers);
};
