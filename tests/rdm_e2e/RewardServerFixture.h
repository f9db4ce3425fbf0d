/*
 * Each Server starts a reward server in its constructor and stops it in its destructor, with a
 * database in its own temporary folder, so no stored redeem passes from one test to another. In
 * between, flags() points a game process at it, and the admin calls inject faults and read back
 * over HTTP what it recorded.
 */
#pragma once
// The local reward server in-process on a free loopback port, with its admin endpoints, for
// tests that run the game binary against it.
#include <gtest/gtest.h>

#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "RewardServer.h"
#include "support/Quintile.h"

namespace rdme2e {

using nlohmann::json;

inline const std::string kKey = "Qn7dE2e5TestKey1";

struct Server {
    // Declared before server, so destroyed after it: the folder outlives the server whose database
    // is in it.
    testsupport::TempDir dir;
    std::unique_ptr<rewardserver::RewardServer> server;
    explicit Server(const std::string& profile = "full.json") {
        rewardserver::ServerOptions o;
        o.key = kKey;
        o.profilesDir = std::string(QUINTILE_SOURCE_DIR) + "/tools/reward_server/profiles";
        o.configFile = o.profilesDir + "/" + profile;
        o.dbPath = dir.path + "/server.db";
        // Port 0 lets the system choose, so later code asks server->port() rather than reading
        // this option.
        o.port = 0;
        std::string err;
        server = rewardserver::RewardServer::create(o, &err);
        EXPECT_TRUE(server) << err;
        if (server) {
            EXPECT_TRUE(server->start());
        }
    }
    ~Server() {
        if (server) server->stop();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
    json admin(const std::string& path, const json& body) {
        httplib::Client c("127.0.0.1", server->port());
        auto r = c.Post(path.c_str(), body.dump(), "application/json");
        // No reply gives a null json; a body that is not JSON gives a discarded value instead of
        // an exception.
        return r ? json::parse(r->body, nullptr, false) : json();
    }
    json adminGet(const std::string& path) {
        httplib::Client c("127.0.0.1", server->port());
        auto r = c.Get(path.c_str());
        return r ? json::parse(r->body, nullptr, false) : json();
    }
    json requests() { return adminGet("/admin/requests"); }
    size_t configRequests() { return requests()["config"].size(); }
    size_t submitRequests() { return requests()["submit"].size(); }
    // Every stored redeem row.
    json redeems() { return adminGet("/admin/redeems")["redeems"]; }
    std::vector<std::string> flags() const { return {"--reward-server", url(), "--reward-key", kKey, "--seed", "11"}; }
};

}  // namespace rdme2e
