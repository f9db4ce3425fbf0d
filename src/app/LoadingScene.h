#pragma once
#include <vector>

#include "platform/engine/Node.h"
#include "platform/engine/widgets/CanvasGroup.h"

// Controller of the first scene: counts the launch, switches the loading screen's objects on
// one by one (at least 3 s in all), then loads the game scene.
class LoadingScene : public engine::Node {
public:
    static constexpr float STEP_SECONDS = 0.1f;
    static constexpr float MIN_SECONDS = 3.0f;

    LoadingScene() : Node("LoadingScene") {}
    engine::Ref<engine::CanvasGroup> rootCanvas;
    std::vector<engine::Ref<engine::Node>> objectsToLoad;

    void onCreated() override;
    void onFirstFrame() override;
    void onDestroyed() override;

    // Builds the loading screen and its controller into a scene root.
    static void buildScene(engine::Node& sceneRoot);

private:
    void startLoading();
};
