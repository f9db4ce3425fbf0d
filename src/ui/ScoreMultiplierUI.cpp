/*
 * The badge starts invisible at zero scale, and fadeIn and fadeOut drive its alpha and scale
 * through two separate tweens, ending the previous one before starting the next.
 */
#include "ui/ScoreMultiplierUI.h"

#include "app/Format.h"
#include "platform/engine/World.h"

using namespace engine;

ScoreMultiplierUI::ScoreMultiplierUI(std::string name) : Node(std::move(name)) {
    setAlpha(0);
    setScale(0);
}

void ScoreMultiplierUI::setMultiple(int multiple) {
    if (Text* t = textMultiplier.get()) t->setText(app::formatString("x{0:#0}", multiple));
}

void ScoreMultiplierUI::fadeIn() {
    auto& tw = world().tweens();
    fade_.kill();
    setAlpha(0);
    fade_ = tw.fadeTo(*this, 1.f, 0.15f);
    // The old scale tween ends before the reset, so it cannot overwrite the new pop-in.
    scale_.complete();
    setScale(0);
    scale_ = tw.scaleTo(*this, 1.f, 0.3f).setEase(Ease::OutBack);
}

void ScoreMultiplierUI::fadeOut() {
    auto& tw = world().tweens();
    fade_.kill();
    fade_ = tw.fadeTo(*this, 0.f, 0.3f);
    scale_.complete();
    scale_ = tw.scaleTo(*this, 0.f, 0.3f).setEase(Ease::InCubic);
}
