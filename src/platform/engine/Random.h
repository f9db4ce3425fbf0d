#pragma once
#include <array>
#include <cstdint>

namespace engine {

// The process's one random source (xoshiro256**), seeded once.
class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    // The seed of another stream of the same process seed: streams drawn from apart stay
    // independent, so one part's draws never shift another's.
    static uint64_t streamSeed(uint64_t seed, uint64_t stream);
    void reseed(uint64_t seed);
    uint64_t seed() const { return seed_; }
    // The generator's whole state, so that a stream can be put back where it was.
    using State = std::array<uint64_t, 4>;
    State state() const { return {s_[0], s_[1], s_[2], s_[3]}; }
    // False (and nothing changes) for the all-zero state, which would only ever draw zeros.
    bool setState(const State& s);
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
