/*
 * Shows the gift cycle on the board: two box nodes play the states, and the meta drives them from
 * the run clock. Each frame advance() fills fired_ with events, apply() turns them into box
 * animations, and the current box's countdown is written. A tap starts the collect flow, whose
 * completion feeds paid() and goes through the same apply(). A set-up, from init() or a gate
 * change, starts the cycle again from the PayPal box.
 */
#include "meta/IntervalGiftMeta.h"

#include "app/RdmHelper.h"
#include "meta/DailyRewardRules.h"
#include "meta/MetaArt.h"
#include "meta/MetaLinks.h"
#include "meta/MissionHelper.h"
#include "platform/engine/World.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

IntervalGiftMeta* IntervalGiftMeta::instance = nullptr;

namespace {
constexpr float BOX = 130;
// Must stay below gift::SWITCH_SECONDS: a box shrinks in 0.35 s and is hidden before the other
// appears at 0.5 s.
constexpr float PRESENT_TIME = 0.35f;

Vantor::Currency currencyOf(gift::Box b) { return b == gift::Box::PayPal ? Vantor::Currency::PayPal : Vantor::Currency::Amazon; }
// Real time, in line with the unscaled tweens, so changing the game's time scale does not stretch
// the countdown.
double runClock() { return world().time().realtimeSinceStartup; }
}  // namespace

// --- one box ---------------------------------------------------------------------------------

UIDirectorIntervalGift::UIDirectorIntervalGift(gift::Box b)
    : Node(b == gift::Box::PayPal ? "UIDirectorIntervalGiftPP" : "UIDirectorIntervalGiftAM"), box(b) {
    setSize({BOX, BOX + 50});
    auto* g = addCircle(*this, "Glow", Color(1.f, 0.9f, 0.4f, 0.4f), BOX * 1.25f, {0, -6});
    g->setActive(false);
    glow = g->ref();
    Node* art = meta::art::addGiftBox(*this, "Box", currencyOf(b), BOX, {0, -10});
    boxArt = art->ref();
    // The lid is found by the child name addGiftBox() gives it. If that name changes, the Ref
    // stays empty and the box opens without moving a lid.
    lid = art->find("Lid") ? art->find("Lid")->ref() : Ref<Node>();
    auto* mark = add<ItemNode>("NodeIconRdm_NonRdm");
    mark->setPosition({BOX * 0.36f, -BOX * 0.36f});
    mark->positive = meta::art::addCashIcon(*mark, "IconCash", currencyOf(b), 54)->ref();
    nodeIconRdm_NonRdm = mark->ref<ItemNode>();
    addImage(*this, "TimeBack", palette::PANEL_INNER, {BOX, 44}, {0, BOX * 0.5f + 12}, 22);
    textTime = addText(*this, "TextTime", "00:00", 34, {BOX, 44}, {0, BOX * 0.5f + 12}, palette::GOLD, true)->ref<Text>();
}

void UIDirectorIntervalGift::trigger(std::string_view name) {
    lastTrigger = std::string(name);
    auto& tw = world().tweens();
    // Ends what the previous state left running, including the endless glow pulse and a shrink
    // whose completion would hide the box.
    tw.killTarget(this);
    Node* l = lid.get();
    if (l) tw.killTarget(l);
    if (name == TRIGGER_APPEAR) {
        setActive(true);
        // Starts from nothing, as the last Disappear left the box shrunk and a set-up may have
        // stopped it at any scale.
        setScale(0.f);
        tw.scaleTo(*this, 1.f, PRESENT_TIME).setEase(Ease::OutBack).setUnscaled(true).setTarget(this);
        if (l) {
            // Puts back the lid that Open lifted. This is the rest position from addGiftBox(), -26
            // for a box of 130; the two must agree or the lid jumps when the box first reappears.
            l->setPosition({0, -BOX * 0.2f});
            l->setRotation(0);
        }
        if (Node* g = glow.get()) g->setActive(false);
    } else if (name == TRIGGER_OPEN) {
        if (l) {
            // Lifts the lid 34 units from its rest, from y -26 to -60, while it tilts.
            tw.moveYTo(*l, -BOX * 0.2f - 34, PRESENT_TIME).setEase(Ease::OutBack).setUnscaled(true);
            tw.rotateTo(*l, -18, PRESENT_TIME).setUnscaled(true);
        }
        if (Node* g = glow.get()) {
            g->setActive(true);
            // The pulse never ends by itself. It is targeted at the box, not at the glow, so that
            // killTarget(this) on the next trigger stops it.
            tw.punchScale(*g, {0.15f, 0.15f}, 0.8f, 2).setLoops(-1).setUnscaled(true).setTarget(this);
        }
    } else if (name == TRIGGER_DISAPPEAR) {
        Ref<UIDirectorIntervalGift> self = ref<UIDirectorIntervalGift>();
        // The box is hidden only once it has shrunk, so the animation stays visible to its end.
        tw.scaleTo(*this, 0.f, PRESENT_TIME).setEase(Ease::InBack).setUnscaled(true).setTarget(this).onComplete([self] {
            if (UIDirectorIntervalGift* s = self.get()) s->setActive(false);
        });
    }
}

