/*
 * Works out the server's time at start-up from a network answer, then adds the run clock to it for
 * each later reading. getServerTime sends the request through a private task host, onAnswer turns
 * the answer into serverTimeAtAppOpen, and nowTimestamp and markTimestamp build on that value. The
 * state is static, so one clock serves the whole program until reset.
 */
#include "reward_engine/ServerTimeHelper.h"

#include "app/PrefKeys.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmTaskHost.h"

int64_t ServerTimeHelper::serverTimeAtAppOpen = 0;
bool ServerTimeHelper::requesting_ = false;
std::function<void()> ServerTimeHelper::onKnown_;

namespace {
// Whole seconds of the run clock; a run of more than a century is not one.
int64_t runSeconds() {
    auto* w = engine::World::currentOrNull();
    const double t = w ? w->time().realtimeSinceStartup : 0;
    // No world, zero, NaN or an out-of-range clock count as second 0; fractions are cut off, so
    // 12.9 gives 12.
    return t > 0 && t < 4e9 ? static_cast<int64_t>(t) : 0;
}
}  // namespace

RdmTaskHost& ServerTimeHelper::host() {
    // Never freed at exit: its destructor would reach services that are already gone.
    static RdmTaskHost* h = new RdmTaskHost();
    return *h;
}

void ServerTimeHelper::getServerTime() {
    if (hasServerTime() || requesting_) return;
    requesting_ = true;
    // A failure only clears the flag: nothing is retried here, and the next getServerTime call may
    // ask again.
    RdmApi::GetTimestampFromNetwork(
        &host(), [](int64_t seconds) { onAnswer(seconds); },
        [](long long, const std::string&) { requesting_ = false; });
}

void ServerTimeHelper::onAnswer(int64_t seconds) {
    requesting_ = false;
    if (auto* store = platform::services().encrypted) {
        store->setLong(PrefKeys::LAST_SERVER_TIMESTAMP, seconds);
        auto* w = engine::World::currentOrNull();
        store->setString(PrefKeys::LAST_REQUESTED_STIME_LOCAL_TIME, w ? w->wallClock().now().iso() : std::string());
        store->save();
    }
    const bool wasKnown = hasServerTime();
    // An answer of 1000500 at run second 20 gives 1000480; at run second 50 nowTimestamp then
    // returns 1000530.
    serverTimeAtAppOpen = seconds - runSeconds();
    // Only the step from unknown to known runs the listener, so one set after it is not called for
    // it.
    if (!wasKnown && hasServerTime() && onKnown_) onKnown_();
}

void ServerTimeHelper::setOnServerTimeKnown(std::function<void()> listener) { onKnown_ = std::move(listener); }

int64_t ServerTimeHelper::nowTimestamp() { return serverTimeAtAppOpen + runSeconds(); }

void ServerTimeHelper::markTimestamp(const std::string& key) {
    if (!hasServerTime()) return;
    auto* store = platform::services().encrypted;
    if (!store) return;
    store->setLong(key, nowTimestamp());
    store->save();
}

int64_t ServerTimeHelper::getMarkedTimestamp(const std::string& key) {
    auto* store = platform::services().encrypted;
    return store ? store->getLong(key, 0) : 0;
}

bool ServerTimeHelper::hasMarkedTimestamp(const std::string& key) {
    auto* store = platform::services().encrypted;
    return store && store->hasKey(key);
}

void ServerTimeHelper::reset() {
    // Cancelling comes first, so an answer from the old run cannot set the time again after it is
    // cleared.
    host().CancelAll();
    requesting_ = false;
    serverTimeAtAppOpen = 0;
    onKnown_ = nullptr;
}
