/*
 * Runs a popup with two separate rewards: sign-in days that pay PayPal cash and steps of online
 * time that pay Amazon cash. The numbers kept in the encrypted store, the reward timer and the
 * clocks go through the dailyreward functions, and the update methods copy the resulting views
 * onto the nodes. While the popup is active, one routine watches for a change of date and another
 * counts down to the next online step. Redraws they cause are put off to a separate call, because
 * redrawing the online group kills the countdown routine. Both claim handlers check the state
 * again and record the claim before they start the payout, close the popup and raise the claim
 * event.
 */
#include "meta/PopupDailyReward.h"

#include "app/EventManager.h"
#include "app/Format.h"
#include "app/PrefKeys.h"
#include "meta/MetaArt.h"
#include "meta/MetaLinks.h"
#include "meta/TimedRewardHelper.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;
using dailyreward::DayStatus;

namespace {
constexpr Vec2 PANEL_SIZE{960, 1500};
constexpr Vec2 DAY_SIZE{200, 236};
// The same width serves for the bar and for spreading the steps, so the first and last step sit
// exactly on the bar's ends.
constexpr float BAR_WIDTH = 720;
constexpr float ONLINE_Y = 300;
constexpr float TOAST_SECONDS = 1.5f;

platform::PrefStore* store() { return platform::services().encrypted; }
// A missing store reads like a missing key: both give 0.
int storedInt(const char* key) { return store() ? store()->getInt(key, 0) : 0; }

// Maps a day counted from 1 to its place in the panel. Days 1 to 4 run from x -330 to 330, days 5
// to 7 from -220 to 220, both in steps of 220, so each line is centred.
Vec2 dayPosition(int day) {
    // Four days on the first line, three on the second.
    if (day <= 4) return {-330.f + static_cast<float>(day - 1) * 220.f, -470};
    return {-220.f + static_cast<float>(day - 5) * 220.f, -205};
}

// Builds one of the looks a day can take. They share size and position, so switching between them
// does not shift the layout; a lower icon alpha makes a day look dimmed.
Node* addDayLook(Node& parent, const std::string& name, Color bg, bool outline, float iconAlpha) {
    auto* n = parent.add<Node>(name);
    n->setSize(DAY_SIZE);
    auto* body = addImage(*n, "Body", bg, DAY_SIZE, {}, 30);
    if (outline) {
        body->outline = true;
        body->outlineColor = palette::GOLD;
        body->outlineThickness = 8;
    }
    auto* icon = meta::art::addCashIcon(*n, "IconPP", Vantor::Currency::PayPal, 96, {0, 18});
    icon->setAlpha(iconAlpha);
    return n;
}
}  // namespace

// --- rows ------------------------------------------------------------------------------------

ILvDailyReward::ILvDailyReward(int day) : Node("ILvDailyReward" + std::to_string(day)) {
    setSize(DAY_SIZE);
    // setStatus uses the numeric value of DayStatus as the index into these states, so their order
    // here has to match the enum.
    auto* status = add<ItemNode3>("NodeStatus");
    status->states[0] = addDayLook(*status, "Tomorrow", palette::PANEL_INNER, false, 0.45f)->ref();
    Node* today = addDayLook(*status, "Today", Color::rgb(0x3A4180), true, 1.f);
    addText(*today, "TextToday", "TODAY", 32, {180, 40}, {0, 90}, palette::GOLD, true);
    status->states[1] = today->ref();
    Node* cleared = addDayLook(*status, "Cleared", palette::PANEL_INNER, false, 0.35f);
    meta::art::addTick(*cleared, "IconCleared", 72, {46, 44});
    status->states[2] = cleared->ref();
    nodeStatus = status->ref<ItemNode3>();
    // The day label belongs to the row itself, not to one of the looks, and so stays visible in
    // each state.
    textDay = addText(*this, "TextDay", app::formatString("Day {0}", day), 38, {180, 50}, {0, -88}, palette::TEXT, true)
                  ->ref<Text>();
}

void ILvDailyReward::setStatus(DayStatus s) {
    if (ItemNode3* n = nodeStatus.get()) n->setState(static_cast<int>(s));
}

