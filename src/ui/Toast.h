#pragma once
#include <string>

#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/CanvasGroup.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"

// The single message strip near the bottom of the screen. A new message interrupts the
// current one at once, so only the latest is visible. It never takes a touch.
class Toast : public engine::CanvasGroup {
public:
    static constexpr float FADE_IN = 0.5f;
    static constexpr float FADE_OUT = 0.3f;

    Toast();
    engine::Ref<engine::Text> textMessage;
    engine::Ref<engine::Image> strip;

    // Fades in over 0.5 s, holds lifeTime seconds, fades out over 0.3 s, then hides.
    void show(const std::string& message, float lifeTime);
    // Fades the strip out now (over at most 0.3 s), whatever phase it was in.
    void hide();
    bool showing() const { return activeInHierarchy(); }
    std::string message() const;

private:
    engine::Tween routine_;
};

// Small components for interface events that only need to say something.
class ToastAgent : public engine::Node {
public:
    explicit ToastAgent(std::string name = "ToastAgent") : Node(std::move(name)) {}
    // CanvasGlobal's toast for 1.5 s; nothing when there is no CanvasGlobal.
    static void show(const std::string& message);
};

class ToastMessenger : public engine::Node {
public:
    explicit ToastMessenger(std::string name = "ToastMessenger") : Node(std::move(name)) {}
    static void showToast(const std::string& message) { ToastAgent::show(message); }
};
