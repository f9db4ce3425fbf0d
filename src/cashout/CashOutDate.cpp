/*
 * Turns moments on the local calendar into their stored text and back, working through whole days
 * plus the seconds left in the day.
 */
#include "cashout/CashOutDate.h"

#include <cstdio>

#include "platform/engine/WallClock.h"
#include "platform/engine/World.h"

namespace cashout {

namespace {
// C++ division truncates toward zero, this rounds down: second -1 belongs to day -1, not day 0.
// That keeps the rest of the day in formatStoredDate between 0 and 86399, also before 1970.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

LocalSeconds earliestDate() { return engine::daysFromCivil(1, 1, 1) * SECONDS_PER_DAY; }

LocalSeconds localNow() {
    auto* w = engine::World::currentOrNull();
    if (!w) return 0;
    const auto& clock = w->wallClock();
    return clock.epochSeconds() + clock.utcOffsetSeconds();
}

std::string formatStoredDate(LocalSeconds t) {
    const int64_t days = calendarDay(t);
    const int64_t secs = t - days * SECONDS_PER_DAY;
    int y;
    unsigned m, d;
    engine::civilFromDays(days, y, m, d);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, static_cast<int>(secs / 3600),
                  static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
    return buf;
}

LocalSeconds parseStoredDate(std::string_view text) {
    int y, mo, d, h, mi, s;
    // Year 0 and below are refused as well, so no text reads as earlier than earliestDate().
    if (text.size() != 19 || text[10] != ' ' || !engine::parseLocalIso(text, y, mo, d, h, mi, s) || y < 1)
        return earliestDate();
    return engine::daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * SECONDS_PER_DAY + h * 3600 +
           mi * 60 + s;
}

int64_t calendarDay(LocalSeconds t) { return floorDiv(t, SECONDS_PER_DAY); }

}  // namespace cashout