ILvOnlineReward::ILvOnlineReward(int step) : Node("ILvOnlineReward" + std::to_string(step)) {
    setSize({150, 220});
    auto* markup = add<ItemNode>("NodeMarkup");
    Node* off = addCircle(*markup, "Waiting", palette::PANEL_INNER, 130);
    Node* on = addCircle(*markup, "Claimed", Color::rgb(0x3A4180), 130);
    markup->positive = on->ref();
    markup->negative = off->ref();
    nodeMarkup = markup->ref<ItemNode>();
    meta::art::addCashIcon(*this, "IconAM", Vantor::Currency::Amazon, 84);
    iconClaimed = meta::art::addTick(*this, "IconClaimed", 56, {44, -44})->ref();
    // The step indexes ONLINE_MINUTES without a check, so it must be zero-based and within that
    // table.
    const int mins = static_cast<int>(dailyreward::ONLINE_MINUTES[static_cast<size_t>(step)]);
    textTime = addText(*this, "TextTime", app::formatString("{0} mins", mins), 36, {180, 50}, {0, 100}, palette::TEXT_MUTED, true)
                   ->ref<Text>();
}

// The tick is not part of the markup node, so it has to be switched together with it.
void ILvOnlineReward::setClaimed(bool claimed) {
    if (ItemNode* n = nodeMarkup.get()) n->setPositive(claimed);
    if (Node* i = iconClaimed.get()) i->setActive(claimed);
}

// --- the popup -------------------------------------------------------------------------------

PopupDailyReward::PopupDailyReward() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    addTitleBar(*panel, "DAILY REWARD", PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Orange), lipColor(ButtonStyle::Orange));
    Ref<PopupDailyReward> self = ref<PopupDailyReward>();
    auto call = engine::memberCalls(self);
    addCloseButton(*panel, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50}, call(&PopupDailyReward::onClickButtonClose));

    addText(*panel, "TextSignCaption", "Sign in every day for PayPal cash", 40, {820, 60}, {0, -630}, palette::TEXT_MUTED, true);
    // Days count from 1 but the list from 0, so day d is found at index d - 1. The click handler
    // and updateGroupDailyReward rely on this order.
    for (int d = 1; d <= dailyreward::SIGN_DAYS; ++d) {
        auto* row = panel->add<ILvDailyReward>(d);
        row->setPosition(dayPosition(d));
        listItemDailyReward.push_back(row->ref<ILvDailyReward>());
    }
    // Either the green or the grey button is visible. The grey one can still be tapped and answers
    // with a toast.
    auto* sign = panel->add<ItemNode>("NodeSignPP");
    sign->setPosition({0, -20});
    sign->positive = addButton(*sign, "ButtonSignDailyReward", "SIGN IN", {440, 130}, {}, ButtonStyle::Green,
                               call(&PopupDailyReward::onClickButtonSignDailyReward))
                         ->ref();
    sign->negative = addButton(*sign, "ButtonSigned", "SIGNED", {440, 130}, {}, ButtonStyle::Grey,
                               call(&PopupDailyReward::onClickButtonSigned))
                         ->ref();
    nodeSignPP = sign->ref<ItemNode>();

    addImage(*panel, "Divider", palette::PANEL_RIM, {820, 6}, {0, 105}, 3);
    addText(*panel, "TextOnlineCaption", "Play online for Amazon cash", 40, {820, 60}, {0, 165}, palette::TEXT_MUTED, true);
    barFillOR = meta::art::addBar(*panel, "BarFillOR", {BAR_WIDTH, 28}, {0, ONLINE_Y}, meta::art::AMAZON_ORANGE)->ref<Image>();
    for (int g = 0; g < dailyreward::ONLINE_STEPS; ++g) {
        auto* step = panel->add<ILvOnlineReward>(g);
        // Spreads the steps evenly: the first lies at x -360 and the last at 360. The division
        // needs at least two steps.
        step->setPosition({-BAR_WIDTH * 0.5f + BAR_WIDTH * static_cast<float>(g) / (dailyreward::ONLINE_STEPS - 1), ONLINE_Y});
        listItemOnlineReward.push_back(step->ref<ILvOnlineReward>());
    }

    auto* claim = panel->add<ItemNode>("NodeClaimAM");
    claim->setPosition({0, 560});
    claim->positive = addButton(*claim, "ButtonClaimOnlineReward", "CLAIM", {440, 130}, {}, ButtonStyle::Orange,
                                call(&PopupDailyReward::onClickButtonClaimOnlineReward))
                          ->ref();
    // While a step is still pending, this caption and timer take the place of the claim button.
    auto* waiting = claim->add<Node>("Countdown");
    waiting->setSize({600, 130});
    addImage(*waiting, "Back", palette::PANEL_INNER, {600, 120}, {}, 60);
    addText(*waiting, "TextNextCaption", "Next reward in", 40, {330, 80}, {-110, 0}, palette::TEXT_MUTED, true);
    textTimeLeftToNextOR = addText(*waiting, "TextTimeLeftToNextOR", "00:00", 56, {200, 90}, {170, -2}, palette::GOLD, true)
                               ->ref<Text>();
    claim->negative = waiting->ref();
    nodeClaimAM = claim->ref<ItemNode>();
    // This is the third state of the claim area, used when no step is left. It lies outside the
    // ItemNode, which knows only two states, so updateGroupOnlineReward has to hide one when it
    // shows the other.
    buttonClaimedOR = addButton(*panel, "ButtonClaimedOR", "CLAIMED", {440, 130}, {0, 560}, ButtonStyle::Grey, nullptr)->ref();
}

