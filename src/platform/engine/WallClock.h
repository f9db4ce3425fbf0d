#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 4;  // 0 = Sunday
    int dayOfYear = 1;  // 1-based
    int64_t epochSeconds = 0;  // UTC seconds since 1970
    int utcOffsetSeconds = 0;
    int dateInt() const { return year * 10000 + month * 100 + day; }
    int64_t secondsSinceMidnight() const { return hour * 3600 + minute * 60 + second; }
    std::string iso() const;  // "2026-12-24T00:00:05"
};

// Calendar arithmetic on days since 1970-01-01 (proleptic Gregorian).
int64_t daysFromCivil(int y, unsigned m, unsigned d);
void civilFromDays(int64_t z, int& y, unsigned& m, unsigned& d);
LocalDateTime localFromEpoch(int64_t epochSeconds, int utcOffsetSeconds, int millisecond = 0);
// Parses "YYYY-MM-DDTHH:MM:SS" (or with a space); false when malformed.
bool parseLocalIso(std::string_view text, int& y, int& mo, int& d, int& h, int& mi, int& s);

// The local wall clock. It runs from a base instant plus the run clock, so the headless
// backend advances it with virtual frames; set() moves it without touching the run clock.
class WallClock {
public:
    // runClock returns seconds since start (the world's run clock).
    WallClock(int64_t baseEpochSeconds, int utcOffsetSeconds, std::function<double()> runClock);
    static WallClock system(std::function<double()> runClock);  // base = now, offset = system zone

    LocalDateTime now() const;
    int64_t epochSeconds() const;
    double epochSecondsPrecise() const;
    int utcOffsetSeconds() const { return utcOffset_; }
    void setUtcOffset(int seconds) { utcOffset_ = seconds; }
    void setEpoch(int64_t epochSeconds);
    bool setLocal(std::string_view iso);  // false when malformed

private:
    double base_ = 0;  // epoch seconds at run clock 0
    int utcOffset_ = 0;
    std::function<double()> run_;
};

}  // namespace engine
