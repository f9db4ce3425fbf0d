/*
 * Lets tests drive the reward engine frame by frame without a network or a real clock. RdmFixture
 * plugs the fakes into the services and registers a poller with the world. A request from the
 * engine is logged and parked under an id; a later poll offers it to the responder, which picks a
 * route handler, and an answer goes to the request's callback. Time moves only when a test steps
 * frames, through run() or start() for instance, so a test sets its handlers first, then steps,
 * then inspects the logged requests.
 */
#pragma once
// Fakes and a fixture for the reward engine: a scripted HTTP client answering on poll, an
// advertising SDK bridge that records events, memory stores and a virtual-time world.
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/net/Http.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmBase.h"
#include "reward_engine/RdmSdk.h"
#include "reward_engine/ServerTimeHelper.h"
#include "support/Quintile.h"
#include "support/TestServices.h"

namespace rdmtest {

inline constexpr const char* KEY = "Qx7fLm2Rt9Vb4Kz1";
// Has the same 16-character length as KEY, so that it is a usable AES key which merely fails to
// match.
inline constexpr const char* OTHER_KEY = "Zz9yXx8wVv7uTt6s";
inline constexpr const char* BASE = "http://127.0.0.1:8765";
inline constexpr int64_t EPOCH = 1766448000;  // 2025-12-23T00:00:00Z

// Keeps two records per request: the entry in requests stays for inspection, while the one in
// pending_ holds the callback until the request is answered or cancelled.
class FakeHttp : public platform::HttpClient {
public:
    struct Request {
        int id = 0;
        std::string method, url, body, contentType;
        double timeout = 0;
        double sentAt = 0;
        Headers headers;
        // The name is compared case-sensitively, and an absent header reads the same as an empty
        // one.
        std::string header(const std::string& name) const {
            for (const auto& [n, v] : headers)
                if (n == name) return v;
            return "";
        }
    };
    // nullopt keeps the request pending (answer it later with answer()).
    using Responder = std::function<std::optional<platform::HttpResponse>(const Request&)>;
    Responder responder;
    std::deque<Request> requests;  // every request ever made
    int cancelled = 0;

    using HttpClient::post;
    int post(const std::string& url, const std::string& body, const std::string& contentType, const Headers& headers,
             double timeout, Done done) override {
        return add("POST", url, body, contentType, headers, timeout, std::move(done));
    }
    int get(const std::string& url, double timeout, Done done) override {
        return add("GET", url, "", "", {}, timeout, std::move(done));
    }
    // Dropping the entry means the callback never runs. An id that is unknown or already answered
    // is not counted.
    void cancel(int id) override {
        if (pending_.erase(id)) ++cancelled;
    }
    size_t inFlight() const override { return pending_.size(); }
    void poll() override {
        // The ids are copied first because a callback may send or cancel requests and so change
        // pending_ during the loop. Each id is checked again before use, and a request sent by a
        // callback waits for the next poll.
        std::vector<int> ids;
        for (auto& [id, d] : pending_) ids.push_back(id);
        for (int id : ids) {
            if (!pending_.count(id) || !responder) continue;
            Request r = byId(id);
            if (auto resp = responder(r)) complete(id, *resp);
        }
    }
    void answer(int id, const platform::HttpResponse& resp) { complete(id, resp); }
    bool isPending(int id) const { return pending_.count(id) > 0; }

