#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "ServerOptions.h"

namespace rewardserver {

// The local reward server: the game's three exchanges on 127.0.0.1, redeem requests kept in
// SQLite, and loopback-only admin endpoints under /admin/ that inject faults, swap the
// configuration profile, set the server clock and the redeem policy, and list what arrived.
//
// Exchanges (bodies are Base64 of AES-128-ECB/PKCS7 sealed JSON, Content-Type text/plain):
//   POST /mulitConfigV2_1  request {gameId, system, packageName, deviceId, idfa, channel, appVersion}
//                          answer  the current profile document, as stored in its file
//   POST /submitV2_1       request {gameId, packageName, system, deviceId, idfa,
//                                   cashInfo {amount, paypalAccount, email, itemName, itemValue, itemCurrency},
//                                   achievement {stored key: text, ...}}
//                          answer  {isSuccess: true, data: {reviewId, timestamp (s)}} or {isSuccess: false, msg}
//   GET  /timestamp        answer  {timestamp (ms)}, plain JSON
// A request that does not open (Base64, key, padding, JSON) or lacks a member answers 400.
// A redeem carries its client-made request id in the Idempotency-Key header: one row per id,
// and a repeated id is answered with the first answer from that row, whatever its body. A
// redeem is accepted only when the item (with that value) is served for that currency, or is
// "AllAmount", and the amount covers the value; otherwise it is refused and stored refused.
class RewardServer {
public:
    // Checks the key, reads the first profile and opens the database; answers nothing, with a
    // reason in *error, when one of them fails.
    static std::unique_ptr<RewardServer> create(ServerOptions options, std::string* error);
    ~RewardServer();
    RewardServer(const RewardServer&) = delete;
    RewardServer& operator=(const RewardServer&) = delete;

    int bind();  // binds 127.0.0.1:port; answers the bound port, or -1
    void run();  // serves on this thread until stop(); bind() first
    bool start();  // bind() when needed and serve on a thread of its own; answers once connections are accepted
    void stop();   // from any thread; also ends delays that are being injected
    int port() const;
    // Answers one raw HTTP request in memory, through the same limits and handlers as a
    // connection from peerAddr (no socket, no port bound needed): for fuzzing and tests.
    std::string answerRaw(std::string_view request, const std::string& peerAddr = "127.0.0.1");

private:
    struct Impl;
    explicit RewardServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace rewardserver
