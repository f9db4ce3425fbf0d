/*
 * Works out the mission's days, deadlines, task rows and completion from plain values, without
 * touching a store or a clock. A start text becomes seconds on the local calendar,
 * elapsedAtAppOpen turns it into the time already gone at opening, and dayIndex and
 * secondsLeftOfDay add the run time to that. Completion compares stored progress with the fixed
 * programme, and dayToRestore builds on it. The programme needs one entry for each of the
 * MISSION_DAYS days, since the day number indexes it.
 */
#include "meta/MissionRules.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/Format.h"

namespace Vantor {

// Compares the exact, case-sensitive name. The loop relies on the enum values running from 0
// without gaps up to MISSION_TYPE_COUNT - 1.
std::optional<MissionType> missionTypeNamed(std::string_view name) {
    for (int i = 0; i < MISSION_TYPE_COUNT; ++i) {
        const auto t = static_cast<MissionType>(i);
        if (enumName(t) == name) return t;
    }
    return std::nullopt;
}

}  // namespace Vantor

namespace mission {

using Vantor::DailyMission;
using Vantor::TaskInfo;

std::string describe(MissionType type, int target) {
    // A value outside the enum keeps this empty format, so its description has no text.
    const char* f = "";
    switch (type) {
        case MissionType::Combine10: f = "Combine to 10th coin {0} times"; break;
        case MissionType::Combine12: f = "Combine to 12th coin {0} times"; break;
        case MissionType::Combine15: f = "Combine to 15th coin {0} times"; break;
        case MissionType::WatchAd: f = "Watch {0} ad videos"; break;
        case MissionType::RainbowBlast: f = "Get {0} rainbow bitcoin blast"; break;
        case MissionType::OpenChest: f = "Open {0} gift boxes"; break;
        case MissionType::SpinWheel: f = "Spin wheel {0} times"; break;
    }
    return app::formatString(f, target);
}

const std::vector<DailyMission>& programme() {
    // Built once, on the first call, descriptions included; later calls return the same list.
    static const std::vector<DailyMission> days = [] {
        auto task = [](MissionType t, int v) { return TaskInfo{t, v, describe(t, v)}; };
        using T = MissionType;
        return std::vector<DailyMission>{
            {{task(T::Combine10, 5), task(T::RainbowBlast, 3), task(T::OpenChest, 6)}},
            {{task(T::Combine12, 10), task(T::OpenChest, 10), task(T::SpinWheel, 10)}},
            {{task(T::Combine15, 20), task(T::RainbowBlast, 10), task(T::SpinWheel, 20)}},
        };
    }();
    return days;
}

int Progress::get(MissionType t, int day) const {
    const int i = static_cast<int>(t);
    // A day or type out of range reads as no progress instead of indexing outside the array.
    if (day < 0 || day >= MISSION_DAYS || i < 0 || i >= Vantor::MISSION_TYPE_COUNT) return 0;
    return value[static_cast<size_t>(day)][static_cast<size_t>(i)];
}

std::string formatStart(const engine::LocalDateTime& t) { return app::formatDate(t, "yyyy-MM-dd HH:mm:ss"); }

std::optional<int64_t> parseStart(std::string_view text) {
    int y, mo, d, h, mi, s;
    if (!engine::parseLocalIso(text, y, mo, d, h, mi, s)) return std::nullopt;
    // No time zone enters here, so the result is comparable only with localSeconds. A time of
    // 06:05:07 adds 21600 + 300 + 7 = 21907 seconds to the day's start.
    return engine::daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * DAY_SECONDS + h * 3600 + mi * 60 + s;
}

double localSeconds(const engine::LocalDateTime& t) {
    return static_cast<double>(engine::daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
                                   DAY_SECONDS +
                               t.secondsSinceMidnight()) +
           t.millisecond / 1000.0;
}

int64_t elapsedAtAppOpen(const ClockInput& in) {
    if (in.serverKnown && in.serverMark) return in.serverTimeAtAppOpen - *in.serverMark;
    // Unreadable: as if the mission had started at the calendar's origin, long over.
    const int64_t start = in.startLocal.value_or(0);
    // Now minus the run time is the moment of opening. With the start 500 seconds ago and 200.4
    // seconds of running, 299.6 is cut to 299.
    return static_cast<int64_t>(std::trunc(in.nowLocal - in.runSeconds - static_cast<double>(start)));
}

int dayIndex(double runSeconds, int64_t elapsed) {
    // Plain division would round towards zero and put the last second before the start on day 0;
    // the rounding below gives -1 for t = -1 and for -86400, and -2 for -86401. After the start,
    // 100 run seconds plus 86350 elapsed make 86450, which is day 1.
    const auto t = static_cast<int64_t>(std::trunc(runSeconds + static_cast<double>(elapsed)));
    // Floor: any moment before the start is before day 0.
    int64_t d = t >= 0 ? t / DAY_SECONDS : -((-t + DAY_SECONDS - 1) / DAY_SECONDS);
    // Limits the value before it is narrowed to int; the halved bounds also leave room for adding
    // to the day without overflow.
    return static_cast<int>(std::clamp<int64_t>(d, INT_MIN / 2, INT_MAX / 2));
}

int64_t secondsLeftOfDay(int day, double runSeconds, int64_t elapsed) {
    const auto t = static_cast<int64_t>(std::trunc(runSeconds + static_cast<double>(elapsed)));
    // For day 0, t = 86390 leaves 10 seconds and t = 90000 gives 0. A day still to come gives more
    // than 86400, as the wait before it is included.
    return std::max<int64_t>(0, (static_cast<int64_t>(day) + 1) * DAY_SECONDS - t);
}

// Progress beyond the target is kept out of the display only: 7 of 5 shows 5 and is complete.
TaskRow taskRow(int progress, int target) { return {std::min(progress, target), target, progress >= target}; }

std::string taskRowText(const TaskRow& row) { return app::formatString("{0} / {1}", row.shown, row.target); }

bool dayComplete(const Progress& p, int day) {
    // A day outside the mission is never complete, and the check also guards the index into the
    // programme.
    if (day < 0 || day >= MISSION_DAYS) return false;
    for (const TaskInfo& t : programme()[static_cast<size_t>(day)].tasks)
        if (!taskRow(p.get(t.type, day), t.value).complete) return false;
    return true;
}

bool allComplete(const Progress& p) {
    for (int d = 0; d < MISSION_DAYS; ++d)
        if (!dayComplete(p, d)) return false;
    return true;
}

std::optional<int> dayToRestore(const Progress& p, int currentDay) {
    // The current day is left out because it can still be finished. On day 2 with only day 0
    // complete the answer is 1; from day 3 on, the three days are all candidates; on day 0 or
    // before the start there is none.
    for (int d = 0; d < std::min(currentDay, MISSION_DAYS); ++d)
        if (!dayComplete(p, d)) return d;
    return std::nullopt;
}

}  // namespace mission