void UIDirectorIntervalGift::showSeconds(int64_t seconds) {
    // Called every frame while a countdown runs, so an unchanged second returns before any text is
    // formatted. The start value -1 lets the first real value through, even 0.
    if (seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    ++rewrites;
    if (Text* t = textTime.get()) t->setText(dailyreward::formatMinutesSeconds(seconds));
}

// --- the meta --------------------------------------------------------------------------------

IntervalGiftMeta::IntervalGiftMeta() : GameMeta("MetaIntervalGift") {
    setSize({BOX + 20, BOX + 70});
    auto* container = add<Node>("GiftContainer");
    container->setSize(size());
    giftContainer = container->ref();
    Ref<IntervalGiftMeta> self = ref<IntervalGiftMeta>();
    // One button covers both boxes, which are its children at the same place; the cycle decides
    // which of them a tap is for.
    auto* button = addPlainButton(*container, "ButtonGift", size(), {}, [self] {
        if (IntervalGiftMeta* m = self.get()) m->onClickButtonGift();
    });
    giftPP = button->add<UIDirectorIntervalGift>(gift::Box::PayPal)->ref<UIDirectorIntervalGift>();
    giftAM = button->add<UIDirectorIntervalGift>(gift::Box::Amazon)->ref<UIDirectorIntervalGift>();
    if (UIDirectorIntervalGift* g = giftPP.get()) g->setActive(false);
    if (UIDirectorIntervalGift* g = giftAM.get()) g->setActive(false);
    // Nothing shows until setupGifts() has read the gate.
    container->setActive(false);
}

IntervalGiftMeta::~IntervalGiftMeta() {
    // Cleared only while it still points here, so a newer meta that has taken the place is left
    // alone.
    if (instance == this) instance = nullptr;
}

UIDirectorIntervalGift* IntervalGiftMeta::currentGift() const {
    // In Paying and Switching this still returns a box: the one tapped or the one going away.
    if (cycle.phase == gift::Phase::Off) return nullptr;
    return cycle.current == gift::Box::PayPal ? giftPP.get() : giftAM.get();
}

void IntervalGiftMeta::onActivated() {
    instance = this;
    // Paired with the stop in onDeactivated(), so gate changes are followed only while the meta is
    // active.
    EventRegister::StartEventListener<RdmStatusChangedEvent>(this);
}

void IntervalGiftMeta::onDeactivated() {
    EventRegister::StopEventListener<RdmStatusChangedEvent>(this);
    if (instance == this) instance = nullptr;
}

void IntervalGiftMeta::onDestroyed() {
    if (instance == this) instance = nullptr;
}

void IntervalGiftMeta::init() { setupGifts(); }

void IntervalGiftMeta::OnEvent(RdmStatusChangedEvent) { setupGifts(); }

void IntervalGiftMeta::setupGifts() {
    const bool gate = RdmHelper::isRdmEnabled;
    if (Node* c = giftContainer.get()) c->setActive(gate);
    // A gate change can come in any phase, even halfway through a shrink, so both boxes are
    // stopped and hidden before the new cycle shows its first.
    for (UIDirectorIntervalGift* g : {giftPP.get(), giftAM.get()})
        if (g) {
            world().tweens().killTarget(g);
            g->setActive(false);
        }
    fired_.clear();
    gift::setup(cycle, gate, runClock(), &fired_);
    // With the gate off setup() adds no event, so both boxes stay hidden.
    apply(fired_);
}

void IntervalGiftMeta::apply(const std::vector<gift::Event>& fired) {
    // Order matters: after a long frame the list may hold Open, Disappear and Appear, and each
    // trigger replaces the animation of the one before on the same box.
    for (const gift::Event& e : fired) {
        UIDirectorIntervalGift* g = e.box == gift::Box::PayPal ? giftPP.get() : giftAM.get();
        if (!g) continue;
        switch (e.trigger) {
            case gift::Trigger::Appear:
                g->trigger(UIDirectorIntervalGift::TRIGGER_APPEAR);
                if (ItemNode* n = g->nodeIconRdm_NonRdm.get()) n->setPositive(RdmHelper::isRdmEnabled);
                // Written here as well as in onUpdate(), since a set-up runs outside the frame
                // update and the box would otherwise show its old time until the next frame.
                g->showSeconds(static_cast<int64_t>(gift::CLOSED_SECONDS));
                break;
            case gift::Trigger::Open:
                g->trigger(UIDirectorIntervalGift::TRIGGER_OPEN);
                break;
            case gift::Trigger::Disappear:
                g->trigger(UIDirectorIntervalGift::TRIGGER_DISAPPEAR);
                break;
        }
    }
}

void IntervalGiftMeta::onUpdate(float) {
    if (cycle.phase == gift::Phase::Off) return;
    fired_.clear();
    const double now = runClock();
    // Moves the cycle first, so currentGift() below is the box that is up after this frame's
    // changes. In Paying nothing moves and the text keeps its last value.
    gift::advance(cycle, now, &fired_);
    apply(fired_);
    UIDirectorIntervalGift* g = currentGift();
    if (!g) return;
    // The frame a countdown ends shows its last value; the next one shows from the next frame.
    if (!fired_.empty() && fired_.back().trigger != gift::Trigger::Appear) g->showSeconds(0);
    else if (cycle.phase == gift::Phase::Closed || cycle.phase == gift::Phase::Open) g->showSeconds(gift::countdownShown(cycle, now));
}

void IntervalGiftMeta::onClickButtonGift() {
    // Moves the cycle to Paying before the flow starts, so paid() is accepted even if the flow
    // completes at once.
    const gift::Tap t = gift::tap(cycle, RdmHelper::isRdmEnabled, runClock());
    if (!t.pays) return;
    Ref<IntervalGiftMeta> self = ref<IntervalGiftMeta>();
    const int serial = t.serial;
    meta::collectCash(t.currency, std::string(t.eventName), [self, serial] {
        IntervalGiftMeta* m = self.get();
        if (!m) return;
        m->fired_.clear();
        // If the gate changed while the flow was open, setup() has raised the serial and this late
        // completion does nothing.
        gift::paid(m->cycle, serial, runClock(), &m->fired_);
        m->apply(m->fired_);
    });
    // Counted when the flow is started, without waiting for its completion.
    MissionHelper::increaseTaskProgress(Vantor::MissionType::OpenChest, 1);
}
