// The reward server's request handling in-process: framing, limits, routing and the handlers,
// with no socket. The first byte picks what the rest is: 0-3 a raw request, 4-5 a sealed
// configuration or redeem body, 6-7 an admin request's JSON body.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "RewardServer.h"
#include "ServerOptions.h"
#include "platform/net/Crypto.h"
#include "platform/store/Base64.h"

namespace {

constexpr const char* kKey = "Fz3kQ8pL2mW7rT4n";

// Builds the one server that takes every input of the process. A fresh folder keeps its database
// apart from other runs, and a server that cannot be created traps at once, since otherwise the
// target would run on with nothing to test.
std::unique_ptr<rewardserver::RewardServer> makeServer() {
    char tmpl[] = "/tmp/quintile-fuzz-rs-XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    rewardserver::ServerOptions o;
    o.key = kKey;
    o.configFile = std::string(QUINTILE_SOURCE_DIR) + "/tools/reward_server/profiles/full.json";
    o.dbPath = std::string(dir ? dir : "/tmp") + "/redeem.db";
    o.instantDelays = true;
    o.keptRequests = 200;
    o.keptRequestBytes = 1u << 20;
    std::string why;
    auto server = rewardserver::RewardServer::create(o, &why);
    if (!server) __builtin_trap();
    return server;
}

// Content-Length is counted from the body, so the framing holds and the input is spent on the
// handler; broken framing is left to the raw requests.
std::string post(const std::string& path, const std::string& type, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:-1\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

// The server is kept between inputs, so whatever state one request leaves in it is there for the
// next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto server = makeServer();
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const char* admin[] = {"/admin/fault", "/admin/profile", "/admin/clock", "/admin/redeem_policy", "/admin/reset"};
    switch (data[0] & 7) {
        case 4:
        case 5: {
            // Sealed with the key the server was given, so the input's bytes are what it finds
            // after decryption.
            const std::string sealed = platform::base64Encode(*platform::crypto::aes128EcbEncrypt(kKey, rest));
            server->answerRaw(post((data[0] & 1) ? "/submitV2_1" : "/mulitConfigV2_1", "text/plain", sealed));
            break;
        }
        case 6:
        case 7:
            // The low three bits chose the case, the upper five choose the path. Byte 38 gives 38
            // & 7 = 6 and 38 >> 3 = 4: it posts to /admin/reset and, as 4 % 4 is 0, also asks for
            // the request list.
            server->answerRaw(post(admin[(data[0] >> 3) % std::size(admin)], "application/json", rest));
            if ((data[0] >> 3) % 4 == 0) server->answerRaw("GET /admin/requests HTTP/1.1\r\nHost: 127.0.0.1:-1\r\n\r\n");
            break;
        default: server->answerRaw(rest); break;
    }
    return 0;
}
