/*
 * Shows a rising "$" that fades in and out, driven by one sequence per showing. show() may be
 * called while an earlier showing still runs. The end of the sequence leads to finish(), which
 * hides the mark and hands it to GameController's pool.
 */
#include "board/FloatingScore.h"

#include "board/GameController.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Text.h"

using namespace engine;

namespace {
constexpr float kRise = 120.f;
}

FloatingScore::FloatingScore() : Node("FloatingScore") {
    textScore = add<Text>("TextScore", "$", 84);
    textScore->setSize({160, 110});
    textScore->setBold(true);
    textScore->setRichText(false);
    textScore->setColor(Color::rgb(0xFFD54A));
}

void FloatingScore::init() { textScore->setAlpha(0); }

void FloatingScore::show(int /*score*/, Vec2 worldPosition) {
    GameController* gc = GameController::instance;
    const float dm = gc ? gc->durationMultiply() : 1.f;
    auto& tw = world().tweens();
    // Raised before run_.kill(): the old sequence's onKill then arrives in finish() with the old
    // number and returns, instead of pooling the mark that is being shown again.
    const uint64_t showing = ++showing_;
    run_.kill();
    tw.killTarget(textScore);
    tw.killTarget(this);
    textScore->setAlpha(0);
    textScore->setText("$");
    setWorldPosition(worldPosition);
    setActive(true);
    Ref<FloatingScore> self = ref<FloatingScore>();
    // Both fades lie inside the rise: in from 0 to 0.2 dm, out from 0.8 to 1.0 dm, with the rise
    // ending at 1.1 dm.
    run_ = tw.sequence()
               .append(tw.moveYTo(*this, position().y - kRise, 1.1f * dm).setEase(Ease::InQuad))
               .insert(0, tw.fadeTo(*textScore, 1.f, 0.2f * dm))
               .insert(0.8f * dm, tw.fadeTo(*textScore, 0.f, 0.2f * dm))
               .setTarget(this)
               .setOwner(this)
               .onKill([self, showing] {
                   if (FloatingScore* m = self.get()) m->finish(showing);
               });
}

void FloatingScore::finish(uint64_t showing) {
    if (showing != showing_) return;  // shown again since
    textScore->setAlpha(0);
    setActive(false);
    returnToPool();
}

void FloatingScore::returnToPool() {
    if (GameController* gc = GameController::instance) gc->returnFloatingScoreToPool(*this);
}
