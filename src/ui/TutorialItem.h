#pragma once
#include <string>

#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/CanvasGroup.h"

// One page of a tutorial overlay. The page is its own fade group; while it shows it blocks
// touches (a template gives it a full-screen catcher, usually its dim layer). buttonSkip is
// the first button among its children, when it has one.
class TutorialItem : public engine::CanvasGroup {
public:
    explicit TutorialItem(std::string name = "TutorialItem") : CanvasGroup(std::move(name)) {}

    engine::CanvasGroup* canvasGroup() { return this; }
    engine::Ref<engine::Button> buttonSkip;

    // Looks the skip button up among the children (depth first) when none was set.
    engine::Button* findButtonSkip() {
        if (!buttonSkip) {
            for (size_t i = 0; i < childCount() && !buttonSkip; ++i)
                if (Node* c = child(i))
                    if (auto* b = c->findComponent<engine::Button>()) buttonSkip = b->ref<engine::Button>();
        }
        return buttonSkip.get();
    }
};