// Combines the stored online time, and the date it belongs to, with the play of the current run.
// Nothing is written back, so it can be called as often as needed.
int64_t PopupDailyReward::onlineSecondsNow() {
    auto& w = engine::world();
    // One clock reading supplies both the date and the seconds since midnight, so the two cannot
    // fall on different sides of a day change.
    const LocalDateTime now = w.wallClock().now();
    const int64_t played = dailyreward::playedToday(now.secondsSinceMidnight(), w.time().realtimeSinceStartup);
    return dailyreward::onlineSeconds(storedInt(PrefKeys::OR_ONLINE_TIME), storedInt(PrefKeys::OR_LAST_ONLINE_DATE),
                                      now.dateInt(), played);
}

namespace {
// The availability check, the redraw, the countdown and the claim all take their view from here,
// so they judge by the same rules.
dailyreward::OnlineView currentOnlineView() {
    const int today = engine::world().wallClock().now().dateInt();
    return dailyreward::onlineView(today, storedInt(PrefKeys::OR_CLAIM_DATE), storedInt(PrefKeys::OR_CLAIMED_INDEX),
                                   PopupDailyReward::onlineSecondsNow());
}
}  // namespace

// Works from stored values and clocks alone and touches no nodes of the popup.
bool PopupDailyReward::isDailyRewardAvailable() {
    return dailyreward::isAvailable(TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyReward).rewardCount,
                                    storedInt(PrefKeys::SIGNED_DAY), currentOnlineView());
}

void PopupDailyReward::onActivated() {
    Popup::onActivated();
    // This has to come before watchTheDay, because it sets the shownDate_ that the watch compares
    // against.
    updateUI();
    watchTheDay();
}

void PopupDailyReward::onDeactivated() {
    // Both routines stop with the popup's visibility; onActivated starts the watch again, and a
    // countdown if one is needed.
    stopCountdown();
    dayWatch_.kill();
    dayWatch_ = {};
    Popup::onDeactivated();
}

void PopupDailyReward::updateUI() {
    // Remembers the date this drawing belongs to, so the watch can tell when it is out of date.
    shownDate_ = world().wallClock().now().dateInt();
    updateGroupDailyReward();
    updateGroupOnlineReward();
}

