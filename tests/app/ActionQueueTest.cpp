#include "app/ActionQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/TimerHost.h"
#include "platform/engine/World.h"

namespace {

using Vantor::ActionQueue;
using Vantor::DelegateAction;
using Vantor::GeneralAction;

// An action that records its starts and keeps every completion it was handed, so a test
// can finish it (or a stale run of it) whenever it likes.
class Manual : public GeneralAction {
public:
    Manual(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void start(std::function<void()> onComplete) override {
        log.push_back(name);
        completions.push_back(std::move(onComplete));
    }
    void finish(size_t run = 0) { completions.at(run)(); }
    int starts() const { return static_cast<int>(completions.size()); }

    std::string name;
    std::vector<std::string>& log;
    std::vector<std::function<void()>> completions;
};

class ActionQueueTest : public ::testing::Test {
protected:
    std::shared_ptr<Manual> make(const std::string& name) { return std::make_shared<Manual>(name, log); }
    void frames(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += 1.f / 60) world.frame(1.f / 60);
    }

    engine::World world;
    std::vector<std::string> log;
};

TEST_F(ActionQueueTest, RunsOneAtATimeOldestFirst) {
    ActionQueue q;
    auto a = make("a"), b = make("b"), c = make("c");
    q.enqueue(a);
    q.enqueue(b);
    q.enqueue(c);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(q.count(), 3u);
    EXPECT_TRUE(q.running());

    a->finish();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    b->finish();
    c->finish();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(q.count(), 0u);
    EXPECT_FALSE(q.running());

    // An idle queue starts the next action at once.
    auto d = make("d");
    q.enqueue(d);
    EXPECT_EQ(d->starts(), 1);
}

TEST_F(ActionQueueTest, ActionsThatFinishAtOnceRunInOrder) {
    ActionQueue q;
    std::vector<int> order;
    for (int i = 0; i < 4; ++i)
        q.enqueue([&order, i](std::function<void()> done) {
            order.push_back(i);
            done();
        });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(q.count(), 0u);

    // A delegate without a start callback just completes.
    q.enqueue(std::make_shared<DelegateAction>(nullptr));
    EXPECT_EQ(q.count(), 0u);
}

TEST_F(ActionQueueTest, WaitsTheDelayBetweenActions) {
    ActionQueue q(0.5f);
    auto a = make("a"), b = make("b");
    q.enqueue(a);
    EXPECT_EQ(a->starts(), 1);  // the first action does not wait
    q.enqueue(b);
    a->finish();
    EXPECT_EQ(q.count(), 1u);
    frames(0.3f);
    EXPECT_EQ(b->starts(), 0);
    frames(0.4f);
    EXPECT_EQ(b->starts(), 1);
}

TEST_F(ActionQueueTest, EnqueuedDuringTheDelayStartsOnceWhenItEnds) {
    ActionQueue q(0.5f);
    auto a = make("a"), b = make("b");
    q.enqueue(a);
    a->finish();  // the queue is now empty but waiting
    q.enqueue(b);
    EXPECT_EQ(b->starts(), 0);
    frames(0.6f);
    EXPECT_EQ(b->starts(), 1);
    frames(1.0f);
    EXPECT_EQ(b->starts(), 1);
    b->finish();
    EXPECT_EQ(q.count(), 0u);
}

TEST_F(ActionQueueTest, RemovingTheRunningActionIgnoresItsLateCompletion) {
    ActionQueue q;
    auto a = make("a"), b = make("b"), c = make("c");
    q.enqueue(a);
    q.enqueue(b);
    q.enqueue(c);
    q.remove(a);  // frees the queue as if a had completed
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

    a->finish();  // late: must not take b's place in the queue
    EXPECT_EQ(q.count(), 2u);
    EXPECT_TRUE(q.contains(b.get()));
    EXPECT_EQ(c->starts(), 0);

    b->finish();
    EXPECT_EQ(c->starts(), 1);
}

TEST_F(ActionQueueTest, CompletionCountsOnceAndOnlyForItsOwnRun) {
    ActionQueue q;
    auto a = make("a"), b = make("b"), c = make("c");
    q.enqueue(a);
    q.enqueue(b);
    q.enqueue(c);
    a->finish();
    a->finish();  // twice: b keeps running
    EXPECT_EQ(q.count(), 2u);
    EXPECT_EQ(c->starts(), 0);

    // The same action enqueued again is a new run; the old completion stays stale.
    b->finish();
    q.enqueue(a);
    c->finish();
    EXPECT_EQ(a->starts(), 2);
    a->finish(0);
    EXPECT_EQ(q.count(), 1u);
    a->finish(1);
    EXPECT_EQ(q.count(), 0u);
}

TEST_F(ActionQueueTest, ClearAbandonsTheRunningActionAndThePendingDelay) {
    ActionQueue q(0.5f);
    auto a = make("a"), b = make("b"), c = make("c");
    q.enqueue(a);
    q.enqueue(b);
    q.clear();
    EXPECT_EQ(q.count(), 0u);
    q.enqueue(c);
    EXPECT_EQ(c->starts(), 1);
    a->finish();  // stale
    EXPECT_TRUE(q.contains(c.get()));
    EXPECT_EQ(b->starts(), 0);

    // Cleared during the wait: the wait ends without starting anything, and a new action
    // enqueued after the clear starts at once.
    c->finish();
    q.clear();
    auto d = make("d");
    q.enqueue(d);
    EXPECT_EQ(d->starts(), 1);
    frames(1.f);
    EXPECT_EQ(d->starts(), 1);
}

TEST_F(ActionQueueTest, RemovingAQueuedActionSkipsIt) {
    ActionQueue q;
    auto a = make("a"), b = make("b"), c = make("c");
    q.enqueue(a);
    q.enqueue(b);
    q.enqueue(c);
    q.remove(b);
    q.remove(b);  // not queued any more: ignored
    a->finish();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(ActionQueueTest, DestroyedQueueIgnoresItsPendingDelayAndCompletions) {
    auto a = make("a"), b = make("b"), c = make("c");
    {
        ActionQueue q(0.5f);
        q.enqueue(a);
        q.enqueue(b);
        a->finish();  // the delay is pending when q goes away
    }
    frames(1.f);
    EXPECT_EQ(b->starts(), 0);
    {
        ActionQueue q;
        q.enqueue(c);
    }
    c->finish();  // after the queue is gone
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(ActionQueueTest, AnActionMayDestroyItsQueueFromItsCompletion) {
    auto q = std::make_unique<ActionQueue>();
    std::function<void()> finishA;
    q->enqueue([&](std::function<void()> done) { finishA = std::move(done); });
    q->enqueue([&](std::function<void()>) { q.reset(); });  // starts from inside finishA
    finishA();
    EXPECT_EQ(q, nullptr);
}

TEST_F(ActionQueueTest, DelayRunsOnTheTimerHost) {
    auto* host = world.persistentRoot().add<engine::Node>("host");
    app::setTimerHost(host);
    ActionQueue q(0.25f);
    auto a = make("a"), b = make("b");
    q.enqueue(a);
    q.enqueue(b);
    a->finish();
    frames(0.4f);
    EXPECT_EQ(b->starts(), 1);
    app::setTimerHost(nullptr);
}

}  // namespace