    // Compares only the end of the URL, so a test can ask for "/timestamp" without the server's
    // base address. Results keep the order of sending.
    std::vector<Request> to(const std::string& path) const {
        std::vector<Request> out;
        for (const auto& r : requests)
            if (r.url.size() >= path.size() && r.url.compare(r.url.size() - path.size(), path.size(), path) == 0)
                out.push_back(r);
        return out;
    }

private:
    int add(const char* method, const std::string& url, const std::string& body, const std::string& type,
            const Headers& headers, double timeout, Done done) {
        int id = next_++;
        // A client can be used with no world alive; the time of sending is then 0.
        auto* w = engine::World::currentOrNull();
        requests.push_back({id, method, url, body, type, timeout, w ? w->time().realtimeSinceStartup : 0, headers});
        pending_[id] = std::move(done);
        return id;
    }
    // Searches the full log. An unknown id gives a blank request with id 0, a number never handed
    // out because ids start at 1.
    Request byId(int id) const {
        for (const auto& r : requests)
            if (r.id == id) return r;
        return {};
    }
    void complete(int id, const platform::HttpResponse& resp) {
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        // The callback is moved out and its entry erased before the call, so the callback sees
        // this request as finished and may freely send or cancel others. Answering the same id
        // twice does nothing the second time.
        Done d = std::move(it->second);
        pending_.erase(it);
        if (d) d(resp);
    }
    // An ordered map with rising ids makes poll() answer in the order of sending.
    std::map<int, Done> pending_;
    int next_ = 1;
};

// The attribution listener is discarded, so no attribution arrives through this bridge; start()
// passes the text "organic" directly.
class FakeAdSdk : public platform::AdSdkBridge {
public:
    platform::DeviceInfo info{"quintile", "com.quintile.game", "1.0.0", "device-4242", "adid-9999"};
    platform::DeviceInfo deviceInfo() const override { return info; }
    void setAttributionListener(std::function<void(const platform::Attribution&)>) override {}
    void logEvent(const std::string& name, const std::map<std::string, std::string>& params) override {
        events.emplace_back(name, params);
    }
    void setDebug(bool on) override { debug_ = on; }
    bool debug() const override { return debug_; }
    // Kept in call order with repeats, so tests can count events as well as find them.
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> events;

private:
    bool debug_ = false;
};

// The key must be one that AesEncryptorBase64 accepts, because the result is dereferenced at once.
inline platform::HttpResponse sealed(const std::string& json, const std::string& key = KEY) {
    return {200, *RdmBase::AesEncryptorBase64(json, key), ""};
}
// Status 0 with an error text stands for a connection that never happened, unlike the 404 of an
// unknown route.
inline platform::HttpResponse down() { return {0, "", "connection refused"}; }
// The fallback text makes a failed comparison show that decryption was the problem.
inline std::string opened(const FakeHttp::Request& r) {
    auto plain = RdmBase::AesDecryptorBase64(r.body, KEY);
    return plain ? *plain : std::string("<not decryptable>");
}

// A small profile: PayPal with fractions and whole-balance tiers, Amazon in whole units with
// tiers judged by random earnings.
inline const std::string PROFILE = R"({"isSuccess":true,"data":{"returnType":"pass","mulit_currency":[
 {"currency":"PayPal","is_float":"1",
  "item_configs":[{"item_name":"PayPal 5","value":"5","item_conditions":[{"name":"show_ad_number","param":"3","op":">="}]},
                  {"item_name":"PayPal 10","value":"10","item_conditions":[]}],
  "pop_rules":[{"name":"event_with_interval","pick_condition":"ad","param":"2","event":"MergePP"},
               {"name":"event_with_rate","pick_condition":"direct","param":"100","event":"ComboPP"},
               {"name":"event_with_rate","pick_condition":"direct","param":"100","event":"FixTaskPP","coin_rule_name":"fixed_coin","coin_num":"0.02"}],
  "cash_rule":{"name":"cost_total","params":[{"param":"0,0.1,0.5"},{"param":"5,0.01,0.05"},{"param":"10,0.001,0.005"}]}},
 {"currency":"Amazon","is_float":"0",
  "item_configs":[],
  "pop_rules":[{"name":"event_with_rate","pick_condition":"nopop","param":"100","event":"FreeAM"}],
  "cash_rule":{"name":"rand_cost_total","params":[{"param":"0,1,3"}]}}]}})";

// This is plain text; a handler must pass it through sealed() before serving it, as onConfig does
// with PROFILE.
inline const std::string CLOSED = R"({"isSuccess":false})";

