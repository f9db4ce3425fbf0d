// The three-day mission: progress from the board, the popup, the restore and the withdraw.
#include "app/PrefKeys.h"
#include "meta/MetaFixture.h"
#include "meta/Popup3DayMission.h"
#include "meta/ThreeDaysMissionMeta.h"

using Vantor::MissionProgressEnum;
using Vantor::MissionType;

namespace {

// Adds ways to place the mission at a chosen day and to fill in progress. Both write the encrypted
// store, which MissionHelper reads, so a test can reach a late day without playing through the
// earlier ones.
class MissionTest : public MetaFixture {
protected:
    // A mission that started `days` days (and `extraSeconds`) before now, on the local clock.
    void startedDaysAgo(int days, int extraSeconds = 60) {
        // The start is computed back from the current clock. The extra minute keeps it off the day
        // boundary: startedDaysAgo(1) lies 86460 s back, which is day 1 and stays so while the
        // test runs its few seconds.
        const engine::LocalDateTime now = world->wallClock().now();
        const auto start = engine::localFromEpoch(now.epochSeconds - days * 86400 - extraSeconds, now.utcOffsetSeconds);
        services.encrypted.setString(PrefKeys::DATE_START_3DAYMISSION, mission::formatStart(start));
        // The changed start takes effect only when init() reads it again.
        MissionHelper::init();
    }
    // Writes the targets straight into the store. increaseTaskProgress() would not do, as it
    // records for the current day only and for none outside the mission.
    void completeDay(int day) {
        for (const auto& t : MissionHelper::listDailyMission()[static_cast<size_t>(day)].tasks)
            setEncrypted(PrefKeys::taskProgressKey(enumName(t.type), day), t.value);
    }
    // Opens the popup through the icon on the game screen, then gives it 0.6 s to show. A failed
    // ASSERT in a helper marks the test as failed but returns only from the helper.
    void openPopup() {
        auto a = run({{"cmd", "click"}, {"name", "ThreeDaysMissionMeta"}});
        ASSERT_TRUE(a.value("ok", false)) << a.dump();
        seconds(0.6f);
        ASSERT_TRUE(Popup::findActive("Popup3DayMission"));
    }
    // Null when the popup is not active, so use it only after openPopup() has succeeded.
    Popup3DayMission* popup() { return dynamic_cast<Popup3DayMission*>(Popup::findActive("Popup3DayMission")); }
    bool tabSelected(int day) { return isActive("GroupDailyTask" + std::to_string(day) + "/NodeTabBg/Selected"); }
    // Plays one turn on a known board. The drops are queued before the tap, since the cells freed
    // by the merge are refilled during the turn and random numbers could merge further.
    void playTap(const std::vector<std::vector<int>>& board, int row, int col, const std::vector<int>& drops) {
        ASSERT_TRUE(run({{"cmd", "set_board"}, {"numbers", board}}).value("ok", false));
        run({{"cmd", "queue_drops"}, {"numbers", drops}});
        ASSERT_TRUE(run({{"cmd", "tap"}, {"row", row}, {"col", col}}).value("ok", false));
        // The board is still idle at the moment of the tap. Without these frames untilIdle() could
        // return before the turn has begun.
        frames(2);
        ASSERT_TRUE(untilIdle());
    }
};

TEST_F(MissionTest, AMergeIntoTenCountsOneCombine10AndAMergeOfTensNothing) {
    ASSERT_TRUE(MissionHelper::is3DayMissionStarted);
    // The tapped cell at row 4, column 2 holds an 8 next to two 9s and ends as a 10, which counts
    // once however many cells went into it. The queued drops differ from one another and from all
    // numbers on the board, so they start no merge of their own.
    playTap({{1, 2, 3, 4, 5}, {6, 7, 1, 2, 3}, {4, 5, 6, 7, 1}, {2, 3, 4, 5, 6}, {9, 9, 8, 1, 2}}, 4, 2, {11, 13, 17, 19});
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::Combine10, 0), 1);
    EXPECT_EQ(gc->numbers()[4][2], 10);
    // Here a 9 next to two 10s ends as an 11. Progress stays at 1, because what counts is the
    // number a merge makes and not the numbers it uses up. An 11 is no Combine12 either.
    playTap({{1, 2, 3, 4, 5}, {6, 7, 1, 2, 3}, {4, 5, 6, 7, 1}, {2, 3, 4, 5, 6}, {10, 10, 9, 1, 2}}, 4, 2, {11, 13, 17, 19});
    EXPECT_EQ(gc->numbers()[4][2], 11);
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::Combine10, 0), 1);
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::Combine12, 0), 0);
    // The popup reads it back.
    openPopup();
    EXPECT_TRUE(tabSelected(0));
    EXPECT_EQ(text("GroupDailyTask0", "TextTaskProgress"), "1 / 5");
}

