#pragma once
#include <string>
#include <vector>

#include "platform/engine/Math.h"

// One look of a tile. Numbers cycle through the list, so a number always has the same look.
struct SuitData {
    engine::Color face;   // the tile
    engine::Color text;   // its number, chosen for contrast with the face
    engine::Color burst;  // particles of its burst effect
    // Resource path of the magic blast this look leaves behind; empty until blasts are built.
    std::string magicBlastTemplate;
};

// The game's looks: twelve faces of distinct colour, each with a number colour that keeps a
// contrast ratio of at least 4.5 : 1.
const std::vector<SuitData>& defaultSuitList();

// WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(engine::Color a, engine::Color b);
