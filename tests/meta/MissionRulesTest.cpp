// The three-day mission's programme, clock and rows as rules over plain values.
#include <gtest/gtest.h>

#include "meta/MetaTime.h"
#include "meta/MissionRules.h"

using namespace mission;
using Vantor::MissionType;

namespace {

TEST(MissionRules, TheFixedProgramme) {
    const auto& p = programme();
    ASSERT_EQ(p.size(), 3u);
    // Writes a day's tasks as one string, so a changed type, target or order shows in a single
    // comparison.
    auto list = [&](int day) {
        std::string s;
        for (const auto& t : p[static_cast<size_t>(day)].tasks) s += std::string(enumName(t.type)) + " " + std::to_string(t.value) + "; ";
        return s;
    };
    EXPECT_EQ(list(0), "Combine10 5; RainbowBlast 3; OpenChest 6; ");
    EXPECT_EQ(list(1), "Combine12 10; OpenChest 10; SpinWheel 10; ");
    EXPECT_EQ(list(2), "Combine15 20; RainbowBlast 10; SpinWheel 20; ");
    EXPECT_EQ(p[0].tasks[0].description, "Combine to 10th coin 5 times");
    EXPECT_EQ(p[0].tasks[1].description, "Get 3 rainbow bitcoin blast");
    EXPECT_EQ(p[1].tasks[1].description, "Open 10 gift boxes");
    EXPECT_EQ(p[2].tasks[2].description, "Spin wheel 20 times");
    EXPECT_EQ(describe(MissionType::WatchAd, 4), "Watch 4 ad videos");
    EXPECT_EQ(Vantor::missionTypeNamed("Combine15"), MissionType::Combine15);
    EXPECT_FALSE(Vantor::missionTypeNamed("Combine11"));
}

TEST(MissionRules, TheStartReadsBackExactly) {
    const auto t = metatest::at("2026-12-24T06:05:07", 900);
    const std::string text = formatStart(t);
    EXPECT_EQ(text, "2026-12-24 06:05:07");
    ASSERT_TRUE(parseStart(text));
    // The stored text holds whole seconds, so the 900 ms are lost and reading it back gives a time
    // 0.9 s earlier.
    EXPECT_DOUBLE_EQ(static_cast<double>(*parseStart(text)), localSeconds(t) - 0.9);
    // Text in another layout gives no value at all, which the clock rules then treat as a start
    // long ago.
    EXPECT_FALSE(parseStart("24/12/2026 06:05"));
    EXPECT_FALSE(parseStart(""));
}

TEST(MissionRules, TheClockIsTheServersWhenBothServerTimesAreKnown) {
    // Now is two days and 30 s after the start, and the cases below have the app running for 30 s.
    // It was therefore opened exactly 2 * 86400 s after the start.
    const double now = localSeconds(metatest::at("2026-12-26T10:00:30"));
    const auto start = parseStart("2026-12-24 10:00:00");
    struct Case {
        const char* what;
        ClockInput in;
        int64_t elapsed;
    };
    // The server's times are used only when both are there: the clock at app open and the mark of
    // the start, here 3600 s apart. With either one missing, the local start and local now decide,
    // and the 30 s of running time are taken off.
    const Case cases[] = {
        {"local clock", {start, now, 30, false, 0, std::nullopt}, 2 * DAY_SECONDS},
        {"server clock and mark", {start, now, 30, true, 1'800'000'000, 1'800'000'000 - 3600}, 3600},
        {"server clock without a mark", {start, now, 30, true, 1'800'000'000, std::nullopt}, 2 * DAY_SECONDS},
        {"a mark without the server clock", {start, now, 30, false, 0, 5}, 2 * DAY_SECONDS},
        {"fractions of the local now are dropped", {start, now + 0.75, 30, false, 0, std::nullopt}, 2 * DAY_SECONDS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(elapsedAtAppOpen(c.in), c.elapsed);
    }
    // A start that does not read back lies far in the past: the mission is over.
    ClockInput bad{std::nullopt, now, 30, false, 0, std::nullopt};
    // Checked through dayIndex(), because the exact elapsed time does not matter as long as it
    // lies past the last day.
    EXPECT_GE(dayIndex(30, elapsedAtAppOpen(bad)), MISSION_DAYS);
}

TEST(MissionRules, DaysAreWhole24HourPeriodsFromTheStart) {
    struct Case {
        double run;
        int64_t elapsed;
        int day;
    };
    // The day is the sum of run and elapsed divided by 86400, rounded down: 10 + 172790 = 172800
    // gives day 2. Rounding down matters below zero, where -1 s has to give day -1. Cutting
    // towards zero would make it day 0 and let progress be recorded before the start.
    const Case cases[] = {
        {0, 0, 0},         {86399.9, 0, 0},      {86400, 0, 1},      {10, 2 * 86400 - 10, 2},
        {0, 3 * 86400, 3}, {0, -1, -1},          {0, -86400, -1},    {0, -86401, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.run << " + " << c.elapsed);
        EXPECT_EQ(dayIndex(c.run, c.elapsed), c.day);
    }
    // Before the start: shown as day 0, but nothing is recorded.
    EXPECT_EQ(displayDay(-1), 0);
    // Recording needs a started mission and a day from 0 to 2. This is stricter than displayDay(),
    // which turns -1 into 0.
    EXPECT_FALSE(recordsProgress(true, -1));
    EXPECT_TRUE(recordsProgress(true, 0));
    EXPECT_TRUE(recordsProgress(true, 2));
    EXPECT_FALSE(recordsProgress(true, 3));
    EXPECT_FALSE(recordsProgress(false, 1));
    // 86400 - 5 = 86395 s are left on day 0. In the next line day 1 ends at 2 * 86400, exactly the
    // time that has passed.
    EXPECT_EQ(secondsLeftOfDay(0, 5, 0), 86395);
    EXPECT_EQ(secondsLeftOfDay(1, 0, 2 * 86400), 0) << "an ended day shows no negative time";
}

TEST(MissionRules, RowsDaysAndWhatCanBeRestored) {
    // The row shows at most the target, so 7 of 5 reads "5 / 5" and counts as complete.
    EXPECT_EQ(taskRowText(taskRow(7, 5)), "5 / 5");
    EXPECT_TRUE(taskRow(7, 5).complete);
    EXPECT_EQ(taskRowText(taskRow(3, 10)), "3 / 10");
    EXPECT_FALSE(taskRow(3, 10).complete);

    // Sets each task of the day exactly to its target, the lowest value that completes it.
    auto completeDay = [](Progress& p, int day) {
        for (const auto& t : programme()[static_cast<size_t>(day)].tasks)
            p.value[static_cast<size_t>(day)][static_cast<size_t>(t.type)] = t.value;
    };
    Progress p;
    completeDay(p, 1);
    EXPECT_FALSE(dayComplete(p, 0));
    EXPECT_TRUE(dayComplete(p, 1));
    // Only days before the given one can be restored. Day 1 is done here, so day 0 is the one
    // found, and with day 0 as the current day there is nothing earlier to look at.
    EXPECT_EQ(dayToRestore(p, 2), 0) << "day 2 with day 0 missed";
    EXPECT_EQ(dayToRestore(p, 0), std::nullopt);
    completeDay(p, 0);
    EXPECT_EQ(dayToRestore(p, 1), std::nullopt) << "day 1 with day 0 done: nothing to restore";
    // Day 3 is past the mission, so day 2 now counts as an earlier day and is the one still
    // missing.
    EXPECT_EQ(dayToRestore(p, 3), 2);
    EXPECT_FALSE(allComplete(p));
    completeDay(p, 2);
    EXPECT_TRUE(allComplete(p));
    EXPECT_EQ(dayToRestore(p, 9), std::nullopt);
    // Progress of the wrong type or day does not help.
    Progress q;
    // Combine12 belongs to day 1, so even 99 of it under day 0 completes nothing there.
    q.value[0][static_cast<size_t>(MissionType::Combine12)] = 99;
    EXPECT_FALSE(dayComplete(q, 0));

    // A tab opens once its day has come. Before the start day 0 can be opened, and after the end
    // all of them can.
    EXPECT_FALSE(canOpenTab(1, 2));
    EXPECT_TRUE(canOpenTab(1, 1));
    EXPECT_TRUE(canOpenTab(-1, 0));
    EXPECT_TRUE(canOpenTab(5, 2));
}

}  // namespace