TEST_F(MissionTest, AFreshMissionShowsDayOneWithAFullDayToGo) {
    openPopup();
    EXPECT_TRUE(gc->isMetaFeaturingAsync) << "the board's turn end waits while the popup is open";
    EXPECT_TRUE(tabSelected(0));
    EXPECT_FALSE(tabSelected(1));
    const std::string left = text("GroupDailyTask0", "TextTimeLeft");
    // Only hours and minutes are compared. The popup has been open for less than a minute, so 24
    // hours less a few seconds begin with 23:59 whatever the seconds are.
    EXPECT_EQ(left.substr(0, 5), "23:59") << left;
    EXPECT_EQ(text("GroupDailyTask0", "TextTaskDes"), "Combine to 10th coin 5 times");
    EXPECT_TRUE(isActive("ButtonWithdrawUncompleted"));
    ASSERT_TRUE(click("Popup3DayMission/ButtonClose"));
    seconds(1.f);
    // The flag has to be cleared again by closing, or the board would go on waiting after the
    // popup is gone.
    EXPECT_FALSE(gc->isMetaFeaturingAsync);
}

TEST_F(MissionTest, TheWithdrawalTickerRunsInsideThePopup) {
    setGate(true);
    openPopup();
    auto strips = run({{"cmd", "texts"}, {"under", "Popup3DayMission/GroupWhoWithdrew"}});
    ASSERT_TRUE(strips.value("ok", false)) << strips.dump();
    ASSERT_EQ(strips["texts"].size(), 3u);
    for (auto& [name, text] : strips["texts"].items())
        EXPECT_NE(text.get<std::string>().find(" withdrew $1,000 at "), std::string::npos) << name << ": " << text;
    // The amount depends on the gate: 1000 while it is open and 10000000 once it is closed, as the
    // second half of the test shows.
    EXPECT_EQ(Popup3DayMission::getAmountRedeem(), 1000);
    // Belongs to the popup that is open now, so it must not be used after the close further down.
    auto* ticker = popup()->groupWhoWithdrew.get();
    ASSERT_NE(ticker, nullptr);
    // The first strip entered at the right end (324) a frame after the popup showed, 0.6 s ago.
    const float x0 = ticker->strips[0]->position().x;
    // At 200 units a second this is 324 - 200 * 0.583, about 207.3. The tolerance of 4 is a little
    // more than the 3.3 units of a single frame.
    EXPECT_NEAR(x0, 324.f - 200.f * (0.6f - 1.f / 60), 4.f);
    // The second strip starts behind the right end of the first, so the two texts never overlap.
    EXPECT_GT(ticker->strips[1]->position().x, x0 + ticker->strips[0]->width());
    seconds(1.f);
    EXPECT_NEAR(ticker->strips[0]->position().x, x0 - 200.f, 4.f) << "200 units a second";

    // Closed and opened again with the gate off: the strips are filled anew, with coins.
    ASSERT_TRUE(click("Popup3DayMission/ButtonClose"));
    seconds(1.f);
    setGate(false);
    openPopup();
    EXPECT_EQ(Popup3DayMission::getAmountRedeem(), 10000000);
    strips = run({{"cmd", "texts"}, {"under", "Popup3DayMission/GroupWhoWithdrew"}});
    for (auto& [name, text] : strips["texts"].items())
        EXPECT_NE(text.get<std::string>().find(" redeemed 10,000,000 coins at "), std::string::npos) << name << ": " << text;
}

TEST_F(MissionTest, ProgressAboveTheTargetShowsTheTargetAndCompletes) {
    // The stored value may exceed the target of 5. It is limited only when the row is made, so the
    // store keeps the 7.
    setEncrypted(PrefKeys::taskProgressKey("Combine10", 0), 7);
    openPopup();
    EXPECT_EQ(text("GroupDailyTask0", "TextTaskProgress"), "5 / 5");
    EXPECT_TRUE(isActive("GroupDailyTask0/ILvDailyTask/NodeIconDone/Done"));
}

TEST_F(MissionTest, ALaterTabWaitsForItsDay) {
    startedDaysAgo(1);
    openPopup();
    EXPECT_TRUE(tabSelected(1));
    // The click is accepted but answered with a toast, and the selection stays on day 1. An
    // earlier day can be opened freely.
    ASSERT_TRUE(click("GroupTask2"));
    EXPECT_EQ(toastText(), "Please wait until the countdown ends");
    EXPECT_TRUE(tabSelected(1));
    ASSERT_TRUE(click("GroupTask0"));
    EXPECT_TRUE(tabSelected(0));
}

