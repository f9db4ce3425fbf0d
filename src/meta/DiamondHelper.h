#pragma once

// The diamond balance (soft currency). Loaded at boot; the diamond shop and the game-over
// reward build on it.
class DiamondHelper {
public:
    static void initDiamonds();
    static int getDiamonds() { return diamonds; }

private:
    static int diamonds;
};
