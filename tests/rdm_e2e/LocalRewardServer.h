/*
 * Runs a reward server for one test and points both sides at it: the constructor builds and starts
 * it, and flags() hands the headless binary the matching address, key and a fixed seed. Port 0
 * leaves the choice of port to the system, so url(), admin() and get() ask the running server for
 * it. dir is declared before server and so is destroyed after it, which keeps the database
 * directory in place until the server has stopped.
 */
#pragma once
// The local reward server in-process, on a free loopback port, with its admin endpoints.
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RewardServer.h"
#include "support/Quintile.h"

namespace rdme2e {

inline const std::string kKey = "Qn7dE2e5TestKey1";

struct LocalRewardServer {
    testsupport::TempDir dir;
    std::unique_ptr<rewardserver::RewardServer> server;
    explicit LocalRewardServer(const std::string& profile = "full.json") {
        rewardserver::ServerOptions o;
        o.key = kKey;
        o.profilesDir = std::string(QUINTILE_SOURCE_DIR) + "/tools/reward_server/profiles";
        o.configFile = o.profilesDir + "/" + profile;
        o.dbPath = dir.path + "/server.db";
        o.port = 0;
        std::string err;
        server = rewardserver::RewardServer::create(o, &err);
        EXPECT_TRUE(server) << err;
        if (server) {
            EXPECT_TRUE(server->start());
        }
    }
    ~LocalRewardServer() {
        if (server) server->stop();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
    nlohmann::json admin(const std::string& path, const nlohmann::json& body) {
        httplib::Client c("127.0.0.1", server->port());
        auto r = c.Post(path.c_str(), body.dump(), "application/json");
        // No response gives a null json; a malformed body gives a discarded value, since
        // exceptions are turned off.
        return r ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
    }
    nlohmann::json get(const std::string& path) {
        httplib::Client c("127.0.0.1", server->port());
        auto r = c.Get(path.c_str());
        return r ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
    }
    nlohmann::json requests() { return get("/admin/requests"); }
    // Every stored redeem request (the server's SQLite rows).
    nlohmann::json redeems() { return get("/admin/redeems")["redeems"]; }
    // Indexing a null json yields another null whose size is 0.
    size_t configRequests() { return requests()["config"].size(); }
    std::vector<std::string> flags() const { return {"--reward-server", url(), "--reward-key", kKey, "--seed", "11"}; }
};

}  // namespace rdme2e