TEST_F(MissionTest, AMissedDayIsRestoredForAVideoWithAFullDayToGo) {
    // The start lies a full hour into the day. If the restore kept the old time of day, about 23
    // hours would be left instead of a whole day, and the check below would notice.
    startedDaysAgo(2, 3600);
    // With day 1 complete and day 0 at 2 of 5, day 0 is the missed day that the restore has to
    // find.
    completeDay(1);
    setEncrypted(PrefKeys::taskProgressKey("Combine10", 0), 2);
    ASSERT_EQ(MissionHelper::currentDayIndex(), 2);
    openPopup();
    ASSERT_TRUE(click("ButtonWithdrawUncompleted"));
    seconds(0.6f);
    ASSERT_TRUE(Popup::findActive("DialogTwoButton"));
    EXPECT_EQ(text("DialogTwoButton", "TextTitle"), "Restore Tasks");
    // The right button asks for the video, and the fixture answers with success inside the click,
    // so the restore is under way when it returns.
    ASSERT_TRUE(click("DialogTwoButton/ButtonRight"));
    ASSERT_EQ(videos, std::vector<std::string>{"restore_previous_task"});
    seconds(1.f);
    EXPECT_EQ(MissionHelper::currentDayIndex(), 0);
    EXPECT_TRUE(tabSelected(0));
    const std::string left = text("GroupDailyTask0", "TextTimeLeft");
    // Both forms are allowed, since it depends on the moment of reading whether the first whole
    // second of the new day has passed.
    EXPECT_TRUE(left == "24:00:00" || left.substr(0, 5) == "23:59") << left;
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::Combine10, 0), 2) << "stored progress stays";
    // Restoring day 0 leaves the finished day 1 alone: its 10 chests from completeDay() are still
    // there.
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::OpenChest, 1), 10);
    // Progress counts on the restored day again.
    MissionHelper::increaseTaskProgress(MissionType::Combine10, 1);
    // 2 + 1 = 3: new progress goes on from the stored value and does not start again at 0.
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::Combine10, 0), 3);
}

TEST_F(MissionTest, AFailedVideoRestoresNothing) {
    startedDaysAgo(2);
    videoPays = false;
    openPopup();
    ASSERT_TRUE(click("ButtonWithdrawUncompleted"));
    seconds(0.6f);
    ASSERT_TRUE(click("DialogTwoButton/ButtonRight"));
    seconds(1.f);
    // The mission stays on day 2, so the start moves only after a video that pays.
    EXPECT_EQ(MissionHelper::currentDayIndex(), 2);
}

TEST_F(MissionTest, NothingToRestoreSaysTheMissionIsNotComplete) {
    startedDaysAgo(1);
    completeDay(0);
    openPopup();
    ASSERT_TRUE(click("ButtonWithdrawUncompleted"));
    // Day 0, the only earlier day, is done. The button therefore finds nothing to restore and
    // shows a toast where the dialog would otherwise open.
    EXPECT_EQ(toastText(), "You've not completed all tasks in 3 days");
    EXPECT_FALSE(Popup::findActive("DialogTwoButton"));
}

TEST_F(MissionTest, NoProgressIsStoredOutsideTheThreeDays) {
    // Three days and a minute back gives day 3, the first one after the mission.
    startedDaysAgo(3);
    MissionHelper::increaseTaskProgress(MissionType::Combine10, 1);
    // The task can also be given by name, and that way must obey the same limit.
    MissionHelper::increaseTaskProgress("SpinWheel", 1);
    // rfind() at position 0 tests whether the key begins with the prefix. Looking for keys is
    // stricter than reading a progress of 0, which could also have been stored.
    for (const auto& key : services.encrypted.keys()) EXPECT_EQ(key.rfind("task_progress", 0), std::string::npos) << key;
    openPopup();
    for (int d = 0; d < 3; ++d) EXPECT_FALSE(tabSelected(d)) << "no tab is preselected after the mission";
    ASSERT_TRUE(click("GroupTask2"));
    EXPECT_TRUE(tabSelected(2)) << "every tab can still be viewed";

    // A clock set back before the start: shown as day 1, nothing recorded.
    world->wallClock().setLocal("2026-12-20T10:00:00");
    // The start now lies four days after the clock, so the day index is negative. The shown day is
    // limited to the first one, while recording goes by the real index.
    services.encrypted.setString(PrefKeys::DATE_START_3DAYMISSION, "2026-12-24 10:00:00");
    MissionHelper::init();
    EXPECT_LT(MissionHelper::currentDayIndex(), 0);
    MissionHelper::increaseTaskProgress(MissionType::Combine10, 1);
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::Combine10, 0), 0);
    auto* icon = dynamic_cast<ThreeDaysMissionMeta*>(ui::driver::findTopActive("MetaThreeDaysMission"));
    ASSERT_NE(icon, nullptr);
    // The clock and the start were changed directly, so the icon is told to read them again.
    icon->refresh();
    EXPECT_EQ(text("MetaThreeDaysMission", "TextDay"), "DAY 1");
}

