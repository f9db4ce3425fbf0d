/*
 * Builds and drives the popup in which the tasks of several days lead to one withdrawal. The
 * constructor lays out the whole node tree, onCreated fills each day with its task rows, and
 * refreshAll pushes freshly read progress down through the groups into the rows, then derives the
 * countdown, the intro and the withdraw button from it. That order matters, because the tab labels
 * read the completion flags that the rows have just produced. A routine owned by the popup ticks
 * the current day's countdown and asks for a full refresh once the day has run out. Callbacks that
 * outlive a call hold a Ref and test it before use, since the popup may be gone by then.
 */
#include "meta/Popup3DayMission.h"

#include "app/Format.h"
#include "app/RdmHelper.h"
#include "app/VUtils.h"
#include "meta/MetaArt.h"
#include "meta/MetaLinks.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;
using Vantor::MissionProgressEnum;

Popup3DayMission* Popup3DayMission::instance = nullptr;

namespace {
// Positions count from the panel's centre with y growing downwards, so the negative offsets below
// lie in the upper half.
constexpr Vec2 PANEL_SIZE{980, 1640};
constexpr Vec2 TAB_SIZE{290, 150};
constexpr Vec2 ROW_SIZE{860, 190};
constexpr float TABS_Y = -470;
// This is the centre of the first row, not its upper edge: a 190 high row at -250 starts at -345,
// 50 below the tabs, which end at -395.
constexpr float ROWS_TOP = -250;
constexpr float TOAST_SECONDS = 1.5f;

// Without a canvas on screen the message is dropped silently, so callers need no check of their
// own.
void toast(const char* text) {
    if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showToast(text, TOAST_SECONDS);
}
}  // namespace

// --- rows and groups -------------------------------------------------------------------------

ILvDailyTask::ILvDailyTask(const Vantor::TaskInfo& t, int day) : Node("ILvDailyTask"), task(t), dayIndex(day) {
    setSize(ROW_SIZE);
    addImage(*this, "Back", palette::PANEL_INNER, ROW_SIZE, {}, 36);
    textTaskDes = addText(*this, "TextTaskDes", t.description, 42, {560, 120}, {-110, 0}, palette::TEXT, true)->ref<Text>();
    if (Text* d = textTaskDes.get()) d->setAlignment(HAlign::Left);
    textTaskProgress = addText(*this, "TextTaskProgress", "0 / 0", 44, {170, 80}, {250, 0}, palette::GOLD, true)->ref<Text>();
    // The tick and the empty ring share one spot at the row's right end, and updateUI chooses
    // between them.
    auto* done = add<ItemNode>("NodeIconDone");
    done->setPosition({370, 0});
    done->positive = meta::art::addTick(*done, "Done", 72)->ref();
    auto* open = addCircle(*done, "Open", Color::clear(), 72);
    open->outline = true;
    open->outlineColor = palette::PANEL_RIM;
    open->outlineThickness = 6;
    done->negative = open->ref();
    nodeIconDone = done->ref<ItemNode>();
}

// Looks up the raw progress, lets taskRow compare it with the task's target and shows the result.
// It also leaves isTaskCompleted behind, which GroupDailyTask::refreshRows collects.
void ILvDailyTask::updateUI(const mission::Progress& progress) {
    // Progress is looked up by task type and day together, so the same type of task on two days
    // has two separate counts.
    const mission::TaskRow row = mission::taskRow(progress.get(task.type, dayIndex), task.value);
    isTaskCompleted = row.complete;
    if (Text* t = textTaskProgress.get()) t->setText(mission::taskRowText(row));
    if (ItemNode* n = nodeIconDone.get()) n->setPositive(row.complete);
}

