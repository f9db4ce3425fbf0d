/*
 * Builds the group from four fixed steps instead of a search, so a corner tile gives 3 members and
 * an inner one 5.
 */
#include "board/CashRules.h"

namespace board {

MergeGroup cashTileGroup(Place p) {
    MergeGroup g{{p, 0}};
    struct Step {
        int dr, dc, dir;
    };
    for (const Step s : {Step{-1, 0, DIR_UP}, Step{1, 0, DIR_DOWN}, Step{0, -1, DIR_LEFT}, Step{0, 1, DIR_RIGHT}})
        if (onBoard(p.row + s.dr, p.col + s.dc)) g.push_back({{p.row + s.dr, p.col + s.dc}, s.dir});
    return g;
}

}  // namespace board
