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
    tw.killTarget(textScore);
    tw.killTarget(this);
    textScore->setAlpha(0);
    tw.fadeTo(*textScore, 1.f, 0.2f * dm);
    textScore->setText("$");
    setWorldPosition(worldPosition);
    setActive(true);
    tw.fadeTo(*textScore, 0.f, 0.2f * dm).setDelay(0.8f * dm);
    tw.moveYTo(*this, position().y - kRise, 1.1f * dm).setEase(Ease::InQuad).onComplete([this] {
        setActive(false);
        returnToPool();
    });
}

void FloatingScore::returnToPool() {
    if (GameController* gc = GameController::instance) gc->returnFloatingScoreToPool(*this);
}
