#pragma once

class GameController;
class IngameUI;

// Fills the board's hooks that belong to the interface (HUD, game over, sounds, music),
// keeping whatever another part set before (its hook runs first).
void connectBoardToUi(GameController& board, IngameUI& hud);
