#pragma once
#include "platform/engine/Node.h"
#include "platform/engine/widgets/CanvasGroup.h"

// The global canvas: lives for the process above every scene. It holds the scene-transition
// cover; popups, toasts and dialogs live here as well.
class CanvasGlobal : public engine::Node {
public:
    CanvasGlobal();
    ~CanvasGlobal() override;
    static CanvasGlobal* instance;

    engine::Ref<engine::CanvasGroup> groupSceneTransition;

    void onCreated() override;

private:
    bool duplicate_ = false;
};
