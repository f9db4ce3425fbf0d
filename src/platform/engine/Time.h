#pragma once
#include <cstdint>

namespace engine {

// Frame times. The scaled clock follows timeScale; the unscaled clock and the run clock
// (seconds since start) do not. Headless, every one of them is virtual.
struct Time {
    float deltaTime = 0;          // scaled seconds of this frame
    float unscaledDeltaTime = 0;  // real seconds of this frame
    float timeScale = 1;
    float maximumDeltaTime = 1.f / 3.f;  // a long stall counts as at most this much game time
    double time = 0;                  // scaled seconds since start
    double unscaledTime = 0;          // unscaled seconds since start
    double realtimeSinceStartup = 0;  // run clock
    uint64_t frameCount = 0;
};

}  // namespace engine
