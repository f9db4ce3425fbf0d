#pragma once
#include <vector>

// The five best scores, highest first, kept in the encrypted store under "list_highscore".
struct GameProgress {
    static std::vector<int> listHighscore;

    static void init();
    static int getBestScore();
    // Inserts score before the first entry strictly lower than it and keeps five; a score
    // not above any entry is dropped (except the very first). Writes and saves on change.
    static void updateToHighscore(int score);
};
