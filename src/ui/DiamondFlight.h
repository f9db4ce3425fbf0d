#pragma once
#include <functional>

#include "platform/engine/Math.h"

// A handful of gems bursting from a point and flying into the HUD's diamond counter, drawn
// above the popups. onComplete runs once the last gem has arrived.
class DiamondFlight {
public:
    static constexpr float POP = 0.2f, STAGGER = 0.06f, FLY = 0.55f;
    static constexpr int MAX_GEMS = 10;
    static void play(engine::Vec2 fromWorld, int amount, std::function<void()> onComplete);
    // How long the flight of amount diamonds takes.
    static float duration(int amount);
};
