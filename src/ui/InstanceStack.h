#pragma once
#include <algorithm>
#include <vector>

// The active on-screen counters of one class T (T derives from InstanceStack<T>), so that an
// effect can find "the counter on screen" without a reference to it. A counter joins when it
// becomes active and leaves when it becomes inactive or is destroyed; instance() is the most
// recently activated one still listed.
template <class T>
class InstanceStack {
public:
    InstanceStack() = default;
    InstanceStack(const InstanceStack&) = delete;
    InstanceStack& operator=(const InstanceStack&) = delete;
    virtual ~InstanceStack() { leaveInstanceStack(); }

    static T* instance() { return list().empty() ? nullptr : static_cast<T*>(list().back()); }
    static size_t activeCount() { return list().size(); }
    // refresh() on every listed counter; a refresh that changes the list does not upset it.
    static void refreshAll() {
        const std::vector<InstanceStack*> snapshot = list();
        for (InstanceStack* s : snapshot)
            if (std::find(list().begin(), list().end(), s) != list().end()) s->refresh();
    }
    virtual void refresh() {}

protected:
    // Call from the activation and deactivation hooks. Joining again moves it to the top.
    void joinInstanceStack() {
        leaveInstanceStack();
        list().push_back(this);
    }
    void leaveInstanceStack() {
        auto& l = list();
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }

private:
    // Base pointers: a counter being destroyed is never cast to T.
    static std::vector<InstanceStack*>& list() {
        static std::vector<InstanceStack*> l;
        return l;
    }
};
