/*
 * Checks the event bus through small listeners that record what reaches them: registration,
 * delivery order, copying of events, and changes to the listener list while an event is being
 * delivered. Listeners are added through EventManager or the EventRegister helpers, and events are
 * raised by a static trigger or by TriggerEvent, after which the recorded values are compared. The
 * bus is shared by the whole process, so a test has to leave it without its own listeners.
 */
#include "app/EventManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Events.h"

namespace {

// One log for the recorders of a test, so its entries show the order between listeners as well as
// within one. An entry reads name, colon, enum member, such as "a:Hammer".
std::vector<std::string> g_log;

// Records each booster event; an optional hook runs inside OnEvent.
class BoosterRecorder : public EventListener<BoosterChangedEvent> {
public:
    // Inside the initializer the parameter hides the member, so this moves the argument into the
    // field.
    explicit BoosterRecorder(std::string name) : name(std::move(name)) {}
    void OnEvent(BoosterChangedEvent e) override {
        g_log.push_back(name + ":" + std::string(enumName(e.boosterType)));
        // Runs after the entry is written, so an event raised by the hook is logged after the one
        // that caused it.
        if (hook) hook();
    }
    std::string name;
    std::function<void()> hook;
};

// A booster button: refreshes only for its own booster type.
class BoosterButton : public EventListener<BoosterChangedEvent> {
public:
    // Registering here and stopping in the destructor ties the subscription to the object's scope,
    // so tests with buttons need no cleanup of their own.
    explicit BoosterButton(BoosterType t) : type(t) { EventRegister::StartEventListener<BoosterChangedEvent>(this); }
    ~BoosterButton() override { EventRegister::StopEventListener<BoosterChangedEvent>(this); }
    void OnEvent(BoosterChangedEvent e) override {
        ++received;
        // The bus selects listeners by event type and not by the payload, so the filter on booster
        // type has to be here. The two counters show the difference between hearing an event and
        // acting on it.
        if (e.boosterType == type) ++refreshed;
    }
    BoosterType type;
    int received = 0, refreshed = 0;
};

// Listens to two event types.
class TwoTypes : public EventListener<NumberReachedEvent>, public EventListener<AdActionEvent> {
public:
    // Overload resolution on the event type picks the handler, and each event type needs its own
    // registration.
    void OnEvent(NumberReachedEvent e) override { numbers.push_back(e.number); }
    void OnEvent(AdActionEvent e) override { actions.push_back(e.adAction); }
    std::vector<int> numbers;
    std::vector<AdActionEvent::AdAction> actions;
};

class EventBus : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    // Runs after the locals of the test body are gone, so listeners that leave the bus on
    // destruction also satisfy it. Only BoosterChangedEvent is checked; tests using other event
    // types must remove those listeners themselves.
    void TearDown() override { EXPECT_FALSE(EventManager::HasListeners(EventManager::typeOf<BoosterChangedEvent>())); }
};

