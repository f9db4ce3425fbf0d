/*
 * Pins down the behaviour of the engine's node tree: when lifecycle hooks fire, when destruction
 * and scene loads take effect, how updates walk the tree, and how pointer input finds its node.
 * Most tests build a small tree in a fresh World, step it by hand with frame(), and compare a log
 * of hook calls with the expected order. The log is reached through a global pointer that the
 * fixture sets and clears around each test. Hit testing extends that fixture with two overlapping
 * targets, while the random generator and the wall clock are tested without a World.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/World.h"

using namespace engine;

namespace {

// Points at the running fixture's log. It is null again before the World is destroyed, so hooks
// fired during that teardown record nothing.
std::vector<std::string>* g_log = nullptr;

// Records every hook it receives as "name:hook".
class Probe : public Node {
public:
    explicit Probe(std::string n) : Node(std::move(n)) {}
    void onCreated() override { rec("created"); }
    void onActivated() override { rec("activated"); }
    void onDeactivated() override { rec("deactivated"); }
    void onFirstFrame() override { rec("first"); }
    // Counted instead of logged, so that running extra frames does not disturb the exact log
    // comparisons.
    void onUpdate(float) override { ++updates; }
    void onDestroyed() override { rec("destroyed"); }
    void onApplicationQuit() override { rec("quit"); }
    int updates = 0;

private:
    void rec(const char* h) {
        if (g_log) g_log->push_back(name() + ":" + h);
    }
};

// Lets a test switch the two answers a group gives about input, separately and in the middle of a
// test.
class Group : public Node {
public:
    explicit Group(std::string n) : Node(std::move(n)) {}
    bool groupInteractable() const override { return interactableFlag; }
    bool groupBlocksRaycasts() const override { return blocks; }
    bool interactableFlag = true, blocks = true;
};

class Clickable : public Node {
public:
    // Takes pointers from the start, so a test needs only a position to make it hittable.
    explicit Clickable(std::string n, Vec2 size) : Node(std::move(n)) {
        setSize(size);
        raycastTarget = true;
    }
    bool acceptsPointer() const override { return true; }
    void onPointerClick(const PointerEvent&) override { ++clicks; }
    int clicks = 0;
};

struct WorldTest : ::testing::Test {
    std::vector<std::string> log;
    // Declared after log, so it is destroyed first.
    World w;
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    // One step of fixed length, which keeps the tests independent of real time.
    void frame() { w.frame(1.f / 60.f); }
};

TEST_F(WorldTest, HooksRunInOrderAndFirstFrameBeforeFirstUpdate) {
    auto* p = w.sceneRoot()->add<Probe>("a");
    // Both hooks have run by the time add returns; no frame is needed.
    EXPECT_EQ(log, (std::vector<std::string>{"a:created", "a:activated"}));
    EXPECT_EQ(p->updates, 0);
    frame();
    EXPECT_EQ(log.back(), "a:first");
    EXPECT_EQ(p->updates, 1);
    frame();
    EXPECT_EQ(p->updates, 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:first"), 1);
}

TEST_F(WorldTest, InactiveNodeIsCreatedOnlyWhenFirstActivated) {
    // Built by hand because add would attach it while active and fire the hooks at once. Switching
    // it off before addChild is what delays "created".
    auto holder = std::make_unique<Probe>("a");
    holder->setActive(false);
    auto* p = static_cast<Probe*>(w.sceneRoot()->addChild(std::move(holder)));
    EXPECT_TRUE(log.empty());
    frame();
    EXPECT_EQ(p->updates, 0);
    p->setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a:created", "a:activated"}));
    p->setActive(false);
    p->setActive(true);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:created"), 1);
    // "created" happens once in a node's life, "activated" on each return to the active state.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:activated"), 2);
}

TEST_F(WorldTest, ReparentingFiresHooksOnlyWhenActiveInHierarchyChanges) {
    auto* on = w.sceneRoot()->add<Node>("on");
    auto* off = w.sceneRoot()->add<Node>("off");
    auto* on2 = w.sceneRoot()->add<Node>("on2");
    off->setActive(false);
    auto* p = on->add<Probe>("p");
    auto* child = p->add<Probe>("c");
    // Drops the entries from building the tree, so that what follows shows the moves alone.
    log.clear();
    p->setParent(on2);  // active to active: nothing
    EXPECT_TRUE(log.empty());
    p->setParent(off);
    // The hooks reach the parent before its child.
    EXPECT_EQ(log, (std::vector<std::string>{"p:deactivated", "c:deactivated"}));
    EXPECT_FALSE(child->activeInHierarchy());
    // The child's own flag is untouched by the inactive parent, which is why it comes back by
    // itself when p moves under an active node.
    EXPECT_TRUE(child->activeSelf());
    log.clear();
    p->setParent(on);
    EXPECT_EQ(log, (std::vector<std::string>{"p:activated", "c:activated"}));
    EXPECT_EQ(p->parent(), on);
    EXPECT_EQ(on->childCount(), 1u);
    EXPECT_EQ(off->childCount(), 0u);
}

TEST_F(WorldTest, ParentCannotMoveUnderItsOwnDescendant) {
    auto* a = w.sceneRoot()->add<Node>("a");
    auto* b = a->add<Node>("b");
    // Obeying would tie a and b into a loop cut off from the root. The call is ignored and both
    // links stay as they were.
    a->setParent(b);
    EXPECT_EQ(a->parent(), w.sceneRoot());
    EXPECT_EQ(b->parent(), a);
}

TEST_F(WorldTest, DestroyIsDeferredButHandlesReadAbsentAtOnce) {
    auto* p = w.sceneRoot()->add<Probe>("p");
    auto* c = p->add<Probe>("c");
    Ref<Probe> rp = p->ref<Probe>();
    Ref<Node> rc = c->ref();
    frame();
    log.clear();
    p->destroy();
    EXPECT_FALSE(rp);
    // Destroying the parent empties handles to its descendants too, not just its own.
    EXPECT_FALSE(rc);
    EXPECT_TRUE(log.empty());                  // hooks wait for the end of the frame
    EXPECT_EQ(w.sceneRoot()->childCount(), 1u);  // memory too
    frame();
    EXPECT_EQ(w.sceneRoot()->childCount(), 0u);
    // Each node finishes both of its hooks before the next begins, so p is already "destroyed"
    // when c is deactivated.
    EXPECT_EQ(log, (std::vector<std::string>{"p:deactivated", "p:destroyed", "c:deactivated", "c:destroyed"}));
}

TEST_F(WorldTest, HandleStaysAbsentWhenItsSlotIsReused) {
    auto* a = w.sceneRoot()->add<Node>("a");
    Ref<Node> ra = a->ref();
    a->destroy();
    frame();
    // New nodes may take the freed slot; the old handle must not see them.
    std::vector<Node*> fresh;
    // Several nodes, to make it likely that one of them lands in the slot that was freed.
    for (int i = 0; i < 8; ++i) fresh.push_back(w.sceneRoot()->add<Node>("n"));
    EXPECT_FALSE(ra);
    EXPECT_EQ(ra.get(), nullptr);
    // The new handles must work while the old one stays empty, so a handle has to tell apart
    // successive owners of a slot.
    for (auto* n : fresh) EXPECT_EQ(n->ref().get(), n);
}

TEST_F(WorldTest, DestroyingInsideUpdateAndDestroyingTwiceAreSafe) {
    // Destroys its victim twice and then itself, all from within an update. The member is still
    // writable after destroy() because memory is held until the end of the frame.
    struct Killer : Node {
        Node* victim = nullptr;
        void onUpdate(float) override {
            if (victim) {
                victim->destroy();
                victim->destroy();
                destroy();
                victim = nullptr;
            }
        }
    };
    auto* k = w.sceneRoot()->add<Killer>();
    auto* v = w.sceneRoot()->add<Probe>("v");
    k->victim = v;
    frame();
    frame();
    EXPECT_EQ(w.sceneRoot()->childCount(), 0u);
    // The doubled call must not run the hook twice.
    EXPECT_EQ(std::count(log.begin(), log.end(), "v:destroyed"), 1);
}

TEST_F(WorldTest, ChildAddedDuringUpdateStartsNextFrame) {
    // Adds a child to the very node whose update is running, so the tree grows during the walk.
    struct Spawner : Node {
        Probe* spawned = nullptr;
        void onUpdate(float) override {
            if (!spawned) spawned = add<Probe>("s");
        }
    };
    auto* s = w.sceneRoot()->add<Spawner>();
    frame();
    ASSERT_NE(s->spawned, nullptr);
    // The child is created and activated at once, but its first frame and first update wait for
    // the next walk.
    EXPECT_EQ(s->spawned->updates, 0);
    frame();
    EXPECT_EQ(s->spawned->updates, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"s:created", "s:activated", "s:first"}));
}

// The update walk skips idle subtrees; what it reaches, and in what order, is as a walk of
// every node: changes made by an earlier hook in the same frame are seen by the later nodes.
TEST_F(WorldTest, UpdatesRunInTreeOrderWhileIdleSubtreesAreSkipped) {
    std::vector<std::string> order;
    // Notes its name first and then runs the optional action, so a node that changes the tree or
    // destroys itself still shows up in the order.
    struct Updater : Node {
        std::vector<std::string>* order;
        std::function<void()> during;
        Updater(std::string n, std::vector<std::string>* o) : Node(std::move(n)), order(o) {}
        void onUpdate(float) override {
            order->push_back(name());
            if (during) during();
        }
    };
    Node* idle = w.sceneRoot()->add<Node>("idle");
    // Three chains of two nodes with no update of their own, there just to be skipped.
    for (int i = 0; i < 3; ++i) idle->add<Node>("leaf")->add<Node>("leaf");
    auto* a = w.sceneRoot()->add<Updater>("a", &order);
    Node* mid = w.sceneRoot()->add<Node>("mid");
    auto* b = mid->add<Updater>("b", &order);
    auto* c = w.sceneRoot()->add<Updater>("c", &order);
    auto* d = c->add<Updater>("d", &order);
    frame();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d"}));
    // The count covers the whole subtree: a, b, c and d.
    EXPECT_EQ(w.root().updatingInSubtree(), 4u);  // idle nodes drop out after their first frame
    EXPECT_EQ(idle->updatingInSubtree(), 0u);

    // a switches b off and moves d in front of b; c destroys itself (and so d's old place).
    order.clear();
    a->during = [&] {
        b->setActive(false);
        d->setParent(mid);
        d->setAsFirstSibling();
        a->during = nullptr;
    };
    c->during = [&] { c->destroy(); };
    frame();
    // a runs first and leaves mid with d in front of b. The walk then enters mid, updates d, skips
    // the inactive b and goes on to c. d is not visited again under c, since it no longer hangs
    // there.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "d", "c"}));
    EXPECT_EQ(w.root().updatingInSubtree(), 2u);  // a and d

    // Back on: b was started before, so it updates in the frame it is switched on again.
    order.clear();
    a->during = [&] { b->setActive(true); };
    frame();
    // b follows d because the earlier move made d the first child of mid.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "d", "b"}));
    // Detaching hands ownership to the caller and takes d and b out of the root's count, leaving a
    // alone.
    auto owned = mid->detach();
    EXPECT_EQ(w.root().updatingInSubtree(), 1u);
    EXPECT_EQ(owned->updatingInSubtree(), 0u);  // out of the world: nothing due
    // Coming back restores the count from 1 to 3. Both nodes were started earlier, so they update
    // in the very next frame.
    w.sceneRoot()->addChild(std::move(owned));
    order.clear();
    a->during = nullptr;
    frame();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "d", "b"}));
    EXPECT_EQ(w.root().updatingInSubtree(), 3u);
}

TEST_F(WorldTest, SceneLoadReplacesSceneButKeepsPersistentNodes) {
    int builds = 0;
    // The builder fills an empty scene root at each load; the counter shows how often that
    // happens.
    w.scenes().registerScene("A", [&](Node& root) {
        ++builds;
        root.add<Probe>("inA");
    });
    w.scenes().registerScene("B", [&](Node& root) { root.add<Probe>("inB"); });
    ASSERT_TRUE(w.loadSceneNow("A"));
    auto* keep = w.sceneRoot()->add<Probe>("keep");
    // Moves the node under the persistent root, out of reach of the scene swap.
    w.dontDestroyOnLoad(*keep);
    log.clear();
    // This only books the load. The active scene stays "A" until the next frame.
    EXPECT_TRUE(w.scenes().loadScene("B"));
    EXPECT_FALSE(w.scenes().loadScene("A"));  // one load at a time
    EXPECT_EQ(w.scenes().activeScene(), "A");
    frame();
    EXPECT_EQ(w.scenes().activeScene(), "B");
    EXPECT_EQ(w.sceneRoot()->name(), "B");
    EXPECT_NE(w.sceneRoot()->find("inB"), nullptr);
    EXPECT_EQ(w.sceneRoot()->find("inA"), nullptr);
    EXPECT_EQ(w.persistentRoot().find("keep"), keep);
    EXPECT_NE(std::find(log.begin(), log.end(), "inA:destroyed"), log.end());
    // The node went from one active parent to another, so the swap must not switch it off even for
    // a moment.
    EXPECT_EQ(std::find(log.begin(), log.end(), "keep:deactivated"), log.end());
    EXPECT_FALSE(w.scenes().loadScene("Nope"));
    // The refused request for "A" was dropped, not queued for later.
    EXPECT_EQ(builds, 1);
}

TEST_F(WorldTest, AsyncLoadTakesOneMoreFrame) {
    w.scenes().registerScene("A", [](Node&) {});
    w.scenes().registerScene("B", [](Node&) {});
    w.loadSceneNow("A");
    w.scenes().loadSceneAsync("B");
    // A plain loadScene would have switched by the end of this frame.
    frame();
    EXPECT_EQ(w.scenes().activeScene(), "A");
    frame();
    EXPECT_EQ(w.scenes().activeScene(), "B");
}

TEST_F(WorldTest, QuitReachesEveryCreatedNode) {
    w.sceneRoot()->add<Probe>("a");
    w.persistentRoot().add<Probe>("b");
    log.clear();
    w.quit();
    w.quit();
    // The second quit adds nothing, and the scene's nodes hear of it before the persistent ones.
    EXPECT_EQ(log, (std::vector<std::string>{"a:quit", "b:quit"}));
}

TEST_F(WorldTest, FindByNameAndPath) {
    auto* a = w.sceneRoot()->add<Node>("A");
    auto* b = a->add<Node>("B");
    // Two nodes share the name "N", so only the path can tell them apart.
    auto* n1 = b->add<Node>("N");
    auto* other = w.sceneRoot()->add<Node>("C");
    auto* n2 = other->add<Node>("N");
    EXPECT_EQ(w.sceneRoot()->find("A/B/N"), n1);
    EXPECT_EQ(w.sceneRoot()->find("C/N"), n2);
    EXPECT_EQ(w.sceneRoot()->find("A/N"), n1);  // a path step searches below, not only direct children
    // C exists, but as a sibling of A, and the search does not leave A's subtree.
    EXPECT_EQ(w.sceneRoot()->find("A/C"), nullptr);
}

TEST_F(WorldTest, ResourcesBuildFreshTreesByPath) {
    w.resources().registerFactory("Popups/PopupMenu", [] { return std::make_unique<Node>("PopupMenu"); });
    auto a = w.resources().instantiate("Popups/PopupMenu");
    auto b = w.resources().instantiate("Popups/PopupMenu");
    ASSERT_TRUE(a && b);
    // The factory runs on each call, so the two trees are separate and each belongs to its caller.
    // An unknown path gives a null pointer.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(w.resources().instantiate("Popups/Missing"), nullptr);
}

TEST_F(WorldTest, TransformsComposeAndInvert) {
    auto* p = w.sceneRoot()->add<Node>("p");
    p->setPosition({100, 200});
    p->setScale(2);
    auto* c = p->add<Node>("c");
    c->setPosition({10, 0});
    // The parent's scale applies to the child's offset: 100 + 10 * 2 = 120.
    EXPECT_EQ(c->worldPosition(), (Vec2{120, 200}));
    c->setWorldPosition({300, 300});
    // The way back divides by the scale: (300 - 100) / 2 = 100 and (300 - 200) / 2 = 50.
    EXPECT_NEAR(c->position().x, 100, 1e-4);
    EXPECT_NEAR(c->position().y, 50, 1e-4);
    p->setRotation(90);
    // The local (100, 50) doubles to (200, 100), turns by 90 degrees into (-100, 200), and with
    // the parent's (100, 200) ends at (0, 400).
    Vec2 wp = c->worldPosition();
    EXPECT_NEAR(wp.x, 0, 1e-3);
    EXPECT_NEAR(wp.y, 400, 1e-3);
}

// A full-screen target with a smaller one over it. Positions are centres, so front spans x 440 to
// 640 and y 910 to 1010. It is drawn later in tree order, which puts it on top.
struct HitTest : WorldTest {
    Group* group = nullptr;
    Clickable* back = nullptr;
    Clickable* front = nullptr;
    void SetUp() override {
        // Must be called, or the hook log would not be connected.
        WorldTest::SetUp();
        back = w.sceneRoot()->add<Clickable>("back", Vec2{1080, 1920});
        back->setPosition({540, 960});
        group = w.sceneRoot()->add<Group>("group");
        group->setPosition({540, 960});
        front = group->add<Clickable>("front", Vec2{200, 100});
    }
    Node* at(Vec2 p) { return hitTest(w.root(), p); }
};

TEST_F(HitTest, TopMostWinsAndRotationIsRespected) {
    EXPECT_EQ(at({540, 960}), front);
    // 150 to the side is past front's half width of 100.
    EXPECT_EQ(at({540 + 150, 960}), back);
    group->setRotation(90);  // front is now 100 wide, 200 tall
    EXPECT_EQ(at({540, 960 + 90}), front);
    // Before the turn this point would have hit front; now its half width is 50.
    EXPECT_EQ(at({540 + 90, 960}), back);
}

TEST_F(HitTest, GroupOpacityDoesNotLetThePointerThrough) {
    group->setAlpha(0);
    // A fully transparent group still catches the pointer. It takes the separate blocking flag to
    // let it through.
    EXPECT_EQ(at({540, 960}), front);
    group->blocks = false;
    EXPECT_EQ(at({540, 960}), back);
}

TEST_F(HitTest, InactiveParentHidesItsChildren) {
    group->setActive(false);
    EXPECT_EQ(at({540, 960}), back);
    group->setActive(true);
    front->setActive(false);
    EXPECT_EQ(at({540, 960}), back);
}

TEST_F(HitTest, NonInteractableGroupSwallowsTheClick) {
    group->interactableFlag = false;
    Input& in = w.input();
    in.pointerDown(w.root(), {540, 960});
    // The press still lands on front, but the group keeps it from becoming a click.
    in.pointerUp(w.root(), {540, 960});
    EXPECT_EQ(front->clicks, 0);
    EXPECT_EQ(back->clicks, 0);  // covered, so the back one gets nothing either
    group->interactableFlag = true;
    in.pointerDown(w.root(), {540, 960});
    in.pointerUp(w.root(), {540, 960});
    EXPECT_EQ(front->clicks, 1);
}

TEST_F(HitTest, ReleaseOutsideThePressedNodeIsNoClick) {
    Input& in = w.input();
    in.pointerDown(w.root(), {540, 960});
    // Pressed on front and released over back: neither node saw both halves, so neither is
    // clicked.
    in.pointerUp(w.root(), {100, 100});
    EXPECT_EQ(front->clicks, 0);
    EXPECT_EQ(back->clicks, 0);
}

TEST_F(HitTest, QueuedInputIsDispatchedAtFrameStartAndBackLastsOneFrame) {
    Input& in = w.input();
    // Unlike pointerDown, the queue calls hold the event until the next frame, so nothing is
    // clicked before it.
    in.queuePointerDown({540, 960});
    in.queuePointerUp({540, 960});
    in.queueBack();
    EXPECT_EQ(front->clicks, 0);
    frame();
    // Press and release queued together still make a full click within one frame.
    EXPECT_EQ(front->clicks, 1);
    EXPECT_TRUE(in.backKeyDown());
    frame();
    EXPECT_FALSE(in.backKeyDown());
}

TEST(Random, RangeIsHalfOpenAndSeeded) {
    // a and b share a seed and must agree draw by draw, so each iteration takes the same number of
    // draws from both. c has another seed and needs to differ just once.
    Random a(42), b(42), c(43);
    bool differs = false;
    int seen[4] = {};
    for (int i = 0; i < 4000; ++i) {
        int x = a.range(1, 5);
        ASSERT_GE(x, 1);
        ASSERT_LT(x, 5);
        ++seen[x - 1];
        if (x != c.range(1, 5)) differs = true;
        EXPECT_EQ(b.range(1, 5), x);
    }
    // 4000 draws over 4 values average 1000 each with a spread of about 27, so 800 leaves wide
    // room while still catching a skewed range.
    for (int s : seen) EXPECT_GT(s, 800);
    EXPECT_TRUE(differs);
    // An empty or reversed range returns its first bound.
    EXPECT_EQ(a.range(3, 3), 3);
    EXPECT_EQ(a.range(5, 2), 5);
    for (int i = 0; i < 1000; ++i) {
        float f = a.range(0.5f, 1.5f);
        ASSERT_GE(f, 0.5f);
        // The float version is allowed to reach its upper bound, unlike the integer one.
        ASSERT_LE(f, 1.5f);
    }
}

TEST(WallClock, CalendarAndSetLocal) {
    double run = 0;
    // The clock reads time through the function given here, so the test moves it by assigning run.
    // The 3600 is the local offset in seconds.
    WallClock c(0, 3600, [&] { return run; });
    ASSERT_TRUE(c.setLocal("2026-12-24T00:00:05"));
    auto t = c.now();
    EXPECT_EQ(t.dateInt(), 20261224);
    EXPECT_EQ(t.secondsSinceMidnight(), 5);
    EXPECT_EQ(t.dayOfWeek, 4);  // a Thursday
    // The local time was set one hour ahead of UTC, so the epoch value is an hour less than the
    // calendar reading suggests.
    EXPECT_EQ(t.epochSeconds, 1798070405 - 3600);
    // 5 seconds past midnight plus 86395 is exactly 86400, the first second of the next day.
    run = 86400 - 5;  // the clock keeps running with the run clock
    EXPECT_EQ(c.now().dateInt(), 20261225);
    EXPECT_EQ(c.now().secondsSinceMidnight(), 0);
    // The rejected forms are a day the month lacks, a month past 12, a missing time, a letter in
    // the year and no text.
    for (const char* bad : {"2026-02-30T00:00:00", "2026-13-01T00:00:00", "2026-12-24", "x026-12-24T00:00:00", ""})
        EXPECT_FALSE(c.setLocal(bad)) << bad;
    EXPECT_EQ(localFromEpoch(951782400, 0).dateInt(), 20000229);  // leap day
    // Times before the epoch must round down to the previous day. Plain integer division would
    // give day 0 and a negative second.
    EXPECT_EQ(localFromEpoch(-1, 0).iso(), "1969-12-31T23:59:59");
}

}  // namespace