// Builds the tab and an empty content node. The index only gives names, the tab's place and its
// caption; dayIndex stays -1 and there are no rows until setData runs.
GroupDailyTask::GroupDailyTask(int index) : Node("GroupDailyTask" + std::to_string(index)) {
    Ref<GroupDailyTask> self = ref<GroupDailyTask>();
    // The x offsets for index 0, 1 and 2 are -310, 0 and 310, which leaves a gap of 20 between
    // tabs 290 wide.
    auto* tab = addPlainButton(*this, "GroupTask" + std::to_string(index), TAB_SIZE,
                               {-310.f + 310.f * static_cast<float>(index), TABS_Y}, [self] {
                                   // The day is read at the time of the tap, because setData
                                   // assigns it after this handler is made. The popup also
                                   // installs onClickGroupTask later, hence the test for an empty
                                   // function.
                                   GroupDailyTask* g = self.get();
                                   if (g && g->onClickGroupTask) g->onClickGroupTask(g->dayIndex);
                               });
    auto* bg = tab->add<ItemNode>("NodeTabBg");
    Node* selected = addImage(*bg, "Selected", faceColor(ButtonStyle::Blue), TAB_SIZE, {}, 34);
    Node* plain = addImage(*bg, "Plain", palette::PANEL_INNER, TAB_SIZE, {}, 34);
    bg->positive = selected->ref();
    bg->negative = plain->ref();
    nodeTabBg = bg->ref<ItemNode>();
    addText(*tab, "TextDay", app::formatString("DAY {0}", index + 1), 46, {260, 60}, {0, -30}, palette::TEXT, true);
    auto* cd = tab->add<ItemNode>("NodeCountdown_Ended");
    cd->setPosition({0, 36});
    auto* t = addText(*cd, "TextTimeLeft", "00:00:00", 40, {260, 56}, {}, palette::GOLD, true);
    // The words for this label are set by refreshGroupCountdowns, which tells finished, locked and
    // ended days apart.
    auto* e = addText(*cd, "TextEnded", "", 36, {260, 56}, {}, palette::TEXT_MUTED, true);
    cd->positive = t->ref();
    cd->negative = e->ref();
    textTimeLeft = t->ref<Text>();
    textEnded = e->ref<Text>();
    nodeCountdown_Ended = cd->ref<ItemNode>();

    // The rows hang under a node apart from the tab, so that setSelected can hide them while the
    // tab stays visible and can be tapped.
    auto* content = add<Node>("GroupContent");
    groupContent = content->ref();
    auto* layout = content->add<Node>("TaskLayout");
    taskLayout = layout->ref();
}

// Call it once per group: rows are appended to those already there, not replaced. A day outside
// the programme is remembered in dayIndex but gets no rows.
void GroupDailyTask::setData(int day) {
    dayIndex = day;
    Node* layout = taskLayout.get();
    if (!layout || day < 0 || day >= mission::MISSION_DAYS) return;
    const auto& tasks = mission::programme()[static_cast<size_t>(day)].tasks;
    for (size_t i = 0; i < tasks.size(); ++i) {
        auto* row = layout->add<ILvDailyTask>(tasks[i], day);
        // Rows are 190 high with a gap of 30, so they step by 220: the first three sit at -250,
        // -30 and 190.
        row->setPosition({0, ROWS_TOP + static_cast<float>(i) * (ROW_SIZE.y + 30)});
        rows.push_back(row->ref<ILvDailyTask>());
    }
}

// Updates the rows and sums them up in isTasksCompleted, which the countdown labels read
// afterwards.
void GroupDailyTask::refreshRows(const mission::Progress& progress) {
    // Starting from false for an empty list keeps a day without rows from counting as completed.
    bool all = !rows.empty();
    for (auto& r : rows)
        if (ILvDailyTask* row = r.get()) {
            // The row has to be updated before its flag is read, or the sum would use the state of
            // the previous refresh.
            row->updateUI(progress);
            all = all && row->isTaskCompleted;
        }
    isTasksCompleted = all;
}

void GroupDailyTask::setSelected(bool selected) {
    if (ItemNode* bg = nodeTabBg.get()) bg->setPositive(selected);
    if (Node* c = groupContent.get()) c->setActive(selected);
}

// --- the popup -------------------------------------------------------------------------------

