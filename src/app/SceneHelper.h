#pragma once
#include <functional>
#include <string>

// Scene switches behind the global canvas's full-screen fade cover.
class SceneHelper {
public:
    static constexpr const char* SN_GAME = "Game";
    // Fades the cover in, calls onSwitch, loads the scene, holds, fades out. Runs on the boot
    // object and returns at once; a request while a switch runs is ignored (false).
    static bool performSceneTransition(const std::string& scene, float fadeInDuration, float stayDuration,
                                       float fadeOutDuration, std::function<void()> onSwitch = nullptr);
    static bool transitionRunning() { return running; }

private:
    static bool running;
};
