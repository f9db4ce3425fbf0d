#pragma once
#include <optional>
#include <string>

namespace platform {

// What is not scene data, from quintile.json in the data folder (created on first run, mode
// 0600 because it holds the reward key). Command-line flags override it.
struct Settings {
    std::string rewardServerUrl;   // "rewardServerUrl"
    std::string rewardKey;         // "rewardKey": the reward server's 16-character AES key; never logged
    std::string termsUrl = "https://quintile.example/terms";      // "termsUrl"
    std::string privacyUrl = "https://quintile.example/privacy";  // "privacyUrl"
    std::string supportEmail = "support@quintile.example";        // "supportEmail"
    bool cashFeaturesEnabled = true;  // "cashFeaturesEnabled": the kill switch (false keeps the reward gate closed)
    bool rdmDebug = false;            // "rdmDebug": the advertising SDK's debug switch (reward engine logs)
    bool resumeGame = true;           // "resumeGame": a game left unfinished is played on at the next start

    // Reads path, creating it with the defaults when missing. Unknown members are kept as
    // they are; a malformed file is logged and the defaults are used (the file is not rewritten).
    static Settings load(const std::string& path);
    // Writes the members above over raw (so unknown members survive, in their order), to a
    // temporary file of mode 0600 that then replaces path. False (logged) when it cannot.
    bool save(const std::string& path) const;

    std::string raw;  // the JSON object last loaded from the file; "" when there was none
};

// A key kept in a file of its own, so that it is never on a command line (where any user of
// the machine can read it): the file's first line without surrounding blanks. A file open to
// other users is restricted to 0600, with a warning. Nothing, with a reason that never holds
// the key, when the file is missing, unreadable or empty.
std::optional<std::string> readKeyFile(const std::string& path, std::string* why);

}  // namespace platform
