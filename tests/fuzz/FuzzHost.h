/*
 * Host gathers its own stores, HTTP client and settings in one Services object and publishes it
 * through platform::setServices, which is how the code under test finds them. A request made by
 * that code is parked in http under a number. The target then calls http.answer with the end of
 * the address to run the waiting callback, and frames to step the world. A target that keeps its
 * Host in a static carries stores, held requests and world time over from one input to the next.
 */
#pragma once
// What the game's fuzz targets run in: memory stores, a headless world on a fixed clock, a
// silent log, and an HTTP client whose requests wait until the target answers them.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/net/Http.h"

namespace fuzzhost {

inline constexpr const char* KEY = "Fz3kQ8pL2mW7rT4n";  // the fuzz targets' own reward key
inline constexpr const char* BASE = "http://127.0.0.1:1";

class HeldHttp : public platform::HttpClient {
public:
    struct Held {
        std::string url;
        Done done;
    };
    int post(const std::string& url, const std::string&, const std::string&, double, Done done) override { return hold(url, std::move(done)); }
    int get(const std::string& url, double, Done done) override { return hold(url, std::move(done)); }
    // Drops the callback without running it; a number already answered or never given out erases
    // nothing.
    void cancel(int id) override { held_.erase(id); }
    size_t inFlight() const override { return held_.size(); }
    void poll() override {}
    // Answers every held request whose address ends with path; false when none was held.
    bool answer(const std::string& path, const platform::HttpResponse& response) {
        bool any = false;
        for (auto it = held_.begin(); it != held_.end();) {
            const std::string& url = it->second.url;
            // The length test comes first because the subtraction is unsigned: with an address
            // shorter than path it would wrap round, and compare would throw. "/timestamp" matches
            // BASE + "/timestamp".
            if (url.size() < path.size() || url.compare(url.size() - path.size(), path.size(), path) != 0) {
                ++it;
                continue;
            }
            // The entry leaves the map before its callback runs, so the callback may start another
            // request: an insertion into a std::map leaves the iterator valid.
            Done d = std::move(it->second.done);
            it = held_.erase(it);
            if (d) d(response);
            any = true;
        }
        return any;
    }

private:
    int hold(const std::string& url, Done done) {
        // Numbers start at 1 and only rise, so a late cancel cannot hit a newer request.
        held_[next_] = {url, std::move(done)};
        return next_++;
    }
    std::map<int, Held> held_;
    int next_ = 1;
};

class Host {
public:
    Host() : world_(config()) {
        platform::log::setStderr(false);
        platform::log::setMinLevel(platform::log::Level::Error);
        services_.plain = &plain;
        services_.encrypted = &encrypted;
        services_.http = &http;
        services_.settings.rewardServerUrl = BASE;
        services_.settings.rewardKey = KEY;
        char tmpl[] = "/tmp/quintile-fuzz-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so tmpl must be a writable array and not a
        // pointer to a literal.
        if (const char* d = ::mkdtemp(tmpl)) services_.dataDir = d;
        platform::setServices(&services_);
    }
    ~Host() {
        // Withdrawn before the members are destroyed, because the published object points at them.
        platform::setServices(nullptr);
        if (!services_.dataDir.empty()) std::filesystem::remove_all(services_.dataDir);
    }
    // services_ holds pointers to this object's own members; a copy would point into the object it
    // came from.
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    engine::World& world() { return world_; }
    platform::Services& services() { return services_; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world_.frame(1 / 60.f);
    }

    platform::MemoryPrefStore plain, encrypted;
    HeldHttp http;

private:
    // Fixed seed, start time and zone, so that the same input meets the same world on any machine.
    static engine::WorldConfig config() {
        engine::WorldConfig c;
        c.seed = 11;
        c.virtualTime = true;
        c.baseEpoch = 1766448000;
        c.systemZone = false;
        return c;
    }
    engine::World world_;
    platform::Services services_;
};

}  // namespace fuzzhost