Popup3DayMission::Popup3DayMission() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    addTitleBar(*panel, "3-DAY MISSION", PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Purple), lipColor(ButtonStyle::Purple));
    Ref<Popup3DayMission> self = ref<Popup3DayMission>();
    auto call = engine::memberCalls(self);
    addCloseButton(*panel, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50}, call(&Popup3DayMission::onClickButtonClose));

    auto* intro = panel->add<ItemNode>("NodeGroupIntroRdm_NonRdm");
    intro->setPosition({0, -700});
    intro->positive = addText(*intro, "TextIntroRdm", "Finish every task in 3 days and withdraw PayPal cash!", 38, {860, 60}, {},
                              palette::TEXT, true)
                          ->ref();
    intro->negative = addText(*intro, "TextIntroNonRdm", "Finish every task in 3 days for a big reward!", 38, {860, 60}, {},
                              palette::TEXT, true)
                          ->ref();
    nodeGroupIntroRdm_NonRdm = intro->ref<ItemNode>();

    // The withdrawal ticker: strips entering at its right end, leaving at its left.
    addImage(*panel, "TickerBack", palette::PANEL_INNER, {2 * whowithdrew::START_X + 40, 72}, {0, -610}, 36);
    auto* ticker = panel->add<WhoWithdrewTicker>(3, "GroupWhoWithdrew");
    ticker->setPosition({0, -610});
    groupWhoWithdrew = ticker->ref<WhoWithdrewTicker>();

    for (int i = 0; i < mission::MISSION_DAYS; ++i) {
        auto* g = panel->add<GroupDailyTask>(i);
        // Groups start with their rows hidden, as all of them occupy the same area; selectTab
        // later reveals one.
        g->setSelected(false);
        g->onClickGroupTask = [self](int day) {
            if (Popup3DayMission* p = self.get()) p->onClickGroupTask(day);
        };
        // Groups are stored in day order. Both onCreated and refreshGroupCountdowns use the
        // position in this vector as the day index.
        groupDailyTasks.push_back(g->ref<GroupDailyTask>());
    }

    // Both buttons have the same place and caption. The green one leads to the payout, the grey
    // one to the restore offer or a toast, and refreshAll decides which is shown.
    auto* withdraw = panel->add<ItemNode>("NodeButtonWithdraw");
    withdraw->setPosition({0, 660});
    withdraw->positive = addButton(*withdraw, "ButtonWithdraw", "WITHDRAW", {520, 140}, {}, ButtonStyle::Green,
                                   call(&Popup3DayMission::onClickButtonWithdraw))
                             ->ref();
    withdraw->negative = addButton(*withdraw, "ButtonWithdrawUncompleted", "WITHDRAW", {520, 140}, {}, ButtonStyle::Grey,
                                   call(&Popup3DayMission::onClickButtonWithdrawUncompleted))
                             ->ref();
    nodeButtonWithdraw = withdraw->ref<ItemNode>();
}

int Popup3DayMission::getAmountRedeem() { return RdmHelper::isRdmEnabled ? MONEY_AMOUNT_REDEEM : COIN_AMOUNT_REDEEM; }

void Popup3DayMission::onCreated() {
    Popup::onCreated();
    for (size_t i = 0; i < groupDailyTasks.size(); ++i)
        if (GroupDailyTask* g = groupDailyTasks[i].get()) g->setData(static_cast<int>(i));
}

void Popup3DayMission::onActivated() {
    Popup::onActivated();
    instance = this;
    // The data is brought up to date before a tab is chosen, so the rows that appear already show
    // current progress.
    refreshAll();
    // Only the first showing picks a tab; when the same popup is shown again, the player's last
    // choice stays. Once the mission days are over nothing is picked here.
    if (!firstShown_) {
        firstShown_ = true;
        const int day = MissionHelper::currentDayIndex();
        if (day < mission::MISSION_DAYS) selectTab(mission::displayDay(day));
    }
}

void Popup3DayMission::onDeactivated() {
    countdown_.kill();
    countdown_ = {};
    // The pointer is cleared only if it still names this popup, so another one that has registered
    // itself since is not wiped out.
    if (instance == this) instance = nullptr;
    Popup::onDeactivated();
}

