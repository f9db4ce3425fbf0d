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
    engine::Ref<engine::Node> hintPanel;      // the caption, kept clear of the tile and its pointer

    // Where the caption's centre goes (reference units from the top): above the board for a
    // tile in its lower part (the hint search starts at the bottom row, so most often), else
    // below it, above the banner ad along the bottom edge.
    static constexpr float HINT_Y_ABOVE_BOARD = 400, HINT_Y_BELOW_BOARD = 1680;

    // tutCells: a hint, the tile to tap first. Copies each tile at its place on screen.
    void setData(const std::vector<Cell*>& tutCells);

    // The board's hook, 1.5 s after each deal: once per installation ("tut_gameplay", stored
    // at once), the first hint found in the hint search's order is shown; no hint, no
    // tutorial (and none later). True when the tutorial was shown.
    static bool checkToShowGameplayTutorial(GameController& board);
    // That hint: the tile to tap, then the tiles it would merge with; empty when none.
    static std::vector<board::Place> findListTipCellForTutorial(const board::Grid& numbers);
};
