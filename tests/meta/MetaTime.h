#pragma once
// Local times for the meta rules' tables.
#include <cstdint>
#include <string_view>

#include "platform/engine/WallClock.h"

namespace metatest {

// "2026-12-24T23:59:00" (optionally ".250" milliseconds is not parsed; pass ms) at a UTC offset.
inline engine::LocalDateTime at(std::string_view iso, int ms = 0, int utcOffset = 3600) {
    int y = 1970, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    engine::parseLocalIso(iso, y, mo, d, h, mi, s);
    const int64_t local = engine::daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                          h * 3600 + mi * 60 + s;
    return engine::localFromEpoch(local - utcOffset, utcOffset, ms);
}

}  // namespace metatest
