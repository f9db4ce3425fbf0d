#pragma once
#include <cstdint>

namespace engine {

// The process's one random source (xoshiro256**), seeded once.
class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t seed() const { return seed_; }
    uint64_t next();
    // Uniform integer in [lo, hi); returns lo when hi <= lo.
    int range(int lo, int hi);
    // Uniform float in [lo, hi] (both ends reachable, as in the engine the game was shaped on).
    float range(float lo, float hi);
    float value();  // [0, 1]
    double value01();  // [0, 1)

private:
    uint64_t s_[4]{};
    uint64_t seed_ = 1;
};

}  // namespace engine
