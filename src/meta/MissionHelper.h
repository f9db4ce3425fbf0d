#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "meta/MissionRules.h"
#include "platform/engine/WallClock.h"

namespace Vantor {

// The three-day mission over the encrypted store ("date_start_3daymission" and its server mark
// "date_start_3daymission_stime", "task_progress{type}{day}", "3day_mission_progress_enum"),
// the wall clock, the run clock and the server clock. The rules live in meta/MissionRules.
class MissionHelper {
public:
    static bool is3DayMissionStarted;
    static int64_t elapsedSecondsAtAppOpen;  // from the mission start to the application's opening
    static int initCount;                    // how many times init ran

    static const std::vector<DailyMission>& listDailyMission() { return mission::programme(); }

    // Starts the mission on first use and sets the clock; run every time the reward gate is
    // recomputed.
    static void init();
    // At boot: a mission started in an earlier run gets its clock from the local clock at
    // once, so the day shown and the progress counted are right before the reward gate's
    // first answer runs init. A mission not yet started waits for that answer, which marks
    // its start on the server clock.
    static void resumeAtBoot();
    // The server's time has come in during this run: a start made before it gets its server
    // mark now (the run clock knows how long ago it was), and a started mission's clock is
    // computed again, on the server clock from here on.
    static void onServerTimeKnown();
    static int currentDayIndex();
    static int64_t secondsLeftOfDay(int dayIndex);

    static int getTaskProgress(MissionType type, int dayIndex);
    static mission::Progress readProgress();
    // Both store (and save) only on mission days 0 to 2 of a started mission.
    static void setTaskProgress(MissionType type, int value);
    static void increaseTaskProgress(MissionType type, int amount);
    // The board names its task types; an unknown name counts nothing.
    static void increaseTaskProgress(std::string_view typeName, int amount);

    static MissionProgressEnum get3DayMissionProgressEnum();
    static void set3DayMissionProgressEnum(MissionProgressEnum p);

    // Stores the start text, saves, marks the server time of it (when known), and counts the
    // mission as started.
    static void setDateStart3DaysMission(const engine::LocalDateTime& date);
    // The stored start on the local calendar; when absent, the start is set to now. Nothing
    // when the stored text does not read back.
    static std::optional<int64_t> getDateStart3DaysMission();

    // Moves the mission clock back so that dayIndex becomes the current day with 24 hours to
    // go; stored progress stays.
    static void restoreToDayIndex(int dayIndex);

    // A new process (tests): forgets the clock.
    static void reset();

private:
    // The run-clock moment of a start stored while the server's time was unknown.
    static std::optional<double> unmarkedStartRunSeconds_;
};

}  // namespace Vantor

using Vantor::MissionHelper;
