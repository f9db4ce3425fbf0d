#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "GuardedServer.h"

namespace rewardserver {

struct ServerOptions {
    std::string key;          // the shared 16-character AES key; never logged
    std::string configFile;   // the profile served at start and after /admin/reset
    std::string profilesDir;  // where /admin/profile looks; empty: the folder of configFile
    std::string dbPath;       // SQLite file of redeem requests (created when missing)
    int port = 0;             // 0 picks a free port
    bool logRequests = false; // one line per request on stderr: method, path, status (no bodies)
    ConnectionLimits limits;  // per connection: head and body sizes, time-outs
    // /admin/requests keeps the latest requests only: at most this many, and their entries
    // (decrypted bodies included) within this many bytes; older ones are dropped and counted.
    size_t keptRequests = 1000;
    size_t keptRequestBytes = 8u << 20;
    bool instantDelays = false;  // fuzzing: an injected delay ends at once
};

// The key is exactly 16 ASCII letters or digits, as the game's settings hold it.
bool isValidKey(std::string_view key);

// Reads the "rewardKey" member of a quintile.json settings file. Answers nothing, with a
// reason that never contains the key, when the file or the member is unusable.
std::optional<std::string> keyFromSettingsFile(const std::string& path, std::string* error);

// The admin endpoints answer only peers on this machine's loopback address.
bool isLoopbackPeer(std::string_view remoteAddr);

// A profile reference from the admin API: a bare name ("closed") or a file name
// ("closed.json") of letters, digits, '_' and '-'. Answers the file name, or nothing for
// anything that could leave the profiles folder.
std::optional<std::string> profileFileName(std::string_view nameOrFile);

// A peer's text as it may be logged or listed: printable ASCII as it is, a backslash doubled,
// every other byte (control bytes, escape sequences, anything not ASCII) as \xHH.
std::string printable(std::string_view text);

}  // namespace rewardserver
