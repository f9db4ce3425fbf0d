#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/WallClock.h"

namespace Vantor {

enum class MissionType { Combine10 = 0, Combine12 = 1, Combine15 = 2, WatchAd = 3, RainbowBlast = 4, OpenChest = 5, SpinWheel = 6 };
inline constexpr int MISSION_TYPE_COUNT = 7;

constexpr std::string_view enumName(MissionType t) {
    switch (t) {
        case MissionType::Combine10: return "Combine10";
        case MissionType::Combine12: return "Combine12";
        case MissionType::Combine15: return "Combine15";
        case MissionType::WatchAd: return "WatchAd";
        case MissionType::RainbowBlast: return "RainbowBlast";
        case MissionType::OpenChest: return "OpenChest";
        case MissionType::SpinWheel: return "SpinWheel";
    }
    return "";
}
std::optional<MissionType> missionTypeNamed(std::string_view name);

enum class MissionProgressEnum { InProgress = 0, Done = 1 };

struct TaskInfo {
    MissionType type = MissionType::Combine10;
    int value = 0;            // the target
    std::string description;  // e.g. "Combine to 10th coin 5 times"
};

struct DailyMission {
    std::vector<TaskInfo> tasks;
};

}  // namespace Vantor

// The three-day mission's rules over plain values: the fixed programme, the mission clock
// (whole seconds since the start), the days, the rows and what can be restored.
namespace mission {

using Vantor::MissionType;

inline constexpr int64_t DAY_SECONDS = 86400;
inline constexpr int MISSION_DAYS = 3;

// Task lists by mission day (0, 1, 2).
const std::vector<Vantor::DailyMission>& programme();
std::string describe(MissionType type, int target);

// Stored progress of every type on every mission day.
struct Progress {
    std::array<std::array<int, Vantor::MISSION_TYPE_COUNT>, MISSION_DAYS> value{};
    int get(MissionType t, int day) const;
};

// The start is kept as local calendar text to the second ("2026-12-24 06:05:07").
std::string formatStart(const engine::LocalDateTime& t);
// Seconds on the local calendar (the same scale as localSeconds); nothing when it does not parse.
std::optional<int64_t> parseStart(std::string_view text);
double localSeconds(const engine::LocalDateTime& t);  // with the milliseconds

struct ClockInput {
    std::optional<int64_t> startLocal;  // parsed start; absent when unreadable
    double nowLocal = 0;                // localSeconds of now
    double runSeconds = 0;              // since the application opened
    bool serverKnown = false;
    int64_t serverTimeAtAppOpen = 0;
    std::optional<int64_t> serverMark;  // "date_start_3daymission_stime"
};
// Whole seconds from the start to the moment the application opened: by the server clock when
// both the server time and the server mark of the start are known, else by the local clock.
// An unreadable start lies far in the past, so the mission is over.
int64_t elapsedAtAppOpen(const ClockInput& in);

// The mission day (a 24-hour period from the start) at runSeconds; negative before the start.
int dayIndex(double runSeconds, int64_t elapsedAtAppOpen);
// The day shown for an index: before the start counts as day 0.
inline int displayDay(int day) { return day < 0 ? 0 : day; }
// Progress is stored only on mission days 0 to 2 of a started mission.
inline bool recordsProgress(bool started, int day) { return started && day >= 0 && day < MISSION_DAYS; }
// Seconds until mission day `day` ends, never below 0.
int64_t secondsLeftOfDay(int day, double runSeconds, int64_t elapsedAtAppOpen);

struct TaskRow {
    int shown = 0;  // min(progress, target)
    int target = 0;
    bool complete = false;
};
TaskRow taskRow(int progress, int target);
std::string taskRowText(const TaskRow& row);  // "{0} / {1}"

bool dayComplete(const Progress& p, int day);
bool allComplete(const Progress& p);
// The lowest day before the current one that is not complete: what a video can restore.
std::optional<int> dayToRestore(const Progress& p, int currentDay);
// A tab can be opened once its day has come.
inline bool canOpenTab(int currentDay, int tab) { return displayDay(currentDay) >= tab; }

}  // namespace mission
