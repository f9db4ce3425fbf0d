#pragma once
#include <string>

#include "platform/Services.h"
#include "platform/engine/World.h"

namespace platform {

struct BackendConfig {
    std::string dataDir;
    bool audio = true;
    bool vsync = true;
};

// A backend owns the window (or none), turns device events into engine input, draws the
// world, and supplies the device services.
class Backend {
public:
    virtual ~Backend() = default;
    virtual bool init(const BackendConfig& cfg) = 0;  // false with a logged reason
    // Queues device input into the world; false once the user asked to close the window.
    virtual bool pumpEvents(engine::World& w) = 0;
    virtual void present(engine::World& w) = 0;         // draw the node tree and show it
    virtual double seconds() const = 0;                 // monotonic real time
    virtual void sleepUntil(double seconds) = 0;        // frame pacing
    virtual bool screenshot(engine::World& w, const std::string& pngPath) = 0;  // false when there is no window
    virtual bool hasWindow() const = 0;
    virtual engine::TextMetrics* textMetrics() = 0;
    virtual Audio* audio() = 0;
    virtual SystemService* system() = 0;
    virtual Haptics* haptics() = 0;
    virtual void shutdown() = 0;
    // Steady-clock seconds at which the first frame reached the screen; 0 before that or headless.
    virtual double firstPresentedAt() const { return 0; }
};

}  // namespace platform
