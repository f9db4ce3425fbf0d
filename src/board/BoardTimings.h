#pragma once

// Seconds the board's booster and blast steps wait, shared by the board's conductor and the
// economy simulator, which adds them up instead of scheduling them. Where a step takes the
// speed factor (durationMultiply) the caller applies it.
namespace board::timing {
inline constexpr double HAMMER_DELAY = 0.5;
inline constexpr double NUMBER_UP_SEARCH_DELAY = 0.5;
inline constexpr double REARRANGE_SEARCH_DELAY = 0.8;
inline constexpr double DROP_SCORE_DELAY = 0.5;
inline constexpr double DROP_REFILL_DELAY = 0.6;
inline constexpr double MAGIC_TILE_DELAY = 0.2;
}  // namespace board::timing
