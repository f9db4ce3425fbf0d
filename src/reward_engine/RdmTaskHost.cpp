/*
 * Sends HTTP requests and schedules timed steps for one owner, and lets that owner drop them
 * together. Each callback is wrapped with a weak reference to alive_, which CancelAll replaces, so
 * anything wrapped earlier finds its token expired and does nothing. requests_ holds the client
 * and id of each exchange until its answer arrives or CancelAll clears the list.
 */
#include "reward_engine/RdmTaskHost.h"

#include <algorithm>

#include "app/TimerHost.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/engine/World.h"

RdmTaskHost::RdmTaskHost() : alive_(std::make_shared<char>(0)) {}

RdmTaskHost::~RdmTaskHost() { CancelAll(); }

// The id is known only after the client has taken the request, so the callback shares slot with
// Post or Get, which write the id into it afterwards.
platform::HttpClient::Done RdmTaskHost::wrap(std::shared_ptr<int> slot, platform::HttpClient::Done done) {
    std::weak_ptr<char> alive = alive_;
    return [this, alive, slot, done = std::move(done)](const platform::HttpResponse& r) {
        // Must come before any use of this: the host may already be destroyed.
        if (alive.expired()) return;
        // The entry goes before done runs, so PendingRequests() no longer counts this exchange
        // inside done.
        requests_.erase(std::remove_if(requests_.begin(), requests_.end(),
                                       [&](const auto& p) { return p.second == *slot; }),
                        requests_.end());
        if (done) done(r);
    };
}

bool RdmTaskHost::Post(const std::string& url, const std::string& body, const std::string& contentType,
                       const platform::HttpClient::Headers& headers, double timeoutSeconds,
                       platform::HttpClient::Done done) {
    auto* http = platform::services().http;
    if (!http) return false;
    auto slot = std::make_shared<int>(0);
    // Completions run inside poll(), never inside post(): the slot is filled before any answer.
    *slot = http->post(url, body, contentType, headers, timeoutSeconds, wrap(slot, std::move(done)));
    requests_.emplace_back(http, *slot);
    return true;
}

bool RdmTaskHost::Get(const std::string& url, double timeoutSeconds, platform::HttpClient::Done done) {
    auto* http = platform::services().http;
    if (!http) return false;
    auto slot = std::make_shared<int>(0);
    *slot = http->get(url, timeoutSeconds, wrap(slot, std::move(done)));
    requests_.emplace_back(http, *slot);
    return true;
}

bool RdmTaskHost::After(float seconds, std::function<void()> f) {
    auto* w = engine::World::currentOrNull();
    if (!w) {
        platform::log::error("rdm:no world to schedule a timed step");
        return false;
    }
    std::weak_ptr<char> alive = alive_;
    auto t = w->tweens().delayedCall(seconds, [alive, f = std::move(f)] {
        if (!alive.expired() && f) f();
    });
    // The target is what lets CancelAll find this call through killTarget(this).
    t.setTarget(this).setUnscaled(true);
    if (auto* host = app::timerHost()) t.setOwner(host);
    return true;
}

void RdmTaskHost::CancelAll() {
    auto* http = platform::services().http;
    // Only the client that took a request can cancel it; one that was swapped out is not touched.
    for (auto& [client, id] : requests_)
        if (client == http) client->cancel(id);
    requests_.clear();
    if (auto* w = engine::World::currentOrNull()) w->tweens().killTarget(this);
    // A fresh token expires the callbacks handed out so far, while later requests on this host
    // work normally.
    alive_ = std::make_shared<char>(0);
}