TEST_F(MissionTest, WithdrawPaysOnceOnlyWithTheGateOpen) {
    startedDaysAgo(2);
    // All three days have to be complete before ButtonWithdraw takes the place of
    // ButtonWithdrawUncompleted.
    for (int d = 0; d < 3; ++d) completeDay(d);
    openPopup();
    ASSERT_TRUE(isActive("ButtonWithdraw"));
    // Gate closed: the collect flow would pay nothing, so nothing is recorded.
    ASSERT_TRUE(click("ButtonWithdraw"));
    EXPECT_EQ(toastText(), "The reward is not available now, please try again later");
    // The state must stay InProgress here. Marking the mission as done without a payout would cost
    // the player the reward, since a finished mission cannot be opened again.
    EXPECT_EQ(MissionHelper::get3DayMissionProgressEnum(), MissionProgressEnum::InProgress);
    EXPECT_EQ(collectsOf("FixTaskPP"), 0);
    EXPECT_TRUE(Popup::findActive("Popup3DayMission"));

    setGate(true);
    // The game controller keeps its own copy of the gate, so this confirms that the event has
    // reached it before the press.
    ASSERT_TRUE(gc->isRdmEnabled);
    ASSERT_TRUE(click("ButtonWithdraw"));
    EXPECT_FALSE(click("ButtonWithdraw")) << "a second press while it closes";
    EXPECT_EQ(collectsOf("FixTaskPP"), 1);
    EXPECT_EQ(collects.back().currency, Vantor::Currency::PayPal);
    // The finished state is stored with the press, before the popup has closed, and not only after
    // its closing animation.
    EXPECT_EQ(encrypted(PrefKeys::MISSION_PROGRESS_ENUM_3DAY), 1);
    seconds(1.f);
    EXPECT_FALSE(gc->isMetaFeaturingAsync);
    EXPECT_EQ(meta()["missionDone"], true);

    // From now on the icon only shows a toast, so the button cannot be reached a second time.
    ASSERT_TRUE(click("ThreeDaysMissionMeta"));
    EXPECT_EQ(toastText(), "You've finished this mission");
    EXPECT_FALSE(Popup::findActive("Popup3DayMission"));
    EXPECT_EQ(text("MetaThreeDaysMission", "TextDay"), "DONE");
}

// --- the mission clock -----------------------------------------------------------------------

TEST_F(MissionTest, TheServerClockWinsWhenItAndTheStartMarkAreKnown) {
    const int serverNow = 1'900'000'000;
    // The server's present time is the value at app open plus the running time. Taking the running
    // time off here makes it come out at serverNow.
    ServerTimeHelper::serverTimeAtAppOpen = serverNow - static_cast<int>(world->time().realtimeSinceStartup);
    // A day and a minute before the server's present time, so the server's day is 1 while the
    // local start, made in SetUp(), is still on day 0.
    setEncrypted(PrefKeys::DATE_START_3DAYMISSION_STIME, serverNow - 86400 - 60);
    MissionHelper::init();
    EXPECT_EQ(MissionHelper::currentDayIndex(), 1) << "a day by the server, whatever the local clock says";
    world->wallClock().setLocal("2027-03-01T10:00:00");
    MissionHelper::init();
    EXPECT_EQ(MissionHelper::currentDayIndex(), 1);
    // Without the server time the local start decides.
    ServerTimeHelper::reset();
    MissionHelper::init();
    // The local clock now stands in March, 67 days after the start in December, which is far past
    // the last day.
    EXPECT_GE(MissionHelper::currentDayIndex(), 3);
}

