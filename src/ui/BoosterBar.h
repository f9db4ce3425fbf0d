#pragma once
#include "platform/engine/Node.h"

class GameController;
class IngameUI;

// The row of booster buttons under the board, with the three confirmation panels above the
// rest of the HUD. Building it also plugs boosters and blasts into the board's turn, connects
// their hooks to the HUD (panels, blast dim, sounds) and gives the board the scene's canvas as
// its blast layer.
class BoosterBar : public engine::Node {
public:
    // Below the board (from the screen's centre), clear of the banner ad along the bottom edge.
    static constexpr float BAR_Y = 700;
    static constexpr float SPACING = 270;

    BoosterBar() : Node("BoosterBar") {}

    // Adds the bar and the panels to hud; board may be absent (an interface without a board).
    static BoosterBar* build(IngameUI& hud, GameController* board);
};
