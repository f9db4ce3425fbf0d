#include "ui/CanvasGlobal.h"

#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"

CanvasGlobal* CanvasGlobal::instance = nullptr;

CanvasGlobal::CanvasGlobal() : Node("CanvasGlobal") {
    setPosition({engine::REFERENCE_WIDTH / 2, engine::REFERENCE_HEIGHT / 2});
    setSize({engine::REFERENCE_WIDTH, engine::REFERENCE_HEIGHT});
}

CanvasGlobal::~CanvasGlobal() {
    if (instance == this) instance = nullptr;
}

void CanvasGlobal::onCreated() {
    if (instance && instance != this) {
        duplicate_ = true;
        destroy();
        return;
    }
    instance = this;
    engine::world().dontDestroyOnLoad(*this);

    auto* cover = add<engine::CanvasGroup>("groupSceneTransition");
    cover->setSize(size());
    auto* dark = cover->add<engine::Image>("Cover", engine::Color::rgb(0x0B0D1A), size());
    dark->raycastTarget = true;  // nothing under the cover takes a touch while it is up
    cover->setActive(false);
    groupSceneTransition = cover->ref<engine::CanvasGroup>();
}