// Reads the progress once and hands the same snapshot to the groups and to the withdraw button, so
// the two cannot disagree.
void Popup3DayMission::refreshAll() {
    layoutWhoWithdrew();
    const mission::Progress progress = MissionHelper::readProgress();
    for (auto& r : groupDailyTasks)
        if (GroupDailyTask* g = r.get()) g->refreshRows(progress);
    // This comes after refreshRows because the "Done" label depends on the isTasksCompleted set
    // there.
    refreshGroupCountdowns();
    if (ItemNode* w = nodeButtonWithdraw.get()) w->setPositive(mission::allComplete(progress));
    if (ItemNode* i = nodeGroupIntroRdm_NonRdm.get()) i->setPositive(RdmHelper::isRdmEnabled);
}

// Labels the tabs and restarts the ticking. The old routine is killed first, so repeated refreshes
// do not leave two of them writing to the same text.
void Popup3DayMission::refreshGroupCountdowns() {
    countdown_.kill();
    countdown_ = {};
    const int day = MissionHelper::currentDayIndex();
    const int shown = mission::displayDay(day);
    for (auto& r : groupDailyTasks) {
        GroupDailyTask* g = r.get();
        if (!g) continue;
        const bool current = g->dayIndex == shown && shown < mission::MISSION_DAYS;
        if (ItemNode* n = g->nodeCountdown_Ended.get()) n->setPositive(current);
        // With day 1 shown, an unfinished day 0 reads "Ended" and day 2 reads "Locked", while a
        // finished day reads "Done". The current day's label is set too, but its countdown is what
        // is visible.
        if (Text* e = g->textEnded.get()) e->setText(g->isTasksCompleted ? "Done" : g->dayIndex > shown ? "Locked" : "Ended");
    }
    // After the last day nothing counts down, and the value would lie past the end of
    // groupDailyTasks.
    if (shown >= mission::MISSION_DAYS) return;
    GroupDailyTask* g = groupDailyTasks[static_cast<size_t>(shown)].get();
    if (!g) return;
    auto show = [](GroupDailyTask& group, int64_t left) {
        if (Text* t = group.textTimeLeft.get()) t->setText(Vantor::VUtils::formatTimerHours(left, "{0:00}:{1:00}:{2:00}"));
    };
    // The text is written at once, because the routine makes its first update only after a full
    // second.
    show(*g, MissionHelper::secondsLeftOfDay(shown));
    Ref<Popup3DayMission> self = ref<Popup3DayMission>();
    Ref<GroupDailyTask> group = g->ref<GroupDailyTask>();
    // A negative sinceEnd means that the day is still running; from zero on it counts the seconds
    // since the end was noticed.
    double sinceTick = 0, sinceEnd = -1;
    countdown_ = world()
                     .tweens()
                     .routine([self, group, shown, show, sinceTick, sinceEnd](float dt) mutable {
                         Popup3DayMission* p = self.get();
                         GroupDailyTask* gr = group.get();
                         if (!p || !gr) return false;
                         if (sinceEnd >= 0) {
                             // The day ended: one more second, then every group is read again.
                             sinceEnd += dt;
                             if (sinceEnd < 1.0) return true;
                             // refreshAll kills countdown_, which is this very routine, so it runs
                             // from a separate call after the routine has returned.
                             world().tweens().delayedCall(0, [self] {
                                 if (Popup3DayMission* q = self.get()) q->refreshAll();
                             }).setOwner(p).setUnscaled(true);
                             return false;
                         }
                         sinceTick += dt;
                         if (sinceTick < 1.0) return true;
                         // Subtracting keeps the surplus: after 1.02 seconds, 0.02 carries over to
                         // the next tick and the rhythm does not drift.
                         sinceTick -= 1.0;
                         // The time left is read anew instead of being counted down, so a long
                         // frame cannot make the display fall behind.
                         const int64_t left = MissionHelper::secondsLeftOfDay(shown);
                         show(*gr, left);
                         if (left <= 0) sinceEnd = 0;
                         return true;
                     })
                     .setUnscaled(true)
                     .setOwner(this);
}

void Popup3DayMission::selectTab(int dayIndex) {
    selectedTab = dayIndex;
    for (auto& r : groupDailyTasks)
        if (GroupDailyTask* g = r.get()) {
            g->setSelected(g->dayIndex == dayIndex);
            // The groups overlap, so the selected one is moved to the end of the sibling order to
            // lie on top.
            if (g->dayIndex == dayIndex) g->setAsLastSibling();
        }
    // The withdraw button stays above the groups.
    if (ItemNode* w = nodeButtonWithdraw.get()) w->setAsLastSibling();
}

