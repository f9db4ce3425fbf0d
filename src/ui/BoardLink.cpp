/*
 * Wires a board's events to the HUD, sounds and popups by filling its hooks with small callbacks.
 * The HUD is held through a Ref and looked up on each call, so a hook leaves it alone once it is
 * gone; the sound manager and global canvas are likewise fetched when the event fires. Connect a
 * board once: a second call would chain the same reactions again and, for instance, play a merge
 * sound twice.
 */
#include "ui/BoardLink.h"

#include <memory>
#include <type_traits>

#include "board/GameController.h"
#include "ui/CanvasGlobal.h"
#include "ui/IngameUI.h"
#include "ui/SoundManager.h"
#include "ui/TutorialDirector.h"

using engine::Ref;

namespace {
// type_identity_t keeps mine out of template deduction: A comes from the hook alone, so a plain
// lambda can be passed and converts to the matching std::function.
template <class... A>
void chain(std::function<void(A...)>& hook, std::type_identity_t<std::function<void(A...)>> mine) {
    if (!hook) {
        hook = std::move(mine);
        return;
    }
    hook = [prev = std::move(hook), mine = std::move(mine)](A... a) {
        prev(a...);
        mine(a...);
    };
}
}  // namespace

void connectBoardToUi(GameController& board, IngameUI& ui) {
    BoardHooks& h = board.hooks;
    Ref<IngameUI> hud = ui.ref<IngameUI>();

    chain(h.onScoreChanged, [hud](int score) {
        if (IngameUI* u = hud.get()) u->setTextScore(score);
    });
    chain(h.onBestScoreChanged, [hud](int best) {
        if (IngameUI* u = hud.get()) u->setTextBestScore(best);
    });
    chain(h.onMultiplierChanged, [hud](int m) {
        if (IngameUI* u = hud.get()) u->setScoreMultiple(m);
    });
    // Last life count seen, shared by copies of the hook; -1 means none yet, so the first report
    // neither flashes a heart nor plays the sound.
    auto lastLife = std::make_shared<int>(-1);
    chain(h.onLifeChanged, [hud, lastLife](int life) {
        if (IngameUI* u = hud.get())
            for (size_t i = 0; i < u->lifeUIItems.size(); ++i) {
                ItemLifeUI* item = u->lifeUIItems[i].get();
                if (!item) continue;
                // Going from 3 to 2, hearts 0 and 1 stay lit, heart 2 flashes, and any further
                // heart is set dark; a gain goes through setAvailable alone.
                const int at = static_cast<int>(i);
                // The heart just lost flashes before it goes dark, so that a miss is seen.
                if (at >= life && at < *lastLife) item->flashLost();
                else item->setAvailable(at < life);
            }
        if (*lastLife >= 0 && life < *lastLife)
            if (SoundManager* sm = SoundManager::instance) sm->playLifeLost();
        *lastLife = life;
    });
    chain(h.showComment, [hud](const board::BoardComment& c) {
        IngameUI* u = hud.get();
        if (!u) return;
        using K = board::BoardComment::Kind;
        switch (c.kind) {
            case K::NumberAndDifficultyUp: u->showNumberAndDifficultyUpComment(); break;
            case K::MultiMerge: u->showMultiMergeComment(c.biggest); break;
            case K::ComboChain: u->showComboChainComment(c.groups); break;
            case K::MultiMergeAndChainMerge: u->showMultiMergeAndChainMergeComment(c.biggest, c.groups); break;
        }
    });
    // Assigned, not chained: this hook returns an answer, which chain cannot combine, so any
    // earlier function is replaced.
    h.isBoardCovered = [] { return Popup::anyActive() || TutorialDirector::anyShowing(); };
    chain(h.onGameOver, [] {
        if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showPopupGameOver();
    });
    chain(h.playSound, [](BoardSound s, int index) {
        SoundManager* sm = SoundManager::instance;
        if (!sm) return;
        switch (s) {
            case BoardSound::ButtonClick: sm->playButtonClick(); break;
            case BoardSound::Merge: sm->playItemMerge(index); break;
            case BoardSound::TileDrop: sm->playCardDrop(); break;
            case BoardSound::Feedback: sm->playFeedbackSound(index); break;
            case BoardSound::Hint: sm->playTipShake(); break;
        }
    });
    chain(h.setupForRdm, [hud](bool enabled) {
        if (IngameUI* u = hud.get()) {
            u->setupForRdm(enabled);
            u->setupButton24hEvent(enabled);
        }
    });
    chain(h.onBoardStarted, [] {
        if (SoundManager* sm = SoundManager::instance) sm->startGameMusic();
    });
    ui.startsMusic = false;  // the board starts it with the new game
}
