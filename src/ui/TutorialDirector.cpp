/*
 * Drives a sequence of tutorial pages from the first fade-in to the removal of the overlay.
 * onCreated wires the input and shows page 0; each accepted press goes through nextTut, which
 * hides the current page and shows the next, or calls endTut after the last. Two flags guard this
 * path: isTransitioning drops presses while pages change, and ending_ makes the end final. Fades
 * and delays run unscaled, and their callbacks hold Refs because the overlay or a page may be gone
 * by then.
 */
#include "ui/TutorialDirector.h"

#include "platform/engine/World.h"
#include "ui/UiKit.h"

using namespace engine;

// Shared by all directors: activation adds one and deactivation takes one away, so an override of
// either hook has to call the base.
int TutorialDirector::showing_ = 0;

TutorialDirector::TutorialDirector(std::string name) : Node(std::move(name)) {
    setSize({REFERENCE_WIDTH, REFERENCE_HEIGHT});
}

TutorialItem* TutorialDirector::addPage(const std::string& name) {
    auto* p = add<TutorialItem>(name);
    p->setSize(size());
    p->setActive(false);
    tutorialItems.push_back(p->ref<TutorialItem>());
    return p;
}

TutorialItem* TutorialDirector::page(int index) const {
    if (index < 0 || index >= static_cast<int>(tutorialItems.size())) return nullptr;
    return tutorialItems[static_cast<size_t>(index)].get();
}

void TutorialDirector::onCreated() {
    Ref<TutorialDirector> self = ref<TutorialDirector>();
    if (TouchDownOneTime* r = touchReceiver.get())
        r->onTouchDown = [self] {
            if (TutorialDirector* d = self.get()) d->nextTut();
        };
    for (auto& item : tutorialItems)
        if (TutorialItem* p = item.get()) {
            p->setActive(false);
            if (Button* skip = p->findButtonSkip())
                skip->onClick = ui::withClickSound([self] {
                    if (TutorialDirector* d = self.get()) d->skipTuts();
                });
        }
    lifeTime = world().time().realtimeSinceStartup;
    showTut(0, 0);
}

void TutorialDirector::onActivated() { ++showing_; }

void TutorialDirector::onDeactivated() { --showing_; }

void TutorialDirector::showTut(int index, float delay, std::function<void()> onComplete) {
    TutorialItem* p = page(index);
    if (!p) {
        if (onComplete) onComplete();
        return;
    }
    auto& tw = world().tweens();
    tw.killTarget(p);  // a fade-out still running on this page
    p->setActive(true);
    p->setBlocksRaycasts(true);
    p->setInteractable(true);
    p->setAlpha(0);
    tw.fadeTo(*p, 1.f, FADE_SECONDS).setDelay(delay).setEase(Ease::Linear).setUnscaled().onComplete(std::move(onComplete));
}

void TutorialDirector::hideTut(int index) {
    TutorialItem* p = page(index);
    if (!p) return;
    auto& tw = world().tweens();
    tw.killTarget(p);  // a fade-in that has not finished yet must not bring it back
    p->setBlocksRaycasts(false);
    p->setInteractable(false);
    Ref<TutorialItem> page = p->ref<TutorialItem>();
    tw.fadeTo(*p, 0.f, FADE_SECONDS).setEase(Ease::Linear).setUnscaled().onComplete([page] {
        if (TutorialItem* q = page.get()) q->setActive(false);
    });
}

void TutorialDirector::nextTut() {
    if (ending_ || isTransitioning) return;
    // With creation at 100.0 s, a press at 100.8 is dropped and one at 101.0 counts. skipTuts has
    // no such wait.
    if (world().time().realtimeSinceStartup - lifeTime < FIRST_ADVANCE_AFTER) return;
    isTransitioning = true;
    const int leaving = currentIndex;
    hideTut(leaving);
    Ref<TutorialDirector> self = ref<TutorialDirector>();
    if (onCompleteAStep) onCompleteAStep(leaving);
    if (!self || ending_) return;  // the step callback skipped or removed the tutorial
    // With three pages, leaving index 2 ends the tutorial. With no pages the limit is -1, so the
    // first accepted press ends it.
    if (leaving >= static_cast<int>(tutorialItems.size()) - 1) {
        endTut();  // isTransitioning stays set: nothing advances any more
        return;
    }
    currentIndex = leaving + 1;
    // The delay equals the fade-out time, so the new page starts to appear as the old one
    // finishes; presses count again after both fades, 0.6 s in total.
    showTut(currentIndex, FADE_SECONDS, [self] {
        if (TutorialDirector* d = self.get()) d->isTransitioning = false;
    });
}

void TutorialDirector::skipTuts() {
    if (ending_) return;
    hideTut(currentIndex);
    endTut();
}

void TutorialDirector::endTut() {
    if (ending_) return;
    ending_ = true;
    Ref<TutorialDirector> self = ref<TutorialDirector>();
    world()
        .tweens()
        .delayedCall(END_DELAY,
                     [self] {
                         TutorialDirector* d = self.get();
                         if (!d) return;
                         // Moved out first, because destroy may take the director and its members
                         // with it; the callback then runs without touching d.
                         auto f = std::move(d->onTutEndedOrSkipped);
                         d->onTutEndedOrSkipped = nullptr;
                         d->destroy();
                         if (f) f();
                     })
        .setUnscaled()
        .setOwner(this);
}
