/*
 * Keeps a wall clock as a base epoch plus the reading of a caller-supplied run clock, and converts
 * between epoch seconds and calendar fields. Reads go through epochSecondsPrecise, and now()
 * passes the floored second to localFromEpoch, which splits it using the day-count routines.
 * Setting the time only moves the base, so later readings still advance with the run clock. The
 * UTC offset is taken at construction and applied to every conversion.
 */
#include "platform/engine/WallClock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {

int64_t daysFromCivil(int y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls at the end; January and February belong
    // to the previous year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year: 1 March gives 0, 1 April gives (153 * 1 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removes leap days before dividing by 365. The last term keeps the final day of an era in
    // year 399: (146096 - 100 + 4 - 1) / 365 = 399, where 146000 / 365 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

LocalDateTime localFromEpoch(int64_t epoch, int offset, int ms) {
    LocalDateTime t;
    int64_t local = epoch + offset;
    // Rounds down for negative times too: local = -1 gives day -1 and second 86399, which is
    // 23:59:59 on 1969-12-31.
    int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    int64_t secs = local - days * 86400;
    int y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    t.year = y;
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>((secs / 60) % 60);
    t.second = static_cast<int>(secs % 60);
    t.millisecond = ms;
    // Sunday is 0. Adding 11 keeps the sum positive for days before 1970: day -1 gives 10 % 7 = 3,
    // a Wednesday.
    t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.dayOfYear = static_cast<int>(days - daysFromCivil(y, 1, 1) + 1);
    t.epochSeconds = epoch;
    t.utcOffsetSeconds = offset;
    return t;
}

std::string LocalDateTime::iso() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

// Only the first 19 characters are examined, so a suffix is ignored. The outputs may already be
// overwritten when this returns false.
bool parseLocalIso(std::string_view s, int& y, int& mo, int& d, int& h, int& mi, int& sec) {
    // YYYY-MM-DDTHH:MM:SS
    if (s.size() < 19) return false;
    auto num = [&](size_t pos, size_t len, int& out) {
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        out = v;
        return true;
    };
    if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') || s[13] != ':' || s[16] != ':') return false;
    if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) || !num(17, 2, sec))
        return false;
    // Must precede the table lookup, which indexes by mo - 1.
    if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || sec > 59) return false;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int maxd = mdays[mo - 1] + (mo == 2 && leap ? 1 : 0);
    return d <= maxd;
}

WallClock::WallClock(int64_t baseEpoch, int offset, std::function<double()> runClock)
    : utcOffset_(offset), run_(std::move(runClock)) {
    // Without a run clock the time stands still until it is set again.
    base_ = static_cast<double>(baseEpoch) - (run_ ? run_() : 0.0);
}

WallClock WallClock::system(std::function<double()> runClock) {
    using namespace std::chrono;
    double now = duration<double>(system_clock::now().time_since_epoch()).count();
    std::time_t tt = static_cast<std::time_t>(now);
    std::tm tm{};
    localtime_r(&tt, &tm);
    WallClock c(0, static_cast<int>(tm.tm_gmtoff), std::move(runClock));
    // Replaces the base from the constructor, which takes whole seconds, to keep the fraction.
    // Reads c.run_ because runClock has been moved from.
    c.base_ = now - (c.run_ ? c.run_() : 0.0);
    return c;
}

double WallClock::epochSecondsPrecise() const { return base_ + (run_ ? run_() : 0.0); }

int64_t WallClock::epochSeconds() const { return static_cast<int64_t>(std::floor(epochSecondsPrecise())); }

LocalDateTime WallClock::now() const {
    double e = epochSecondsPrecise();
    // Flooring keeps the milliseconds in 0 to 999 before 1970: -0.25 becomes second -1 and 750 ms.
    double fl = std::floor(e);
    return localFromEpoch(static_cast<int64_t>(fl), utcOffset_, static_cast<int>((e - fl) * 1000));
}

void WallClock::setEpoch(int64_t epoch) { base_ = static_cast<double>(epoch) - (run_ ? run_() : 0.0); }

bool WallClock::setLocal(std::string_view iso) {
    int y, mo, d, h, mi, s;
    // A rejected string leaves the clock unchanged.
    if (!parseLocalIso(iso, y, mo, d, h, mi, s)) return false;
    int64_t local = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
    setEpoch(local - utcOffset_);
    return true;
}

}  // namespace engine