void PopupDailyReward::watchTheDay() {
    // A popup left open over midnight offers the new day's sign-in and steps, as a reopened one
    // would; the "signed" button would otherwise send the player back to come tomorrow.
    dayWatch_.kill();
    double sinceCheck = 0;
    Ref<PopupDailyReward> self = ref<PopupDailyReward>();
    // Once a second the routine compares today's date with the one drawn. It goes on after a
    // change, so a second midnight is noticed as well.
    dayWatch_ = world()
                    .tweens()
                    .routine([self, sinceCheck](float dt) mutable {
                        PopupDailyReward* p = self.get();
                        if (!p) return false;
                        sinceCheck += dt;
                        if (sinceCheck < 1.0) return true;
                        // The surplus is dropped here, as a check that comes a few milliseconds
                        // late does no harm; the countdown keeps its surplus.
                        sinceCheck = 0;
                        // A popup that is already closing is left alone, as is one whose date
                        // still matches.
                        if (p->isClosing() || world().wallClock().now().dateInt() == p->shownDate_) return true;
                        // The refresh replaces the countdown routine; it runs outside this one.
                        world().tweens().delayedCall(0, [self] {
                            if (PopupDailyReward* q = self.get(); q && !q->isClosing()) q->updateUI();
                        }).setOwner(p).setUnscaled(true);
                        // Taking over the new date at once keeps the next check from ordering the
                        // same refresh again.
                        p->shownDate_ = world().wallClock().now().dateInt();
                        return true;
                    })
                    .setUnscaled(true)
                    .setOwner(this);
}

void PopupDailyReward::updateGroupDailyReward() {
    const auto v = dailyreward::signInView(TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyReward).rewardCount,
                                           storedInt(PrefKeys::SIGNED_DAY));
    // The loop stops at the shorter of the two lists, so a view with fewer or more entries than
    // rows cannot be read out of range.
    for (size_t i = 0; i < listItemDailyReward.size() && i < v.rows.size(); ++i)
        if (ILvDailyReward* row = listItemDailyReward[i].get()) row->setStatus(v.rows[i]);
    if (ItemNode* n = nodeSignPP.get()) n->setPositive(v.canSign);
}

// Draws one of three states: everything claimed, a step ready to claim, or a countdown to the next
// one.
void PopupDailyReward::updateGroupOnlineReward() {
    // The old countdown goes first, so a ready or finished state is left without one and a waiting
    // state gets exactly one.
    stopCountdown();
    const auto v = currentOnlineView();
    for (size_t g = 0; g < listItemOnlineReward.size() && g < v.claimed.size(); ++g)
        if (ILvOnlineReward* step = listItemOnlineReward[g].get()) step->setClaimed(v.claimed[g]);
    if (Image* bar = barFillOR.get()) bar->fillAmount = v.bar;
    if (Node* b = buttonClaimedOR.get()) b->setActive(v.allClaimed);
    ItemNode* claim = nodeClaimAM.get();
    if (!claim) return;
    if (v.allClaimed) {
        // Hides the claim button and the countdown together, leaving the place to the claimed
        // button shown above.
        claim->setInactive();
        return;
    }
    claim->setPositive(v.canClaim);
    // Only a pending step needs the ticking; a ready one waits for the tap.
    if (!v.canClaim) startCountdown(v.timeLeft);
}

// Shows the given time at once and then updates it each second. The caller must have stopped an
// earlier countdown, as updateGroupOnlineReward does.
void PopupDailyReward::startCountdown(int64_t timeLeft) {
    if (Text* t = textTimeLeftToNextOR.get()) t->setText(dailyreward::formatMinutesSeconds(timeLeft));
    // Every second the time left is read again from the stored play and the clocks, so a day
    // that ends while the popup is open starts the steps over.
    double sinceTick = 0;
    Ref<PopupDailyReward> self = ref<PopupDailyReward>();
    countdown_ = world()
                     .tweens()
                     .routine([self, sinceTick](float dt) mutable {
                         PopupDailyReward* p = self.get();
                         if (!p) return false;
                         sinceTick += dt;
                         if (sinceTick < 1.0) return true;
                         // Keeps the part beyond the full second: after 1.25 seconds, 0.25 remains
                         // and the next tick is due 0.75 seconds later.
                         sinceTick -= 1.0;
                         const auto v = currentOnlineView();
                         // The wait is over, either because a step can be claimed or because none
                         // is left, so the group has to be drawn in another state.
                         if (v.allClaimed || v.canClaim) {
                             // The refresh replaces this routine: it must not run on.
                             world().tweens().delayedCall(0, [self] {
                                 if (PopupDailyReward* q = self.get()) q->updateGroupOnlineReward();
                             }).setOwner(p).setUnscaled(true);
                             return false;
                         }
                         if (Text* t = p->textTimeLeftToNextOR.get()) t->setText(dailyreward::formatMinutesSeconds(v.timeLeft));
                         return true;
                     })
                     .setUnscaled(true)
                     .setOwner(this);
}

