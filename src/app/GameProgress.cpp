/*
 * Keeps the scores sorted in memory and writes the whole list back on a change. init has to load
 * it first, or an update would replace the stored list with one entry.
 */
#include "app/GameProgress.h"

#include "app/PlayerPrefsX.h"
#include "app/PrefKeys.h"

std::vector<int> GameProgress::listHighscore;

namespace {
constexpr size_t MAX_HIGHSCORES = 5;
}

void GameProgress::init() {
    listHighscore = Vantor::PlayerPrefsX::GetIntArray(PrefKeys::LIST_HIGHSCORE);
}

int GameProgress::getBestScore() {
    return listHighscore.empty() ? 0 : listHighscore.front();
}

void GameProgress::updateToHighscore(int score) {
    if (listHighscore.empty()) {
        listHighscore.push_back(score);
    } else {
        // Equal scores are passed over, so 70 added to 90, 70, 50 lands at index 2, behind the
        // older 70.
        size_t i = 0;
        while (i < listHighscore.size() && listHighscore[i] >= score) ++i;
        if (i == listHighscore.size()) return;
        listHighscore.insert(listHighscore.begin() + static_cast<std::ptrdiff_t>(i), score);
        if (listHighscore.size() > MAX_HIGHSCORES) listHighscore.resize(MAX_HIGHSCORES);
    }
    Vantor::PlayerPrefsX::SetIntArray(PrefKeys::LIST_HIGHSCORE, listHighscore);
    Vantor::PlayerPrefsX::Save();
}
