/*
 * Gives a cash tile the fixed colours and "$" label of its kind when it is built, and a burst in
 * the kind's mark colour followed by a fade 0.2 dm later.
 */
#include "board/CellRdm.h"

using engine::Color;

namespace {
constexpr Color kPayPalFace = Color::rgb(0x0B3D91);
constexpr Color kAmazonFace = Color::rgb(0x232F3E);
constexpr Color kPayPalMark = Color::rgb(0x7FD3FF);
constexpr Color kAmazonMark = Color::rgb(0xFF9900);
}  // namespace

CellRdm::CellRdm(bool pp) : Cell(pp ? "CellRdmPP" : "CellRdmAM"), pp_(pp) {
    number = pp ? board::CELL_PP_NUMBER : board::CELL_AM_NUMBER;
    applyLook(pp ? kPayPalFace : kAmazonFace, pp ? kPayPalMark : kAmazonMark, "$");
}

void CellRdm::setData(int n, const SuitData* suit, int r, int c) {
    number = n;
    suitData = suit;
    row = r;
    col = c;
    isFadedOut = false;
}

void CellRdm::spawnExplosionFxThenFadeOut() {
    // Reads pp_, fixed at construction, not number.
    spawnBurst(pp_ ? kPayPalMark : kAmazonMark);
    fadeOutAfter(0.2f * dm());
}
