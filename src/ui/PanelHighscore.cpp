#include "ui/PanelHighscore.h"

#include "app/Format.h"
#include "app/GameProgress.h"

void PanelHighscore::updateUI() {
    const auto& scores = GameProgress::listHighscore;
    for (size_t i = 0; i < listTextScore.size(); ++i) {
        engine::Text* t = listTextScore[i].get();
        if (!t) continue;
        t->setText(i < scores.size() ? app::formatString("{0:#,##0}", scores[i]) : std::string("0"));
    }
}