// Memory stores, fakes, a temporary data folder and a world with a fixed clock. Requests are
// answered by route; by default the configuration answers PROFILE; time and redeem requests
// stay pending.
class RdmFixture : public ::testing::Test {
protected:
    // Static because it runs while the members are still being built. The fixed seed and virtual
    // clock make each run repeatable.
    static engine::WorldConfig worldConfig() {
        engine::WorldConfig c;
        c.seed = 7;
        c.virtualTime = true;
        c.baseEpoch = EPOCH;
        c.systemZone = false;
        return c;
    }

    // Declared first, so the world is built before the other members and destroyed after them.
    engine::World w{worldConfig()};
    testsupport::TestServices ts;
    testsupport::TempDir dir;
    FakeHttp http;
    FakeAdSdk sdk;
    int poller = 0;

    // The responder looks these handlers up on each call, so a test may replace one at any time
    // and pending requests meet the new one at the next poll.
    FakeHttp::Responder onConfig = [](const FakeHttp::Request&) { return std::optional(sealed(PROFILE)); };
    FakeHttp::Responder onTime = [](const FakeHttp::Request&) { return std::optional<platform::HttpResponse>(); };
    FakeHttp::Responder onSubmit = [](const FakeHttp::Request&) { return std::optional<platform::HttpResponse>(); };

    RdmFixture() {
        auto& s = ts.services;
        s.http = &http;
        s.adSdk = &sdk;
        s.dataDir = dir.path;
        s.settings.rewardServerUrl = BASE;
        s.settings.rewardKey = KEY;
        // URLs must match in full. Anything else gets a 404 at once, so a wrong address does not
        // linger as a pending request.
        http.responder = [this](const FakeHttp::Request& r) -> std::optional<platform::HttpResponse> {
            if (r.url == std::string(BASE) + "/mulitConfigV2_1") return onConfig(r);
            if (r.url == std::string(BASE) + "/timestamp") return onTime(r);
            if (r.url == std::string(BASE) + "/submitV2_1") return onSubmit(r);
            return platform::HttpResponse{404, "", ""};
        };
        poller = w.addPoller([this] { http.poll(); });
    }
    // The listener, the engine and the time helper are static state that would leak into the next
    // test. They are reset here, in the destructor body, while the fakes still exist. The poller
    // captures this, so it must go too.
    ~RdmFixture() override {
        RdmApi::SetRedeemSettledListener(nullptr);
        RdmSdk::Destroy();
        ServerTimeHelper::reset();
        w.removePoller(poller);
    }

    // Steps whole frames at 60 per second, rounded to the nearest: 0.5 seconds gives 30 frames,
    // 0.01 gives one and 0.005 gives none.
    void run(double seconds) {
        long n = std::lround(seconds * 60);
        for (long i = 0; i < n; ++i) w.frame(1 / 60.f);
    }

    // Starts the engine and runs until the start has finished.
    RdmStatus start() {
        RdmApi::Init(InitInfo(sdk.info, "organic"), RdmApi::OpenRdmSuccess{}, RdmApi::OpenRdmFail{});
        // The limit of 2400 frames, 40 virtual seconds, keeps a start that never finishes from
        // hanging the test; INITING is then returned.
        for (int i = 0; i < 60 * 40 && RdmSdk::rdmStatus == RdmStatus::INITING; ++i) w.frame(1 / 60.f);
        return RdmSdk::rdmStatus;
    }

    // A new run on the same stores and data folder.
    void restart() {
        // Only the engine and the time helper are reset. The world clock runs on and the request
        // log keeps its entries, so tests that count requests must allow for earlier ones. Call
        // start() afterwards.
        RdmSdk::Destroy();
        ServerTimeHelper::reset();
    }

    // Returns void because ASSERT_TRUE needs it, and a failure leaves only this helper, not the
    // calling test. The text is handed over unchanged, so a test can plant a damaged copy.
    void writeStoredCopy(const std::string& text) {
        ASSERT_TRUE(RdmBase::SaveFile(RdmConfigManager::fileName, text));
    }
    // Empty when no copy has been saved.
    std::optional<std::string> storedCopy() { return RdmBase::LoadFile(RdmConfigManager::fileName); }
};

}  // namespace rdmtest