// The server's time often comes in after the reward gate's first answer has set the clock.
TEST_F(MissionTest, TheServerTimeComingLaterMarksTheStartAndTakesOverTheClock) {
    // A new installation's start, made while the server time is unknown, gets no mark then.
    ServerTimeHelper::reset();
    MissionHelper::reset();
    // Both keys go, the local start and the server mark, so the next init() has to start a new
    // mission.
    services.encrypted.deleteKey(PrefKeys::DATE_START_3DAYMISSION);
    services.encrypted.deleteKey(PrefKeys::DATE_START_3DAYMISSION_STIME);
    // Puts the start 3 s into the run. A mark taken from the app's opening would then differ from
    // one taken from the mission's start.
    seconds(3.f);
    MissionHelper::init();
    ASSERT_TRUE(MissionHelper::is3DayMissionStarted);
    EXPECT_FALSE(services.encrypted.hasKey(PrefKeys::DATE_START_3DAYMISSION_STIME));
    seconds(2.f);
    const int64_t serverNow = 1'900'000'000;
    ServerTimeHelper::serverTimeAtAppOpen = serverNow - static_cast<int64_t>(world->time().realtimeSinceStartup);
    MissionHelper::onServerTimeKnown();
    // 2 s have passed since the start and 5 s since the opening, so serverNow - 2 is right and
    // serverNow - 5 would fail. The tolerance of 1 covers the running time being cut to whole
    // seconds.
    EXPECT_NEAR(static_cast<double>(services.encrypted.getLong(PrefKeys::DATE_START_3DAYMISSION_STIME, 0)),
                static_cast<double>(serverNow - 2), 1)
        << "marked when it started, by the run clock";
    // From now on the device's date does not move the mission.
    world->wallClock().setLocal("2027-03-01T10:00:00");
    MissionHelper::init();
    // The local date has jumped by more than two months, yet the mission stays on day 0, because
    // both server times are now known.
    EXPECT_EQ(MissionHelper::currentDayIndex(), 0);

    // A mission of an earlier run counted on a device clock a day behind the server's.
    ServerTimeHelper::reset();
    startedDaysAgo(1);
    ASSERT_EQ(MissionHelper::currentDayIndex(), 1);
    ServerTimeHelper::serverTimeAtAppOpen = serverNow - static_cast<int64_t>(world->time().realtimeSinceStartup);
    // The mark says two days and a minute, the local start only one day. The two disagree on
    // purpose, so the day index shows which clock was used.
    services.encrypted.setLong(PrefKeys::DATE_START_3DAYMISSION_STIME, serverNow - 2 * 86400 - 60);
    MissionHelper::onServerTimeKnown();
    EXPECT_EQ(MissionHelper::currentDayIndex(), 2) << "the server's day, as soon as its time is in";
    // onServerTimeKnown() fills in a mark only where there is none. Writing it again from the
    // local start would move the mission back to day 1.
    EXPECT_EQ(services.encrypted.getLong(PrefKeys::DATE_START_3DAYMISSION_STIME, 0), serverNow - 2 * 86400 - 60)
        << "a mark made on the server clock stays";
}

TEST_F(MissionTest, ARestoreSetsOrDropsTheServerMark) {
    startedDaysAgo(2);
    setEncrypted(PrefKeys::DATE_START_3DAYMISSION_STIME, 12345);  // a stale mark of the old start
    MissionHelper::restoreToDayIndex(0);
    // Without the server time no new mark can be made, so the old one has to go. Left in place, it
    // would put the mission long past its end as soon as the server time is known.
    EXPECT_FALSE(services.encrypted.hasKey(PrefKeys::DATE_START_3DAYMISSION_STIME));
    // The next run knows the server time: the restored local start still holds.
    ServerTimeHelper::serverTimeAtAppOpen = 1'900'000'000;
    MissionHelper::init();
    // The server time is there but the mark is not, so the local start set by the restore decides.
    EXPECT_EQ(MissionHelper::currentDayIndex(), 0);

    // With the server time known the mark moves back with the start.
    MissionHelper::restoreToDayIndex(1);
    // Day 1 begins one day after the start, so the mark lies 86400 s back. The exact comparison
    // works because no frame runs between the restore and this line.
    EXPECT_EQ(encrypted(PrefKeys::DATE_START_3DAYMISSION_STIME), ServerTimeHelper::nowTimestamp() - 86400);
    EXPECT_EQ(MissionHelper::currentDayIndex(), 1);
}

TEST_F(MissionTest, AnUnreadableStartEndsTheMission) {
    services.encrypted.setString(PrefKeys::DATE_START_3DAYMISSION, "not a date");
    MissionHelper::init();
    // Text that cannot be read counts as a start in the distant past. The mission is over rather
    // than begun anew, so a damaged value does not give the player three fresh days.
    EXPECT_GE(MissionHelper::currentDayIndex(), 3);
    MissionHelper::increaseTaskProgress(MissionType::Combine10, 1);
    EXPECT_EQ(MissionHelper::getTaskProgress(MissionType::Combine10, 0), 0);
}

}  // namespace
