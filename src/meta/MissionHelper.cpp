/*
 * Keeps the three-day mission's start, task counts and done flag in the encrypted store and turns
 * them into a running clock. The clock has two parts: init fixes the seconds from the mission
 * start to the application's opening, and later queries add the run clock to it, so changing the
 * stored start has no effect on the day until init runs again. A start made before the server's
 * time is known is remembered on the run clock and gets its server mark when that time arrives.
 * Progress writes go through the current day, so they depend on init having run.
 */
#include "meta/MissionHelper.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/PrefKeys.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "reward_engine/ServerTimeHelper.h"

namespace Vantor {

bool MissionHelper::is3DayMissionStarted = false;
// Negative when the mission starts during this run: a start 30 seconds after opening gives about
// -30, and the run clock makes up the difference.
int64_t MissionHelper::elapsedSecondsAtAppOpen = 0;
int MissionHelper::initCount = 0;
// Can be negative too, after a restore that puts the start before the application opened.
std::optional<double> MissionHelper::unmarkedStartRunSeconds_;

namespace {
platform::PrefStore* store() { return platform::services().encrypted; }

// Falls back to 0 without a world, so the day then follows from elapsedSecondsAtAppOpen alone.
double runSeconds() {
    auto* w = engine::World::currentOrNull();
    return w ? w->time().realtimeSinceStartup : 0.0;
}

engine::LocalDateTime localNow() {
    auto* w = engine::World::currentOrNull();
    return w ? w->wallClock().now() : engine::LocalDateTime{};
}

std::string progressKey(MissionType type, int day) { return PrefKeys::taskProgressKey(enumName(type), day); }
}  // namespace

void MissionHelper::init() {
    ++initCount;
    auto* s = store();
    is3DayMissionStarted = s && s->hasKey(PrefKeys::DATE_START_3DAYMISSION);
    const engine::LocalDateTime now = localNow();
    // Writes the start only when none is stored; repeated calls therefore keep the first start.
    // With no store the key is never found and each call starts from now.
    if (!is3DayMissionStarted) setDateStart3DaysMission(now);

    mission::ClockInput in;
    in.startLocal = getDateStart3DaysMission();
    in.nowLocal = mission::localSeconds(now);
    in.runSeconds = runSeconds();
    in.serverKnown = ServerTimeHelper::hasServerTime();
    in.serverTimeAtAppOpen = ServerTimeHelper::serverTimeAtAppOpen;
    // The mark is passed only if it exists, because elapsedAtAppOpen takes an absent mark as the
    // sign to use the local clock.
    if (ServerTimeHelper::hasMarkedTimestamp(PrefKeys::DATE_START_3DAYMISSION_STIME))
        in.serverMark = ServerTimeHelper::getMarkedTimestamp(PrefKeys::DATE_START_3DAYMISSION_STIME);
    if (!in.startLocal) platform::log::warn("mission start unreadable: the mission counts as over");
    elapsedSecondsAtAppOpen = mission::elapsedAtAppOpen(in);
}

void MissionHelper::resumeAtBoot() {
    auto* s = store();
    if (s && s->hasKey(PrefKeys::DATE_START_3DAYMISSION)) init();
}

void MissionHelper::onServerTimeKnown() {
    auto* s = store();
    if (!s || !s->hasKey(PrefKeys::DATE_START_3DAYMISSION)) return;
    // An existing server mark is kept; only a start noted during this run and still unmarked gets
    // one.
    if (unmarkedStartRunSeconds_ && !s->hasKey(PrefKeys::DATE_START_3DAYMISSION_STIME)) {
        // Server time at opening plus the start's run second gives the start on the server clock.
        // Opening at 1000000 with a start at run second 12.7 stores 1000012; init then gets -12
        // elapsed, and the clock reads 0 at that moment, on day 0.
        s->setLong(PrefKeys::DATE_START_3DAYMISSION_STIME,
                   ServerTimeHelper::serverTimeAtAppOpen + static_cast<int64_t>(std::floor(*unmarkedStartRunSeconds_)));
        s->save();
    }
    unmarkedStartRunSeconds_.reset();
    init();
}

int MissionHelper::currentDayIndex() { return mission::dayIndex(runSeconds(), elapsedSecondsAtAppOpen); }

int64_t MissionHelper::secondsLeftOfDay(int dayIndex) {
    return mission::secondsLeftOfDay(dayIndex, runSeconds(), elapsedSecondsAtAppOpen);
}

int MissionHelper::getTaskProgress(MissionType type, int dayIndex) {
    auto* s = store();
    return s ? s->getInt(progressKey(type, dayIndex), 0) : 0;
}

mission::Progress MissionHelper::readProgress() {
    mission::Progress p;
    for (int d = 0; d < mission::MISSION_DAYS; ++d)
        for (int t = 0; t < MISSION_TYPE_COUNT; ++t)
            p.value[static_cast<size_t>(d)][static_cast<size_t>(t)] = getTaskProgress(static_cast<MissionType>(t), d);
    return p;
}

// The day is taken from the clock, not from the caller, so progress can't be written for another
// day through here.
void MissionHelper::setTaskProgress(MissionType type, int value) {
    const int day = currentDayIndex();
    auto* s = store();
    if (!s || !mission::recordsProgress(is3DayMissionStarted, day)) return;
    s->setInt(progressKey(type, day), value);
    s->save();
}

void MissionHelper::increaseTaskProgress(MissionType type, int amount) {
    const int day = currentDayIndex();
    if (!mission::recordsProgress(is3DayMissionStarted, day)) return;
    // Added in 64 bits and clamped, since the int sum could overflow: INT_MAX - 1 plus 5 is stored
    // as INT_MAX.
    const int64_t sum = static_cast<int64_t>(getTaskProgress(type, day)) + amount;
    setTaskProgress(type, static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX)));
}

