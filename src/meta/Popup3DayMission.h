#pragma once
#include <functional>
#include <vector>

#include "app/ItemNode.h"
#include "cashout/UIWhoWithdrew.h"
#include "meta/MissionHelper.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/Text.h"
#include "ui/Popup.h"

// One task of a day: its description, "{0} / {1}" and the done mark.
class ILvDailyTask : public engine::Node {
public:
    ILvDailyTask(const Vantor::TaskInfo& task, int dayIndex);
    Vantor::TaskInfo task;
    int dayIndex = -1;
    bool isTaskCompleted = false;
    engine::Ref<engine::Text> textTaskDes, textTaskProgress;
    engine::Ref<ItemNode> nodeIconDone;
    void updateUI(const mission::Progress& progress);
};

// One mission day: its tab (with the day's countdown or its ended look) and its task rows.
class GroupDailyTask : public engine::Node {
public:
    explicit GroupDailyTask(int index);
    int dayIndex = -1;
    bool isTasksCompleted = false;
    engine::Ref<engine::Node> taskLayout;
    std::vector<engine::Ref<ILvDailyTask>> rows;
    engine::Ref<engine::Text> textTimeLeft, textEnded;
    engine::Ref<ItemNode> nodeCountdown_Ended;  // the countdown / the ended look
    engine::Ref<ItemNode> nodeTabBg;           // the selected / the plain tab
    engine::Ref<engine::Node> groupContent;    // shown only for the selected tab
    std::function<void(int dayIndex)> onClickGroupTask;  // the tab

    void setData(int day);
    void refreshRows(const mission::Progress& progress);
    void setSelected(bool selected);
};

// The three-day mission: three day tabs with their tasks, the countdown of the current day, the
// withdraw button once every task is done, the restore of a missed day for a video, and the
// withdrawal ticker. A view over MissionHelper, refreshed every time it becomes visible.
class Popup3DayMission : public Popup {
public:
    static constexpr const char* CLASS_NAME = "Popup3DayMission";
    static constexpr int MONEY_AMOUNT_REDEEM = 1000;
    static constexpr int COIN_AMOUNT_REDEEM = 10000000;
    static constexpr const char* EVENT_WITHDRAW = "FixTaskPP";
    static constexpr const char* RESTORE_ITEM_ID = "restore_previous_task";
    static constexpr const char* TOAST_WAIT = "Please wait until the countdown ends";
    static constexpr const char* TOAST_NOT_COMPLETED = "You've not completed all tasks in 3 days";
    static constexpr const char* TOAST_NOT_AVAILABLE = "The reward is not available now, please try again later";
    static constexpr const char* TOAST_FINISHED = "You've finished this mission";

    Popup3DayMission();
    static Popup3DayMission* instance;  // the open one, or nullptr

    std::vector<engine::Ref<GroupDailyTask>> groupDailyTasks;
    engine::Ref<ItemNode> nodeButtonWithdraw;        // withdraw / not finished
    engine::Ref<ItemNode> nodeGroupIntroRdm_NonRdm;  // the cash / the coin introduction
    engine::Ref<WhoWithdrewTicker> groupWhoWithdrew;  // the withdrawal ticker (listWhoWithdrew: its strips)
    int selectedTab = -1;

    // MONEY_AMOUNT_REDEEM with the reward gate on, COIN_AMOUNT_REDEEM otherwise.
    static int getAmountRedeem();

    void onCreated() override;
    void onActivated() override;
    void onDeactivated() override;

    void refreshAll();
    void onClickGroupTask(int dayIndex);
    void onClickButtonWithdraw();
    void onClickButtonWithdrawUncompleted();
    void onClickButtonClose() { Close(); }

private:
    void refreshGroupCountdowns();
    void selectTab(int dayIndex);
    void layoutWhoWithdrew();
    void askToRestore(int dayIndex);
    engine::Tween countdown_;
    bool firstShown_ = false;
};
