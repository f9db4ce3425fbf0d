/*
 * Reads the settings from a JSON file, writes them back, and reads a key from a separate text
 * file. Both readers go through readFile(), which tells a missing file from an unreadable one, so
 * that load() creates a file only when there is none. load() starts from the defaults, replaces
 * the members it finds with the right type, and keeps the whole parsed object in raw. save()
 * starts from raw, so members this code does not know survive a rewrite in their old order.
 */
#include "platform/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;  // keeps the file's member order when it is rewritten

enum class ReadResult { Ok, Missing, Failed };

// what names the file in the log ("settings", "key file"); it holds the reward key.
ReadResult readFile(const std::string& path, const char* what, std::string* text, std::string* why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        *why = std::strerror(errno);
        return ReadResult::Failed;
    }
    // Checks the open descriptor rather than the path, so the file tested is the one read. Mode
    // 0644 leaves 044 and is tightened; devices and pipes are left alone.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
        log::warn(std::string(what) + " " + path + " holds the reward key but was open to other users; restricting it to 0600");
        ::fchmod(fd, 0600);
    }
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::strerror(errno);
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        text->append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

// A missing member leaves out as it was, so the caller must have put the default there.
void readString(const Json& j, const char* name, const std::string& path, std::string& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_string())
        out = it->get<std::string>();
    else
        log::warn("settings " + path + ": \"" + name + "\" is not a string; using the default");
}

void readBool(const Json& j, const char* name, const std::string& path, bool& out) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_boolean())
        out = it->get<bool>();
    else
        log::warn("settings " + path + ": \"" + name + "\" is not true or false; using the default");
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write() may take only part: after 60 of 100 bytes, the next pass sends the last 40.
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

Settings Settings::load(const std::string& path) {
    Settings s;
    std::string text, why;
    switch (readFile(path, "settings", &text, &why)) {
        case ReadResult::Missing:
            // save() logs its own failure; the defaults are returned either way.
            if (s.save(path)) log::info("created settings " + path);
            return s;
        case ReadResult::Failed:
            log::error("cannot read settings " + path + " (" + why + "); using the defaults");
            return s;
        case ReadResult::Ok: break;
    }
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        log::error("settings " + path + " are not a JSON object; using the defaults and leaving the file as it is");
        return s;
    }
    readString(j, "rewardServerUrl", path, s.rewardServerUrl);
    readString(j, "rewardKey", path, s.rewardKey);
    readString(j, "termsUrl", path, s.termsUrl);
    readString(j, "privacyUrl", path, s.privacyUrl);
    readString(j, "supportEmail", path, s.supportEmail);
    readBool(j, "cashFeaturesEnabled", path, s.cashFeaturesEnabled);
    readBool(j, "rdmDebug", path, s.rdmDebug);
    readBool(j, "resumeGame", path, s.resumeGame);
    // Only a warning: a key of another length is still kept, and an empty one passes silently.
    if (!s.rewardKey.empty() && s.rewardKey.size() != 16)
        log::warn("settings " + path + ": \"rewardKey\" has " + std::to_string(s.rewardKey.size()) +
                  " characters instead of 16");
    s.raw = j.dump();
    return s;
}

std::optional<std::string> readKeyFile(const std::string& path, std::string* why) {
    std::string text, reason;
    switch (readFile(path, "key file", &text, &reason)) {
        case ReadResult::Missing:
            if (why) *why = "key file " + path + " does not exist";
            return std::nullopt;
        case ReadResult::Failed:
            if (why) *why = "cannot read key file " + path + " (" + reason + ")";
            return std::nullopt;
        case ReadResult::Ok: break;
    }
    // Only the first line counts, so a blank first line is an empty key even if text follows.
    // Spaces, tabs and a carriage return around the key are dropped.
    const std::string line = text.substr(0, text.find('\n'));
    const auto first = line.find_first_not_of(" \t\r"), last = line.find_last_not_of(" \t\r");
    if (first == std::string::npos) {
        if (why) *why = "key file " + path + " is empty";
        return std::nullopt;
    }
    return line.substr(first, last - first + 1);
}

bool Settings::save(const std::string& path) const {
    Json j = raw.empty() ? Json::object() : Json::parse(raw, nullptr, false);
    // With no usable raw, the file is built from the known members alone.
    if (j.is_discarded() || !j.is_object()) j = Json::object();
    j["rewardServerUrl"] = rewardServerUrl;
    j["rewardKey"] = rewardKey;
    j["termsUrl"] = termsUrl;
    j["privacyUrl"] = privacyUrl;
    j["supportEmail"] = supportEmail;
    j["cashFeaturesEnabled"] = cashFeaturesEnabled;
    j["rdmDebug"] = rdmDebug;
    j["resumeGame"] = resumeGame;
    // Replace rather than throw on a string that is not UTF-8 (flags can put anything here).
    const std::string text = j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

    // Write aside and rename, so a crash leaves the old file or the new one, never half of one.
    const std::string tmp = path + ".tmp";
    ::unlink(tmp.c_str());
    // O_EXCL insists on a new file, so the 0600 mode applies from creation and no leftover file or
    // link is reused.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        log::error("cannot write settings " + path + ": " + std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0600);  // independent of the umask
    // Flush before the rename, or a crash could leave the new name on incomplete data.
    const bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    // close() may change errno, so the write or flush error is kept first.
    const int err = errno;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        log::error("cannot write settings " + path + ": " + std::strerror(ok ? errno : err));
        ::unlink(tmp.c_str());
        return false;
    }
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    // Syncing the folder makes the rename itself survive a power loss; a failure here is ignored,
    // since the new file is already in place.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace platform
