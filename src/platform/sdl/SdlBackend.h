#pragma once
#include <memory>
#include <string>

#include "platform/Backend.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlFonts.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlSystem.h"
#include "platform/sdl/SdlTextMetrics.h"

struct SDL_Window;
struct SDL_Renderer;

namespace platform::sdl {

// The desktop backend: a resizable portrait window titled "Quintile" showing the reference
// area letterboxed, mouse as the pointer, Escape as the back key, SDL_mixer audio.
class SdlBackend : public Backend {
public:
    SdlBackend();
    ~SdlBackend() override;

    bool init(const BackendConfig& cfg) override;
    bool pumpEvents(engine::World& w) override;
    void present(engine::World& w) override;
    double seconds() const override;
    void sleepUntil(double seconds) override;
    bool screenshot(engine::World& w, const std::string& pngPath) override;
    bool hasWindow() const override { return window_ != nullptr; }
    engine::TextMetrics* textMetrics() override { return &metrics_; }
    Audio* audio() override { return &audio_; }
    SystemService* system() override { return &system_; }
    Haptics* haptics() override { return &haptics_; }
    void shutdown() override;
    double firstPresentedAt() const override { return firstPresentedAt_; }

    // Window size in screen units: the reference size scaled by the largest multiple of 0.05
    // that keeps it within 90% of the display height and inside the usable area.
    struct Size { int w, h; };
    static Size windowSizeFor(int displayHeight, int usableWidth, int usableHeight);
    // For benchmarks that draw beside the game in its window.
    SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }
    SdlRenderer* renderer() const { return renderer_.get(); }

    // Logged when there is no display to open the window on (init then fails).
    static constexpr const char* NO_DISPLAY_MESSAGE =
        "no display found (DISPLAY and WAYLAND_DISPLAY are not set): run the game on a desktop, or "
        "without a window: quintile --headless --script FILE (commands in docs/driver.md)";

private:
    static bool displayNamed();  // the environment names a display or a video driver
    void renderFrame(engine::World& w);
    engine::Vec2 toReference(int windowX, int windowY) const;
    void syncTextInput(engine::World& w);

    SdlFonts fonts_;
    SdlTextMetrics metrics_;
    SdlAudio audio_;
    SdlSystem system_;
    SdlHaptics haptics_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    uint64_t startCounter_ = 0;
    double counterFrequency_ = 1;
    double initDone_ = 0;
    bool sdlInit_ = false, imageInit_ = false, textInput_ = false, mouseDown_ = false;
    bool closeRequested_ = false, firstFrameLogged_ = false;
    double firstPresentedAt_ = 0;
};

}  // namespace platform::sdl
