#pragma once
#include <functional>
#include <string>

#include "platform/engine/Node.h"

// Base of the step-by-step tutorial overlays. The one-time launcher creates one from a
// template and hands it onTutEndedOrSkipped; the pages and their flow belong to the tutorials.
class TutorialDirector : public engine::Node {
public:
    explicit TutorialDirector(std::string name = "TutorialDirector") : Node(std::move(name)) {}

    std::function<void()> onTutEndedOrSkipped;  // run once, when the tutorial ends or is skipped

    // Runs onTutEndedOrSkipped (once) and removes the overlay.
    virtual void endTut() {
        if (ended_) return;
        ended_ = true;
        auto f = std::move(onTutEndedOrSkipped);
        onTutEndedOrSkipped = nullptr;
        destroy();
        if (f) f();
    }
    bool ended() const { return ended_; }

private:
    bool ended_ = false;
};