// Also called when no countdown is running, as on the first drawing. Emptying the handle drops the
// link to the ended routine.
void PopupDailyReward::stopCountdown() {
    countdown_.kill();
    countdown_ = {};
}

void PopupDailyReward::onClickButtonSignDailyReward() {
    if (isClosing()) return;
    // The number of days signed so far is also the index of the row to sign now: with n = 2 the
    // row is "Day 3", and 3 gets stored.
    const int n = storedInt(PrefKeys::SIGNED_DAY);
    const auto snap = TimedRewardHelper::getRewardSnapshot(TimedRewardId::DailyReward);
    // The button may show an older state, so the right to sign is worked out again; if it is gone,
    // only the sign-in group is redrawn.
    if (!dailyreward::signInView(snap.rewardCount, n).canSign) {
        updateGroupDailyReward();
        return;
    }
    // The reward timer and the stored day together decide whether signing is possible, so both are
    // handled before the payout starts.
    TimedRewardHelper::countToNextReward(TimedRewardId::DailyReward);
    if (auto* s = store()) {
        s->setInt(PrefKeys::SIGNED_DAY, n + 1);
        s->save();
    }
    // The bounds test covers a stored count that has reached the end of the row list.
    if (n < static_cast<int>(listItemDailyReward.size()))
        if (ILvDailyReward* row = listItemDailyReward[static_cast<size_t>(n)].get()) row->setStatus(DayStatus::Cleared);
    // The row and the button are changed directly, so the popup already looks signed while it
    // closes.
    if (ItemNode* node = nodeSignPP.get()) node->setPositive(false);
    meta::collectCash(Vantor::Currency::PayPal, EVENT_SIGN, nullptr);
    Close();
    EventManager::TriggerEvent(DailyRewardOnClaimEvent{});
}

void PopupDailyReward::onClickButtonSigned() {
    // The toast is chosen by the number of days signed, which is read at the moment of the tap.
    if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showToast(dailyreward::signedToast(storedInt(PrefKeys::SIGNED_DAY)), TOAST_SECONDS);
}

void PopupDailyReward::onClickButtonClaimOnlineReward() {
    if (isClosing()) return;
    // The day may have changed since the button was drawn, so the view is computed afresh and a
    // stale button leads to a redraw.
    if (!currentOnlineView().canClaim) {
        updateGroupOnlineReward();
        return;
    }
    const int today = world().wallClock().now().dateInt();
    // claimOnline gets the stored date along with the index, because the index of claimed steps is
    // judged together with the day it was written on.
    const auto c = dailyreward::claimOnline(today, storedInt(PrefKeys::OR_CLAIM_DATE), storedInt(PrefKeys::OR_CLAIMED_INDEX));
    if (c.pays) {
        if (auto* s = store()) {
            // Date and index are written as a pair and saved before the payout starts, so the
            // claim is recorded by the time the cash flow begins.
            s->setInt(PrefKeys::OR_CLAIM_DATE, c.claimDate);
            s->setInt(PrefKeys::OR_CLAIMED_INDEX, c.claimedIndex);
            s->save();
        }
        meta::collectCash(Vantor::Currency::Amazon, EVENT_ONLINE, nullptr);
    }
    // Redraws from the values just saved, so the claimed step has its tick and the next state is
    // in place while the popup closes.
    updateGroupOnlineReward();
    Close();
    EventManager::TriggerEvent(DailyRewardOnClaimEvent{});
}