void MissionHelper::increaseTaskProgress(std::string_view typeName, int amount) {
    if (auto t = missionTypeNamed(typeName)) increaseTaskProgress(*t, amount);
}

MissionProgressEnum MissionHelper::get3DayMissionProgressEnum() {
    auto* s = store();
    const int v = s ? s->getInt(PrefKeys::MISSION_PROGRESS_ENUM_3DAY, 0) : 0;
    // A stored value other than Done's reads as InProgress, so an unexpected number can't yield an
    // invalid enum.
    return v == static_cast<int>(MissionProgressEnum::Done) ? MissionProgressEnum::Done : MissionProgressEnum::InProgress;
}

void MissionHelper::set3DayMissionProgressEnum(MissionProgressEnum p) {
    auto* s = store();
    if (!s) return;
    s->setInt(PrefKeys::MISSION_PROGRESS_ENUM_3DAY, static_cast<int>(p));
    s->save();
}

void MissionHelper::setDateStart3DaysMission(const engine::LocalDateTime& date) {
    if (auto* s = store()) {
        s->setString(PrefKeys::DATE_START_3DAYMISSION, mission::formatStart(date));
        s->save();
    }
    ServerTimeHelper::markTimestamp(PrefKeys::DATE_START_3DAYMISSION_STIME);
    if (ServerTimeHelper::hasServerTime()) {
        unmarkedStartRunSeconds_.reset();
    } else {
        // How long before now the start lies, on the local calendar (a restore sets it days back).
        const double ago = mission::localSeconds(localNow()) - mission::localSeconds(date);
        // The start's place on the run clock. Restoring to day 1 at run second 100 puts it 86400
        // seconds back, at about -86300.
        unmarkedStartRunSeconds_ = runSeconds() - ago;
    }
    is3DayMissionStarted = true;
}

std::optional<int64_t> MissionHelper::getDateStart3DaysMission() {
    auto* s = store();
    if (!s || !s->hasKey(PrefKeys::DATE_START_3DAYMISSION)) {
        const engine::LocalDateTime now = localNow();
        setDateStart3DaysMission(now);
        // Goes through the text form so the milliseconds drop off, giving the same value a later
        // read of the store would give.
        return mission::parseStart(mission::formatStart(now));
    }
    return mission::parseStart(s->getString(PrefKeys::DATE_START_3DAYMISSION));
}

// Moves the start back by whole days, so dayIndex 2 sets it 172800 seconds ago: the clock then
// stands at the beginning of day 2 with 86400 seconds left. The local start and the server mark
// must move together, because init prefers the mark when the server time is known.
void MissionHelper::restoreToDayIndex(int dayIndex) {
    const engine::LocalDateTime now = localNow();
    const int64_t back = static_cast<int64_t>(dayIndex) * mission::DAY_SECONDS;
    setDateStart3DaysMission(engine::localFromEpoch(now.epochSeconds - back, now.utcOffsetSeconds));
    if (auto* s = store()) {
        // Must come after setDateStart3DaysMission, which marks the start itself; the value
        // written here replaces that mark. In the other branch the key has to be absent for
        // onServerTimeKnown to write the right mark later.
        if (ServerTimeHelper::hasServerTime()) {
            s->setLong(PrefKeys::DATE_START_3DAYMISSION_STIME, ServerTimeHelper::nowTimestamp() - back);
        } else {
            // A server mark of the old start would win over the restored local start at the
            // next opening and undo the restore.
            s->deleteKey(PrefKeys::DATE_START_3DAYMISSION_STIME);
        }
        s->save();
    }
    // Needed for the new start to count: until then the day is still computed from the old elapsed
    // time.
    init();
}

// Clears only the state in memory; the stored start, mark and progress stay for the next init or
// resumeAtBoot.
void MissionHelper::reset() {
    is3DayMissionStarted = false;
    elapsedSecondsAtAppOpen = 0;
    initCount = 0;
    unmarkedStartRunSeconds_.reset();
}

}  // namespace Vantor
