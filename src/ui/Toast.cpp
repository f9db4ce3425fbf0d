/*
 * Runs a text strip through fade in, hold and fade out as a stepped routine on unscaled time. show
 * and hide share the routine_ handle, and each kills the running routine before starting its own,
 * so two fades do not fight over one alpha. A step returns true to be called again and false to
 * end. The steps reach the toast through a Ref and stop once it is gone.
 */
#include "ui/Toast.h"

#include <algorithm>
#include <memory>

#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;

namespace {
constexpr float FONT = 46;
constexpr float STRIP_HEIGHT = 124;
constexpr float MAX_WIDTH = 1000;
}  // namespace

Toast::Toast() : CanvasGroup("Toast") {
    setBlocksRaycasts(false);
    setSize({MAX_WIDTH, STRIP_HEIGHT});
    setPosition({0, 700});
    auto* s = ui::addImage(*this, "Strip", Color::rgb(0x0E1130, 0.94f), {600, STRIP_HEIGHT}, {}, STRIP_HEIGHT * 0.5f);
    s->outline = true;
    s->outlineColor = ui::palette::PANEL_RIM;
    s->outlineThickness = 4;
    strip = s->ref<Image>();
    auto* t = ui::addText(*this, "TextMessage", "", FONT, {MAX_WIDTH - 80, STRIP_HEIGHT - 20});
    textMessage = t->ref<Text>();
    setActive(false);
}

std::string Toast::message() const {
    Text* t = textMessage.get();
    return t ? t->plainText() : std::string{};
}

void Toast::show(const std::string& message, float lifeTime) {
    routine_.kill();
    setAsLastSibling();
    setAlpha(0);
    if (Text* t = textMessage.get()) {
        t->setText(message);
        // Measures the plain text so the strip fits the message with 120 units to spare, within
        // limits: a width of 100 gives 360, 500 gives 620, and 950 is held at 1000.
        float w = world().textMetrics().width(t->plainText(), FONT, false);
        if (Image* s = strip.get()) s->setSize({std::clamp(w + 120.f, 360.f, MAX_WIDTH), STRIP_HEIGHT});
    }
    setActive(true);

    enum class Phase { FadeIn, Hold, FadeOut };
    struct State {
        Phase phase = Phase::FadeIn;
        float t = 0;
    };
    auto st = std::make_shared<State>();
    Ref<Toast> self = ref<Toast>();
    routine_ = world().tweens().routine([self, st, lifeTime](float dt) {
        Toast* toast = self.get();
        if (!toast) return false;
        switch (st->phase) {
            case Phase::FadeIn:
                if (st->t < FADE_IN) {
                    st->t += dt;
                    // The factor 2 is 1 / FADE_IN, so alpha reaches 1 just as t reaches 0.5;
                    // changing FADE_IN means changing it too.
                    toast->setAlpha(std::min(1.f, 2.f * st->t));
                    return true;
                }
                toast->setAlpha(1);
                st->phase = Phase::Hold;
                st->t = 0;
                [[fallthrough]];
            case Phase::Hold:
                // The step that ends the fade-in falls through to here, so its dt already counts
                // towards lifeTime.
                st->t += dt;
                if (st->t < lifeTime) return true;
                st->phase = Phase::FadeOut;
                st->t = FADE_OUT;
                return true;
            case Phase::FadeOut:
                if (st->t > 0) {
                    st->t -= dt;
                    toast->setAlpha(std::max(0.f, st->t / FADE_OUT));
                    return true;
                }
                toast->setAlpha(0);
                toast->setActive(false);
                return false;
        }
        return false;
    });
    routine_.setOwner(this).setUnscaled(true);
}

void Toast::hide() {
    if (!showing()) return;
    routine_.kill();
    // Starts from the current alpha so the strip does not jump: at alpha 0.5 there is 0.15 s left
    // and the fade continues down from 0.5. At alpha 0 the first step deactivates it.
    auto remaining = std::make_shared<float>(FADE_OUT * std::clamp(alpha(), 0.f, 1.f));
    Ref<Toast> self = ref<Toast>();
    routine_ = world().tweens().routine([self, remaining](float dt) {
        Toast* toast = self.get();
        if (!toast) return false;
        if (*remaining > 0) {
            *remaining -= dt;
            toast->setAlpha(std::max(0.f, *remaining / FADE_OUT));
            return true;
        }
        toast->setAlpha(0);
        toast->setActive(false);
        return false;
    });
    routine_.setOwner(this).setUnscaled(true);
}

void ToastAgent::show(const std::string& message) {
    if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showToast(message, 1.5f);
}
