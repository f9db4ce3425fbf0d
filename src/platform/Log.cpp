#include "platform/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace platform::log {
namespace {

struct State {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::atomic<int> minLevel{static_cast<int>(Level::Info)};
    std::atomic<bool> toStderr{true};
};

// Never destroyed: static destructors elsewhere may still log during exit.
State& state() {
    static State* s = new State;
    return *s;
}

const char* levelName(Level l) {
    switch (l) {
        case Level::Debug: return "DEBUG";
        case Level::Info: return "INFO";
        case Level::Warn: return "WARN";
        case Level::Error: return "ERROR";
    }
    return "?";
}

// UTC, so lines from a device in any time zone sort and compare directly.
void appendTimestamp(std::string& out) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];  // sized for any int fields, to keep -Wformat-truncation quiet
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms < 0 ? ms + 1000 : ms));
    out += buf;
}

// One record per line: control characters in a message (newlines above all) are escaped so a
// message can neither split its record nor forge another.
void appendEscaped(std::string& out, std::string_view line) {
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((u < 0x20 && c != '\t') || u == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
}

size_t utf8Length(unsigned char lead) {
    if (lead >= 0xf0) return 4;
    if (lead >= 0xe0) return 3;
    if (lead >= 0xc0) return 2;
    return 1;
}

}  // namespace

void write(Level level, std::string_view line) {
    State& s = state();
    if (static_cast<int>(level) < s.minLevel.load(std::memory_order_relaxed)) return;
    std::string text;
    text.reserve(line.size() + 40);
    appendTimestamp(text);
    text += " [";
    text += levelName(level);
    text += "] ";
    appendEscaped(text, line);
    text += '\n';
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.toStderr.load(std::memory_order_relaxed)) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    if (s.file) {
        std::fwrite(text.data(), 1, text.size(), s.file);
        std::fflush(s.file);
    }
}

bool openFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        warn("cannot open log file " + path);
        return false;
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = f;
    return true;
}

void closeFile() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

void setMinLevel(Level level) { state().minLevel.store(static_cast<int>(level)); }
void setStderr(bool enabled) { state().toStderr.store(enabled); }

std::string maskEmail(std::string_view email) {
    if (email.empty()) return {};
    const size_t at = email.rfind('@');
    if (at == std::string_view::npos) return "***";  // not an address: show nothing of it
    const std::string_view local = email.substr(0, at);
    // Keep at most two leading characters, and never more than half of a short local part.
    size_t points = 0;
    for (size_t k = 0; k < local.size(); k += utf8Length(static_cast<unsigned char>(local[k]))) ++points;
    const size_t keep = points >= 4 ? 2 : points >= 2 ? 1 : 0;
    size_t cut = 0;
    for (size_t n = 0; n < keep && cut < local.size(); ++n) cut += utf8Length(static_cast<unsigned char>(local[cut]));
    std::string out(local.substr(0, std::min(cut, local.size())));
    out += "***";
    out += email.substr(at);
    return out;
}

}  // namespace platform::log
