#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "app/Events.h"  // the game's event types, for every user of the bus

// Process-wide typed publish/subscribe bus. Main thread only.
//
// Listeners are held by identity and never owned. Dispatch walks a snapshot of the
// listener list taken when it starts: a listener removed during dispatch (and not yet
// called) is skipped, one added during dispatch first hears the next event. An
// EventListener<T> also unregisters itself for T when it is destroyed, so the bus never
// holds a pointer to a dead listener.

class EventListenerBase {
public:
    virtual ~EventListenerBase() = default;
};

template <class T>
class EventListener;

// Identity of an event type, used as the registry key.
using EventTypeId = const void*;

class EventManager {
public:
    template <class T>
    static EventTypeId typeOf() {
        return &tag<std::remove_cvref_t<T>>;
    }

    // Registering the same listener twice for the same T has the effect of once.
    template <class T>
    static void AddListener(EventListener<T>* listener) {
        if (listener) add(typeOf<T>(), static_cast<EventListenerBase*>(listener));
    }
    // A listener that is not registered is ignored.
    template <class T>
    static void RemoveListener(EventListener<T>* listener) {
        if (listener) remove(typeOf<T>(), static_cast<EventListenerBase*>(listener));
    }
    // Delivers a copy of the event to every listener of T, in registration order; returns
    // when all have run. Taken by value: a listener that raises the same type again (and so
    // rewrites a shared instance such as BoosterChangedEvent::e) does not change what the
    // remaining listeners of this dispatch receive.
    template <class T>
    static void TriggerEvent(T newEvent);

    template <class T>
    static bool SubscriptionExists(const EventListener<T>* receiver) {
        return receiver && SubscriptionExists(typeOf<T>(), static_cast<const EventListenerBase*>(receiver));
    }
    // `receiver` must be the EventListenerBase of the receiver's EventListener<T> for that type.
    static bool SubscriptionExists(EventTypeId type, const EventListenerBase* receiver);
    // True while the type has at least one listener.
    static bool HasListeners(EventTypeId type);
    template <class T>
    static size_t ListenerCount() {
        return count(typeOf<T>());
    }
    // Listeners of every type.
    static size_t TotalListenerCount();

private:
    template <class T>
    static inline char tag = 0;  // writable, so no linker folds two tags into one address

    struct Entry {
        EventListenerBase* listener;
        uint64_t serial;  // tells a re-registration apart from the registration a snapshot saw
    };
    static void add(EventTypeId type, EventListenerBase* listener);
    static void remove(EventTypeId type, const EventListenerBase* listener);
    static size_t count(EventTypeId type);
    static std::vector<Entry> snapshot(EventTypeId type);
    static bool stillRegistered(EventTypeId type, const Entry& e);
};

template <class T>
class EventListener : public EventListenerBase {
public:
    virtual void OnEvent(T newEvent) = 0;
    ~EventListener() override { EventManager::RemoveListener<T>(this); }
};

template <class T>
void EventManager::TriggerEvent(T newEvent) {
    using E = std::remove_cvref_t<T>;
    const EventTypeId type = typeOf<E>();
    if (!HasListeners(type)) return;
    const std::vector<Entry> listeners = snapshot(type);
    for (const Entry& e : listeners) {
        if (!stillRegistered(type, e)) continue;
        static_cast<EventListener<E>*>(e.listener)->OnEvent(newEvent);
    }
}

// Called on the listener itself: start when it becomes active, stop when it becomes inactive.
struct EventRegister {
    template <class T>
    static void StartEventListener(EventListener<T>* caller) {
        EventManager::AddListener<T>(caller);
    }
    template <class T>
    static void StopEventListener(EventListener<T>* caller) {
        EventManager::RemoveListener<T>(caller);
    }
};
