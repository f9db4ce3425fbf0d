/*
 * Checks and converts text that comes from outside: the key, the settings file, a peer's address,
 * a profile name and text bound for a log. The functions share no state, and a refusal comes back
 * as false or an empty optional, so the caller has to test each result. A key read from a settings
 * file is returned as it stands there and still has to pass isValidKey.
 */
#include "ServerOptions.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace rewardserver {
namespace {

bool isAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

bool isValidKey(std::string_view key) {
    if (key.size() != 16) return false;
    for (char c : key)
        if (!isAlnum(c)) return false;
    return true;
}

std::optional<std::string> keyFromSettingsFile(const std::string& path, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("settings file cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // turns into an ordinary refusal.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("settings file is not a JSON object");
    const auto it = doc.find("rewardKey");
    if (it == doc.end() || !it->is_string()) return fail("settings file has no \"rewardKey\" text");
    return it->get<std::string>();
}

bool isLoopbackPeer(std::string_view remoteAddr) {
    return remoteAddr == "127.0.0.1" || remoteAddr == "::1" || remoteAddr == "::ffff:127.0.0.1";
}

std::optional<std::string> profileFileName(std::string_view nameOrFile) {
    std::string_view stem = nameOrFile;
    constexpr std::string_view ext = ".json";
    // The strict comparison leaves a bare ".json" whole, so its dot fails the character test
    // below. Only one extension is removed: "closed.json" becomes "closed", while "a.json.json"
    // becomes "a.json" and is refused.
    if (stem.size() > ext.size() && stem.substr(stem.size() - ext.size()) == ext) stem.remove_suffix(ext.size());
    if (stem.empty() || stem.size() > 64) return std::nullopt;
    for (char c : stem)
        if (!isAlnum(c) && c != '_' && c != '-') return std::nullopt;
    return std::string(stem) + std::string(ext);
}

std::string printable(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Without the cast a byte such as 0xe9 could be negative and index outside the hex table.
        // As unsigned it splits into 14 and 9 and comes out as \xe9.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace rewardserver
