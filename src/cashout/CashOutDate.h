#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The cash-out stages measure time on the device's local calendar: a moment is the local date
// and time to the second, counted as seconds from 1970-01-01 00:00:00 of that calendar (no
// zone). Stored as text in one fixed form, "2026-12-24 06:05:07", whatever the device's
// language, so that a value always reads back as written.
namespace cashout {

using LocalSeconds = int64_t;
inline constexpr LocalSeconds SECONDS_PER_DAY = 86400;

// 0001-01-01 00:00:00: what a stored date that cannot be read stands for.
LocalSeconds earliestDate();
// The local wall clock of the world (1970-01-01 00:00:00 when there is none).
LocalSeconds localNow();

std::string formatStoredDate(LocalSeconds t);
// The stored form exactly (19 characters, a valid date); anything else reads as earliestDate().
LocalSeconds parseStoredDate(std::string_view text);

// The calendar day of a moment (days since 1970-01-01, negative before it).
int64_t calendarDay(LocalSeconds t);

}  // namespace cashout
