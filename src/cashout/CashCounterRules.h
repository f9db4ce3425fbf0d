#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// How a cash counter reads and how its effects are timed, as plain values and functions.
namespace cashout {

inline constexpr const char* CASH_PREFIX = "<size=30>$</size>";
inline constexpr int64_t CASH_SHORTENING_THRESHOLD = 1000000;

// Below the threshold "{0}{1:#,##0.#0}" (prefix, then 1,234.50); from it on the prefix and the
// shortened whole amount ("#,##0.##" decimals: 1.5M).
std::string formatCashCounter(std::string_view prefix, double value, int64_t threshold = CASH_SHORTENING_THRESHOLD);

// The fly-in of n icons, in seconds from its start. Icon i spawns at spawnAt(i), jumps out
// and back (JUMP each way) while it flies FLIGHT seconds into the counter, and goes
// DESTROY_DELAY later; the label counts up over countUpDuration(n) from FLIGHT on.
struct FlyInTiming {
    static constexpr float SPAWN_INTERVAL = 0.03f;
    static constexpr float FLIGHT = 0.9f;
    static constexpr float JUMP = FLIGHT * 0.5f;
    static constexpr float DESTROY_DELAY = 0.3f;
    static constexpr float COUNT_STEP = 0.05f;
    static constexpr float JUMP_MIN = 0.5f, JUMP_MAX = 1.f;  // of the counter's fxRadius

    static constexpr float spawnAt(int i) { return static_cast<float>(i) * SPAWN_INTERVAL; }
    static constexpr float landingAt(int i) { return spawnAt(i) + FLIGHT; }
    static constexpr float countUpStart() { return FLIGHT; }
    static constexpr float countUpDuration(int n) { return static_cast<float>(n) * COUNT_STEP; }
    static constexpr float countUpEnd(int n) { return countUpStart() + countUpDuration(n); }
};

// The count-up without icons.
struct PlainCountUp {
    static constexpr float DELAY = 0.2f;
    static constexpr float DURATION = 0.8f;
};

// The label's value at progress p (0..1) of a count-up; exactly `to` at the end.
constexpr double countUpValue(double from, double to, float p) {
    return p >= 1.f ? to : from + (to - from) * static_cast<double>(p);
}

}  // namespace cashout