void Popup3DayMission::onClickGroupTask(int dayIndex) {
    // A day that may not be opened yet leaves the current tab as it is and only shows the toast.
    if (!mission::canOpenTab(MissionHelper::currentDayIndex(), dayIndex)) {
        toast(TOAST_WAIT);
        return;
    }
    selectTab(dayIndex);
}

// Checks again everything the green button implies, since it shows the state of the last refresh,
// and pays only when each check passes.
void Popup3DayMission::onClickButtonWithdraw() {
    if (isClosing()) return;
    if (MissionHelper::get3DayMissionProgressEnum() == MissionProgressEnum::Done) {
        toast(TOAST_FINISHED);
        return;
    }
    // If the progress no longer qualifies, the refresh swaps the button for the grey one instead
    // of paying.
    if (!mission::allComplete(MissionHelper::readProgress())) {
        refreshAll();
        return;
    }
    // With the gate closed the collect flow pays nothing: the mission stays withdrawable.
    if (!meta::collectFlowOpen()) {
        toast(TOAST_NOT_AVAILABLE);
        return;
    }
    // The mission is marked done before the payout starts, so another tap ends at the check above
    // and does not pay twice.
    MissionHelper::set3DayMissionProgressEnum(MissionProgressEnum::Done);
    meta::collectCash(Vantor::Currency::PayPal, EVENT_WITHDRAW, nullptr);
    Close();
}

void Popup3DayMission::onClickButtonWithdrawUncompleted() {
    if (isClosing()) return;
    const auto day = mission::dayToRestore(MissionHelper::readProgress(), MissionHelper::currentDayIndex());
    // With no day to restore there is nothing to offer, so the player just learns that tasks are
    // missing.
    if (!day) {
        toast(TOAST_NOT_COMPLETED);
        return;
    }
    askToRestore(*day);
}

void Popup3DayMission::askToRestore(int dayIndex) {
    CanvasGlobal* cg = CanvasGlobal::instance;
    if (!cg) return;
    auto listener = cg->showDialogTwoButton(
        "Restore Tasks",
        "You've not finished all tasks of the previous day. Do you want to watch an ad video to restore previous tasks?",
        "No, Thanks", "Yes");
    Ref<Popup3DayMission> self = ref<Popup3DayMission>();
    // Only the "Yes" button gets an action here.
    listener->setActionOnRightButtonClick([self, dayIndex] {
        meta::showRewardedVideo(
            RESTORE_ITEM_ID,
            [self, dayIndex] {
                // The restore comes before the popup is looked up, so a watched video counts even
                // when the popup has gone meanwhile.
                MissionHelper::restoreToDayIndex(dayIndex);
                Popup3DayMission* p = self.get();
                if (!p) return;
                world().tweens().delayedCall(0.1f, [self, dayIndex] {
                    Popup3DayMission* q = self.get();
                    // The popup can be hidden during the short delay, so its presence is tested
                    // again before anything is redrawn.
                    if (!q || !q->activeInHierarchy()) return;
                    q->refreshAll();
                    q->selectTab(dayIndex);
                }).setOwner(p).setUnscaled(true);
            },
            nullptr);
    });
}

// Refreshes the ticker right away if it is visible, or else at the next frame, provided it is
// visible by then.
void Popup3DayMission::layoutWhoWithdrew() {
    WhoWithdrewTicker* t = groupWhoWithdrew.get();
    if (!t) return;
    if (t->activeInHierarchy()) {
        t->refresh();
        return;
    }
    // Becoming visible: the strips start moving once they are on screen, at the next frame.
    Ref<WhoWithdrewTicker> ticker = groupWhoWithdrew;
    world().tweens().delayedCall(0, [ticker] {
        if (WhoWithdrewTicker* w = ticker.get(); w && w->activeInHierarchy()) w->refresh();
    }).setOwner(this).setUnscaled(true);
}
