/*
 * Checks a node that shows one of two child objects, and the listener that switches it according
 * to the global RdmHelper flag. Each test builds a small tree in its own World, changes the flag
 * or raises RdmStatusChangedEvent, then reads which child is active. The listener is subscribed
 * only while its holder is active, so the tests also check that it leaves the event bus when
 * deactivated or destroyed.
 */
#include <gtest/gtest.h>

#include "app/EventManager.h"
#include "app/ItemNode.h"
#include "app/RdmHelper.h"
#include "app/RdmStatusListener.h"
#include "platform/engine/World.h"

namespace {

class Screen : public ::testing::Test {
protected:
    // The flag is static and outlives the test, so it is reset on both sides.
    void SetUp() override { RdmHelper::isRdmEnabled = false; }
    void TearDown() override { RdmHelper::isRdmEnabled = false; }

    // An ItemNode with both objects, under parent.
    ItemNode* makeItem(engine::Node& parent) {
        auto* item = parent.add<ItemNode>();
        item->positive = item->add<engine::Node>("on")->ref();
        item->negative = item->add<engine::Node>("off")->ref();
        return item;
    }
    static bool on(ItemNode* i) { return i->positive->activeSelf(); }
    static bool off(ItemNode* i) { return i->negative->activeSelf(); }

    engine::World world;
};

TEST_F(Screen, ItemNodeShowsOneSideOrNone) {
    ItemNode* item = makeItem(world.root());
    item->setPositive(true);
    EXPECT_TRUE(on(item));
    EXPECT_FALSE(off(item));
    item->setPositive(false);
    EXPECT_FALSE(on(item));
    EXPECT_TRUE(off(item));
    item->setInactive();
    EXPECT_FALSE(on(item));
    EXPECT_FALSE(off(item));
}

TEST_F(Screen, ItemNodeToleratesMissingObjects) {
    auto* item = world.root().add<ItemNode>();
    // Neither object has been assigned yet. This test has no expectations: it passes if the calls
    // return normally.
    item->setPositive(true);
    item->setInactive();
    item->positive = item->add<engine::Node>("on")->ref();
    item->positive->destroy();  // the reference now reads as absent
    // Called once between destroy() and the next frame and once after that frame, covering both
    // stages of the removal.
    item->setPositive(true);
    world.frame(1.f / 60);
    item->setPositive(false);
}

TEST_F(Screen, RdmStatusListenerFollowsTheGateWhileActive) {
    auto* holder = world.root().add<engine::Node>("holder");
    // Inactive during setup, so that the listener is activated only after its target and options
    // have been assigned.
    holder->setActive(false);
    ItemNode* item = makeItem(*holder);
    auto* listener = holder->add<RdmStatusListener>();
    listener->nodeRdm_NonRdm = item->ref<ItemNode>();

    RdmHelper::isRdmEnabled = true;
    holder->setActive(true);  // checkOnAwake: updated on activation
    EXPECT_TRUE(EventManager::SubscriptionExists<RdmStatusChangedEvent>(listener));
    EXPECT_TRUE(on(item));
    EXPECT_FALSE(off(item));

    RdmHelper::isRdmEnabled = false;
    // The event carries no state here; the listener reads the flag again when it arrives.
    EventManager::TriggerEvent(RdmStatusChangedEvent{});
    EXPECT_FALSE(on(item));
    EXPECT_TRUE(off(item));

    holder->setActive(false);
    EXPECT_FALSE(EventManager::SubscriptionExists<RdmStatusChangedEvent>(listener));
    // The flag is set to true so that a listener still subscribed would turn the positive side on.
    RdmHelper::isRdmEnabled = true;
    EventManager::TriggerEvent(RdmStatusChangedEvent{});
    EXPECT_FALSE(on(item));  // inactive listeners do not react

    holder->destroy();
    world.frame(1.f / 60);
    EXPECT_FALSE(EventManager::HasListeners(EventManager::typeOf<RdmStatusChangedEvent>()));
}

TEST_F(Screen, RdmStatusListenerWithoutCheckOnAwakeWaitsForTheEvent) {
    auto* holder = world.root().add<engine::Node>("holder");
    holder->setActive(false);
    ItemNode* item = makeItem(*holder);
    // Starting on the negative side means a later switch to positive must come from the listener.
    item->setPositive(false);
    auto* listener = holder->add<RdmStatusListener>();
    listener->nodeRdm_NonRdm = item->ref<ItemNode>();
    listener->checkOnAwake = false;

    RdmHelper::isRdmEnabled = true;
    holder->setActive(true);
    EXPECT_FALSE(on(item));
    EventManager::TriggerEvent(RdmStatusChangedEvent{});
    EXPECT_TRUE(on(item));

    // Destroyed while active: it leaves nothing behind on the bus.
    listener->destroy();
    world.frame(1.f / 60);
    EXPECT_FALSE(EventManager::HasListeners(EventManager::typeOf<RdmStatusChangedEvent>()));
}

}  // namespace
