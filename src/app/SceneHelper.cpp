/*
 * Runs a scene switch as one routine stepped over time: the cover fades in, the scene is loaded
 * behind it, the cover stays a while and then fades out. Phase and timer live in a shared State
 * that persists between steps, and the static running flag refuses a second switch until the first
 * has ended. Without a cover the same phases run, only with nothing to show.
 */
#include "app/SceneHelper.h"

#include "app/TimerHost.h"
#include "platform/Log.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"

bool SceneHelper::running = false;

bool SceneHelper::performSceneTransition(const std::string& scene, float fadeIn, float stay, float fadeOut,
                                         std::function<void()> onSwitch) {
    auto& w = engine::world();
    if (running || w.scenes().loading()) {
        platform::log::warn("scene switch to " + scene + " ignored: another one is running");
        return false;
    }
    if (!w.scenes().has(scene)) {
        platform::log::error("scene switch: unknown scene " + scene);
        return false;
    }
    // Set only after both checks, so a refused request leaves the flag as it was.
    running = true;
    engine::Ref<engine::Node> cover;
    if (CanvasGlobal* cg = CanvasGlobal::instance) cover = cg->groupSceneTransition;
    if (engine::Node* c = cover.get()) {
        c->setAlpha(0);
        c->setAsLastSibling();
        c->setActive(true);
    }
    enum class Phase { FadeIn, Switch, Stay, FadeOut };
    struct State {
        Phase phase = Phase::FadeIn;
        float timer = 0;
    };
    auto st = std::make_shared<State>();
    auto setAlpha = [cover](float a) {
        if (engine::Node* c = cover.get()) c->setAlpha(a);
    };
    // The routine belongs to the timer host, because loading the scene can remove the screen that
    // asked for it. The onKill handler clears the flag if the routine is stopped early; otherwise
    // later switches would be refused.
    w.tweens()
        .routine([=, onSwitch = std::move(onSwitch)](float dt) mutable {
            switch (st->phase) {
                case Phase::FadeIn:
                    // A fadeIn of 0 skips this block, which avoids dividing by zero and switches
                    // on the first step.
                    if (st->timer < fadeIn) {
                        st->timer += dt;
                        setAlpha(st->timer / fadeIn);
                        if (st->timer < fadeIn) return true;
                    }
                    st->phase = Phase::Switch;
                    [[fallthrough]];
                case Phase::Switch:
                    // The last fade step can overshoot: with a fadeIn of 0.5 and steps of 0.2 the
                    // timer ends at 0.6 and alpha at 1.2, so it is set to exactly 1 here.
                    setAlpha(1);
                    if (onSwitch) onSwitch();
                    engine::world().scenes().loadScene(scene);
                    st->phase = Phase::Stay;
                    st->timer = 0;
                    return true;
                case Phase::Stay:
                    st->timer += dt;
                    if (st->timer < stay) return true;
                    st->phase = Phase::FadeOut;
                    // From here the timer counts down, so timer / fadeOut falls from 1 towards 0.
                    // With a fadeOut of 0 the next step goes straight to hiding the cover.
                    st->timer = fadeOut;
                    return true;
                case Phase::FadeOut:
                    st->timer -= dt;
                    if (st->timer > 0) {
                        setAlpha(st->timer / fadeOut);
                        return true;
                    }
                    setAlpha(0);
                    if (engine::Node* c = cover.get()) c->setActive(false);
                    running = false;
                    return false;
            }
            return false;
        })
        .setOwner(app::timerHost())
        .onKill([] { running = false; });
    return true;
}
