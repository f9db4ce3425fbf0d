/*
 * Turns one 64-bit seed into a repeatable stream of draws: splitmix spreads the seed over four
 * state words, next() steps them, and the ranged and fractional draws are built on next(). Equal
 * seeds and equal call orders give equal results.
 */
#include "platform/engine/Random.h"

namespace engine {

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
inline uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

uint64_t Random::streamSeed(uint64_t seed, uint64_t stream) {
    uint64_t x = seed ^ (stream * 0xD1B54A32D192ED03ull);
    return splitmix(x);
}

void Random::reseed(uint64_t seed) {
    seed_ = seed;
    uint64_t x = seed;
    for (auto& s : s_) s = splitmix(x);
}

bool Random::setState(const State& s) {
    if ((s[0] | s[1] | s[2] | s[3]) == 0) return false;
    for (int i = 0; i < 4; ++i) s_[i] = s[static_cast<std::size_t>(i)];
    return true;
}

uint64_t Random::next() {
    uint64_t result = rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::range(int lo, int hi) {
    // An empty range draws nothing, so the stream does not advance.
    if (hi <= lo) return lo;
    // Widened before subtracting, since hi - lo can overflow an int when the bounds have opposite
    // signs.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    // Rejection keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    do v = next();
    while (v >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(v % span));
}

// The top 24 bits over 2^24 - 1, so the largest draw gives exactly 1.
float Random::value() { return static_cast<float>((next() >> 40) / double((1u << 24) - 1)); }

double Random::value01() { return (next() >> 11) * (1.0 / 9007199254740992.0); }

float Random::range(float lo, float hi) { return lo + (hi - lo) * value(); }

}  // namespace engine
