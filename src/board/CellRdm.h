#pragma once
#include "board/BoardRules.h"
#include "board/Cell.h"

// A cash tile (PayPal or Amazon). Its number is a marker (-11 / -12), not a value; it is never
// pooled: made when needed and destroyed when it leaves the board.
class CellRdm : public Cell {
public:
    explicit CellRdm(bool pp);

    int checkingNumber = 0;  // set when the tile is tapped: the group collapses into this + 1

    bool isPP() const { return number == board::CELL_PP_NUMBER; }
    bool isRdm() const override { return true; }
    // Stores the values and clears isFadedOut; the look belongs to the kind.
    void setData(int number, const SuitData* suit, int row, int col) override;
    void spawnExplosionFxThenFadeOut() override;

private:
    bool pp_;
};
