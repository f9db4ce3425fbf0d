#include "app/ActionQueue.h"

#include <algorithm>
#include <cstdint>
#include <deque>

#include "app/TimerHost.h"
#include "platform/Log.h"
#include "platform/engine/World.h"

namespace Vantor {

void DelegateAction::start(std::function<void()> onComplete) {
    if (doStart)
        doStart(std::move(onComplete));
    else if (onComplete)
        onComplete();
}

// Lives behind a shared pointer so that completions and delayed calls can tell, through a
// weak pointer, whether the queue still exists.
struct ActionQueue::State : std::enable_shared_from_this<ActionQueue::State> {
    std::deque<std::shared_ptr<GeneralAction>> actions;  // newest at the front, running at the back
    float delay = 0.f;
    GeneralAction* current = nullptr;  // the running action, not owned (actions holds it)
    uint64_t run = 0;                  // id of the current run; a completion carries its own
    uint64_t wait = 0;                 // id of the pending wait, 0 when none

    bool busy() const { return current != nullptr || wait != 0; }

    void startNext() {
        if (busy() || actions.empty()) return;
        std::shared_ptr<GeneralAction> action = actions.back();  // kept alive through start()
        current = action.get();
        const uint64_t id = ++run;
        std::weak_ptr<State> weak = weak_from_this();
        action->start([weak, id] {
            if (auto self = weak.lock()) self->onCompleted(id);
        });
    }

    void onCompleted(uint64_t id) {
        if (id != run || current == nullptr) return;  // stale: removed, cleared or completed already
        auto self = shared_from_this();  // a completion may destroy the owning queue
        GeneralAction* done = current;
        current = nullptr;
        auto it = std::find_if(actions.begin(), actions.end(), [&](const auto& a) { return a.get() == done; });
        if (it != actions.end()) actions.erase(it);
        advance();
    }

    // Between two actions: start the next at once or after the delay.
    void advance() {
        if (delay <= 0.f) {
            startNext();
            return;
        }
        engine::World* world = engine::World::currentOrNull();
        if (!world) {
            platform::log::warn("ActionQueue: no world for the delay between actions");
            startNext();
            return;
        }
        static uint64_t nextWait = 0;
        const uint64_t id = ++nextWait;
        wait = id;
        std::weak_ptr<State> weak = weak_from_this();
        engine::Tween t = world->tweens().delayedCall(delay, [weak, id] {
            auto self = weak.lock();
            if (!self || self->wait != id) return;
            self->wait = 0;
            self->startNext();
        });
        if (engine::Node* host = app::timerHost()) t.setOwner(host);
    }
};

ActionQueue::ActionQueue(float delayBetweenAction) : state_(std::make_shared<State>()) {
    state_->delay = delayBetweenAction;
}

ActionQueue::~ActionQueue() = default;
ActionQueue::ActionQueue(ActionQueue&&) noexcept = default;
ActionQueue& ActionQueue::operator=(ActionQueue&&) noexcept = default;

void ActionQueue::enqueue(std::shared_ptr<GeneralAction> action) {
    if (!action) return;
    if (!state_) state_ = std::make_shared<State>();
    auto state = state_;  // start() may destroy this queue
    state->actions.push_front(std::move(action));
    state->startNext();
}

std::shared_ptr<GeneralAction> ActionQueue::enqueue(DelegateAction::Start doStart) {
    auto action = std::make_shared<DelegateAction>(std::move(doStart));
    enqueue(action);
    return action;
}

size_t ActionQueue::count() const { return state_ ? state_->actions.size() : 0; }

bool ActionQueue::contains(const GeneralAction* action) const {
    if (!state_) return false;
    return std::any_of(state_->actions.begin(), state_->actions.end(), [&](const auto& a) { return a.get() == action; });
}

bool ActionQueue::running() const { return state_ && state_->current != nullptr; }

void ActionQueue::remove(const GeneralAction* action) {
    if (!state_ || !action) return;
    auto state = state_;
    auto& list = state->actions;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.get() == action; });
    if (it == list.end()) return;
    list.erase(it);
    if (state->current == action) {
        // Its completion is now stale; the queue moves on as if it had completed.
        state->current = nullptr;
        ++state->run;
        state->advance();
    }
}

void ActionQueue::clear() {
    if (!state_) return;
    state_->actions.clear();
    state_->current = nullptr;
    ++state_->run;
    state_->wait = 0;
}

float ActionQueue::delayBetweenAction() const { return state_ ? state_->delay : 0.f; }

void ActionQueue::setDelayBetweenAction(float seconds) {
    if (!state_) state_ = std::make_shared<State>();
    state_->delay = seconds;
}

}  // namespace Vantor
