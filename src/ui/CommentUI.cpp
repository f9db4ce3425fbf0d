/*
 * Animates praise comments through the node's own scale and opacity, then leaves the node inactive
 * and reset for its next use. Each show or hide first kills the running tweens, so one node can
 * serve repeated comments.
 */
#include "ui/CommentUI.h"

#include "platform/engine/World.h"
#include "ui/UiLinks.h"

using namespace engine;

CommentUI::CommentUI(std::string name) : Node(std::move(name)) {
    setScale(0.1f);
    setActive(false);
}

void CommentUI::killAnimations() { world().tweens().killTarget(this); }

void CommentUI::show(std::function<void()> onComplete) {
    const float dm = ui::currentDurationMultiply();
    auto& tw = world().tweens();
    killAnimations();
    setScale(0.1f);
    tw.scaleTo(*this, 1.f, 0.15f * dm).setEase(Ease::OutBack);
    setAlpha(0);
    tw.fadeTo(*this, 1.f, 0.1f * dm);
    Ref<CommentUI> self = ref<CommentUI>();
    // With dm = 1 the hold ends at 0.8 s and the fade at 1.2 s, so onComplete at 1.1 s comes 0.1 s
    // before resetFx().
    tw.sequence()
        .appendInterval(0.8f * dm)
        .append(tw.fadeTo(*this, 0.f, 0.4f * dm))
        .appendCallback([self] {
            if (CommentUI* c = self.get()) c->resetFx();
        })
        .setTarget(this)
        .setOwner(this);
    setActive(true);
    setAsLastSibling();  // above the booster bar it shows over
    // Not tagged with this comment: showing it again must not swallow a pending completion.
    if (onComplete) tw.delayedCall(1.1f * dm, std::move(onComplete)).setOwner(this);
}

void CommentUI::hide() {
    const float dm = ui::currentDurationMultiply();
    // Stops the timed fade of show(), but not its completion call, which has no target tag.
    killAnimations();
    Ref<CommentUI> self = ref<CommentUI>();
    world().tweens().fadeTo(*this, 0.f, 0.1f * dm).onComplete([self] {
        if (CommentUI* c = self.get()) c->resetFx();
    });
}

void CommentUI::resetFx() {
    setActive(false);
    setScale(0.1f);
    setAlpha(1);
}

void CommentUICounter::show(int count, std::function<void()> onComplete) {
    if (Text* t = textCount.get()) t->setText(std::to_string(count));
    CommentUI::show(std::move(onComplete));
}