TEST_F(EventBus, RegisteringTwiceActsOnce) {
    BoosterRecorder a("a");
    EventManager::AddListener<BoosterChangedEvent>(&a);
    // A second add of the same listener has no effect: one trigger gives one entry, and the single
    // removal below is enough to stop delivery.
    EventManager::AddListener<BoosterChangedEvent>(&a);
    BoosterChangedEvent::trigger(BoosterType::Hammer);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:Hammer"}));

    EventManager::RemoveListener<BoosterChangedEvent>(&a);
    BoosterChangedEvent::trigger(BoosterType::Hammer);
    EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(EventBus, RemovingTheLastListenerRemovesTheType) {
    BoosterRecorder a("a");
    // The id can be asked for before the type has a listener. It is used below for the overload
    // that takes an id instead of a template argument.
    const EventTypeId type = EventManager::typeOf<BoosterChangedEvent>();
    EventManager::AddListener<BoosterChangedEvent>(&a);
    EXPECT_TRUE(EventManager::SubscriptionExists<BoosterChangedEvent>(&a));
    EXPECT_TRUE(EventManager::HasListeners(type));

    EventManager::RemoveListener<BoosterChangedEvent>(&a);
    EXPECT_FALSE(EventManager::SubscriptionExists<BoosterChangedEvent>(&a));
    EXPECT_FALSE(EventManager::SubscriptionExists(type, &a));
    EXPECT_FALSE(EventManager::HasListeners(type));
    // Raising an event that has no listeners does nothing.
    BoosterChangedEvent::trigger(BoosterType::NumberUp);
    EXPECT_TRUE(g_log.empty());

    // Removing again, or removing a stranger, is ignored.
    EventManager::RemoveListener<BoosterChangedEvent>(&a);
    EventManager::RemoveListener<BoosterChangedEvent>(nullptr);
}

TEST_F(EventBus, EveryListenerHearsEveryEventOfItsType) {
    // Both buttons hear all three events, but NumberUp was raised twice and Hammer once, which
    // gives refresh counts of 2 and 1.
    BoosterButton numberUp(BoosterType::NumberUp), hammer(BoosterType::Hammer);
    BoosterChangedEvent::trigger(BoosterType::NumberUp);
    BoosterChangedEvent::trigger(BoosterType::NumberUp);
    BoosterChangedEvent::trigger(BoosterType::Hammer);
    EXPECT_EQ(numberUp.received, 3);
    EXPECT_EQ(hammer.received, 3);
    EXPECT_EQ(numberUp.refreshed, 2);
    EXPECT_EQ(hammer.refreshed, 1);
}

TEST_F(EventBus, TwoTypesArriveThroughTheirOwnHandler) {
    TwoTypes t;
    EventRegister::StartEventListener<NumberReachedEvent>(&t);
    EventRegister::StartEventListener<AdActionEvent>(&t);
    // The two types are interleaved so that a delivery to the wrong handler would show up in one
    // of the vectors.
    NumberReachedEvent::trigger(9);
    AdActionEvent::trigger(AdActionEvent::AdAction::Hide);
    NumberReachedEvent::trigger(10);
    EXPECT_EQ(t.numbers, (std::vector<int>{9, 10}));
    EXPECT_EQ(t.actions, (std::vector<AdActionEvent::AdAction>{AdActionEvent::AdAction::Hide}));

    // Stopping one type leaves the other registered.
    EventRegister::StopEventListener<AdActionEvent>(&t);
    EXPECT_TRUE(EventManager::SubscriptionExists<NumberReachedEvent>(&t));
    EXPECT_FALSE(EventManager::SubscriptionExists<AdActionEvent>(&t));
    EventRegister::StopEventListener<NumberReachedEvent>(&t);
}

TEST_F(EventBus, DeliversInRegistrationOrder) {
    BoosterRecorder a("a"), b("b"), c("c");
    // Added as b, a, c so that sorting by name would not produce the expected order.
    EventManager::AddListener<BoosterChangedEvent>(&b);
    EventManager::AddListener<BoosterChangedEvent>(&a);
    EventManager::AddListener<BoosterChangedEvent>(&c);
    BoosterChangedEvent::trigger(BoosterType::Rearrange);
    EXPECT_EQ(g_log, (std::vector<std::string>{"b:Rearrange", "a:Rearrange", "c:Rearrange"}));
    for (auto* l : {&a, &b, &c}) EventManager::RemoveListener<BoosterChangedEvent>(l);
}

TEST_F(EventBus, TriggerWritesTheSharedInstanceAndCopiesIt) {
    // Two listeners of one type are needed: the first overwrites its argument with -1, and the
    // second must still see 12.
    struct Mutator : EventListener<NumberReachedEvent> {
        void OnEvent(NumberReachedEvent e) override {
            seen.push_back(e.number);
            e.number = -1;  // its own copy
        }
        std::vector<int> seen;
    } first, second;
    EventManager::AddListener<NumberReachedEvent>(&first);
    EventManager::AddListener<NumberReachedEvent>(&second);
    NumberReachedEvent::trigger(12);
    // The static instance keeps the triggered value after delivery, untouched by the -1 written in
    // the handlers.
    EXPECT_EQ(NumberReachedEvent::e.number, 12);
    EXPECT_EQ(second.seen, (std::vector<int>{12}));
    EventManager::RemoveListener<NumberReachedEvent>(&first);
    EventManager::RemoveListener<NumberReachedEvent>(&second);

    // No listener of this type is registered here, yet the trigger still updates the static
    // instance.
    BoosterChangedEvent::trigger(BoosterType::Rearrange);
    EXPECT_EQ(BoosterChangedEvent::e.boosterType, BoosterType::Rearrange);
    AdActionEvent::trigger(AdActionEvent::AdAction::Show);
    EXPECT_EQ(AdActionEvent::e.adAction, AdActionEvent::AdAction::Show);
}

TEST_F(EventBus, FreshlyBuiltEventsCarryTheirValue) {
    struct Rows : EventListener<RedeemEmailSuccessEvent> {
        void OnEvent(RedeemEmailSuccessEvent e) override { item = e.rdmItem; }
        RdmItem* item = nullptr;
    } rows;
    EventManager::AddListener<RedeemEmailSuccessEvent>(&rows);
    auto* fakeItem = reinterpret_cast<RdmItem*>(&rows);  // identity only, never dereferenced
    // Passes a temporary event straight to the bus instead of going through a static trigger. The
    // item starts as null, so a match proves that the event arrived.
    EventManager::TriggerEvent(RedeemEmailSuccessEvent(fakeItem));
    EXPECT_EQ(rows.item, fakeItem);
    EventManager::RemoveListener<RedeemEmailSuccessEvent>(&rows);
}

TEST_F(EventBus, ADestroyedListenerIsNoLongerReached) {
    auto a = std::make_unique<BoosterRecorder>("a");
    EventManager::AddListener<BoosterChangedEvent>(a.get());
    // BoosterRecorder has no destructor that unregisters, so the withdrawal must come with its
    // EventListener base. TearDown also fails if the entry stays behind.
    a.reset();  // never unregistered by hand
    BoosterChangedEvent::trigger(BoosterType::Hammer);
    EXPECT_TRUE(g_log.empty());
}

// Dispatch works on the list as it was when the event was raised.
TEST_F(EventBus, ListenerRemovedDuringDispatchIsSkipped) {
    BoosterRecorder a("a");
    auto b = std::make_unique<BoosterRecorder>("b");
    // The hook works only because a is registered first and so runs before b's turn. Removal comes
    // before reset, since b.get() is null afterwards.
    a.hook = [&] {
        EventManager::RemoveListener<BoosterChangedEvent>(b.get());
        b.reset();  // and destroyed: the bus must not reach it
    };
    EventManager::AddListener<BoosterChangedEvent>(&a);
    EventManager::AddListener<BoosterChangedEvent>(b.get());
    BoosterChangedEvent::trigger(BoosterType::Hammer);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:Hammer"}));
    EventManager::RemoveListener<BoosterChangedEvent>(&a);
}

TEST_F(EventBus, ListenerAddedDuringDispatchWaitsForTheNextEvent) {
    BoosterRecorder a("a"), c("c");
    // The list grows while it is being walked. The first event must reach a alone, and c joins
    // from the second event on.
    a.hook = [&] { EventManager::AddListener<BoosterChangedEvent>(&c); };
    EventManager::AddListener<BoosterChangedEvent>(&a);
    BoosterChangedEvent::trigger(BoosterType::NumberUp);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:NumberUp"}));

    a.hook = nullptr;
    BoosterChangedEvent::trigger(BoosterType::Hammer);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:NumberUp", "a:Hammer", "c:Hammer"}));
    EventManager::RemoveListener<BoosterChangedEvent>(&a);
    EventManager::RemoveListener<BoosterChangedEvent>(&c);
}

TEST_F(EventBus, ListenerRemovedAndAddedAgainDuringDispatchCountsAsNew) {
    BoosterRecorder a("a"), b("b");
    // When the event is raised b is on the list, and when its turn comes b is on the list again,
    // at the same address. It must still be skipped, so comparing addresses alone is not enough to
    // decide whether a listener is still current.
    a.hook = [&] {
        EventManager::RemoveListener<BoosterChangedEvent>(&b);
        EventManager::AddListener<BoosterChangedEvent>(&b);
    };
    EventManager::AddListener<BoosterChangedEvent>(&a);
    EventManager::AddListener<BoosterChangedEvent>(&b);
    BoosterChangedEvent::trigger(BoosterType::NumberUp);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:NumberUp"}));
    EventManager::RemoveListener<BoosterChangedEvent>(&a);
    EventManager::RemoveListener<BoosterChangedEvent>(&b);
}

TEST_F(EventBus, ListenerMayStopItselfAndRaiseEventsFromOnEvent) {
    BoosterRecorder a("a"), b("b");
    int nested = 0;
    a.hook = [&] {
        EventManager::RemoveListener<BoosterChangedEvent>(&a);
        // The counter caps the nesting at one level, so a listener that wrongly stayed registered
        // would fail the comparison rather than recurse without end.
        if (nested++ == 0) BoosterChangedEvent::trigger(BoosterType::Rearrange);  // same type, nested
    };
    EventManager::AddListener<BoosterChangedEvent>(&a);
    EventManager::AddListener<BoosterChangedEvent>(&b);
    // The nested trigger overwrites the shared static instance with Rearrange while this delivery
    // is under way. Since b must still receive NumberUp afterwards, the outer delivery has to
    // carry its own copy of the event.
    BoosterChangedEvent::trigger(BoosterType::NumberUp);
    // The nested event reaches only b; the outer one then continues with b.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:NumberUp", "b:Rearrange", "b:NumberUp"}));
    EventManager::RemoveListener<BoosterChangedEvent>(&b);
}

}  // namespace
