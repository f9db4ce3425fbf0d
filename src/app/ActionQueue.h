#pragma once
#include <cstddef>
#include <functional>
#include <memory>

namespace Vantor {

// A unit of visual work: start runs it and calls onComplete once when it is finished.
class GeneralAction {
public:
    virtual ~GeneralAction() = default;
    virtual void start(std::function<void()> onComplete) = 0;
};

// An action made of a start callback.
class DelegateAction : public GeneralAction {
public:
    using Start = std::function<void(std::function<void()> onComplete)>;
    explicit DelegateAction(Start doStart) : doStart(std::move(doStart)) {}
    void start(std::function<void()> onComplete) override;

    Start doStart;
};

// Plays actions one at a time, oldest first, with delayBetweenAction seconds between the end
// of one and the start of the next (a delayed call hosted by app::timerHost() when set, so
// it outlives the screen that enqueued).
//
// A completion counts only for the action run that it was handed to: calling it twice, or
// after that action was removed or the queue cleared, does nothing. Removing the running
// action frees the queue at once, as if it had completed. An action enqueued while the queue
// waits between actions starts when the wait ends. The queue may be destroyed at any time;
// pending waits and completions then do nothing.
class ActionQueue {
public:
    explicit ActionQueue(float delayBetweenAction = 0.f);
    ~ActionQueue();
    ActionQueue(const ActionQueue&) = delete;
    ActionQueue& operator=(const ActionQueue&) = delete;
    ActionQueue(ActionQueue&&) noexcept;
    ActionQueue& operator=(ActionQueue&&) noexcept;

    void enqueue(std::shared_ptr<GeneralAction> action);
    // Wraps doStart in a DelegateAction; returns it (for remove).
    std::shared_ptr<GeneralAction> enqueue(DelegateAction::Start doStart);
    // Queued actions, the running one included.
    size_t count() const;
    // True when action is queued (or running).
    bool contains(const GeneralAction* action) const;
    bool running() const;
    void remove(const GeneralAction* action);
    void remove(const std::shared_ptr<GeneralAction>& action) { remove(action.get()); }
    // Empties the queue without calling anything; a pending wait is abandoned.
    void clear();

    float delayBetweenAction() const;
    void setDelayBetweenAction(float seconds);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace Vantor
