/*
 * Keeps one process-wide table from event type to its listeners in registration order, each with a
 * serial number. The header's templates call add and remove; TriggerEvent copies a list through
 * snapshot and asks stillRegistered before each delivery. Listener pointers are only stored and
 * compared here, never dereferenced.
 */
#include "app/EventManager.h"

#include <algorithm>
#include <unordered_map>

namespace {

struct Registry {
    // A key is present exactly while its list is non-empty.
    std::unordered_map<EventTypeId, std::vector<std::pair<EventListenerBase*, uint64_t>>> lists;
    // Shared by all types and only ever increased, so a listener that is removed and added again
    // gets a new number.
    uint64_t nextSerial = 1;
};

// Never destroyed: listeners with static storage unregister during exit, after other statics.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

void EventManager::add(EventTypeId type, EventListenerBase* listener) {
    Registry& r = registry();
    auto& list = r.lists[type];
    // A repeated add keeps the original position and serial. A list just created by the lookup is
    // empty, so it passes this loop and gets its entry below.
    for (const auto& [l, serial] : list)
        if (l == listener) return;
    list.emplace_back(listener, r.nextSerial++);
}

void EventManager::remove(EventTypeId type, const EventListenerBase* listener) {
    Registry& r = registry();
    auto it = r.lists.find(type);
    if (it == r.lists.end()) return;
    auto& list = it->second;
    auto pos = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == listener; });
    if (pos == list.end()) return;
    list.erase(pos);
    // HasListeners tests only for the key, so an empty list must not stay behind.
    if (list.empty()) r.lists.erase(it);
}

bool EventManager::SubscriptionExists(EventTypeId type, const EventListenerBase* receiver) {
    const Registry& r = registry();
    auto it = r.lists.find(type);
    if (it == r.lists.end()) return false;
    for (const auto& [l, serial] : it->second)
        if (l == receiver) return true;
    return false;
}

bool EventManager::HasListeners(EventTypeId type) {
    return registry().lists.count(type) != 0;
}

size_t EventManager::count(EventTypeId type) {
    const Registry& r = registry();
    auto it = r.lists.find(type);
    return it == r.lists.end() ? 0 : it->second.size();
}

size_t EventManager::TotalListenerCount() {
    size_t n = 0;
    for (const auto& [type, list] : registry().lists) n += list.size();
    return n;
}

std::vector<EventManager::Entry> EventManager::snapshot(EventTypeId type) {
    std::vector<Entry> out;
    const Registry& r = registry();
    auto it = r.lists.find(type);
    if (it == r.lists.end()) return out;
    out.reserve(it->second.size());
    for (const auto& [l, serial] : it->second) out.push_back({l, serial});
    return out;
}

// If a listener with serial 5 is removed and added again during dispatch, it now holds, say, 6;
// the snapshot's entry no longer matches and is skipped.
bool EventManager::stillRegistered(EventTypeId type, const Entry& e) {
    const Registry& r = registry();
    auto it = r.lists.find(type);
    if (it == r.lists.end()) return false;
    for (const auto& [l, serial] : it->second)
        if (l == e.listener) return serial == e.serial;
    return false;
}
