#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Node.h"
#include "ui/TouchDownOneTime.h"
#include "ui/TutorialItem.h"

// A step-by-step tutorial overlay: an ordered list of pages shown one at a time, advanced by a
// press (on the touch receiver, or whatever a template wires to nextTut), skippable from any
// page's skip button, and ended by removing itself 0.5 s after the last page or a skip.
// onTutEndedOrSkipped runs exactly once however the end was reached (a second skip, a skip
// while the last page is ending), and never when the overlay is torn down without ending.
//
// A template builds its pages in its constructor (addPage); the set-up runs when the object
// is created in the world (a subclass overriding onCreated calls this one): the receiver and
// skip buttons are wired and page 0 fades in.
class TutorialDirector : public engine::Node {
public:
    static constexpr float FADE_SECONDS = 0.3f;
    static constexpr float FIRST_ADVANCE_AFTER = 1.f;  // presses before this are ignored
    static constexpr float END_DELAY = 0.5f;

    explicit TutorialDirector(std::string name = "TutorialDirector");

    engine::Ref<TouchDownOneTime> touchReceiver;
    std::vector<engine::Ref<TutorialItem>> tutorialItems;
    std::function<void()> onTutEndedOrSkipped;  // run once, when the tutorial ends or is skipped
    std::function<void(int index)> onCompleteAStep;  // a page was left by advancing
    int currentIndex = 0;
    bool isTransitioning = false;
    double lifeTime = 0;  // run clock at creation

    void onCreated() override;
    void onActivated() override;
    void onDeactivated() override;
    // Some tutorial is on screen.
    static bool anyShowing() { return showing_ > 0; }

    // Activates page index at alpha 0 and fades it in after delay; then onComplete.
    void showTut(int index, float delay, std::function<void()> onComplete = nullptr);
    // The page stops blocking touches at once, fades out and is deactivated.
    void hideTut(int index);
    void nextTut();
    void skipTuts();
    // After END_DELAY: removes the overlay, then runs onTutEndedOrSkipped. Only the first
    // call counts.
    virtual void endTut();
    bool ended() const { return ending_; }  // the end has been asked for

protected:
    // A new page (inactive until shown), full-screen, added to tutorialItems.
    TutorialItem* addPage(const std::string& name);

private:
    TutorialItem* page(int index) const;
    bool ending_ = false;
    static int showing_;
};
