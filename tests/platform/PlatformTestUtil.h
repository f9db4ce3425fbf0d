#pragma once
// Small helpers shared by the store, settings and log tests.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/Log.h"
#include "support/Quintile.h"

namespace platformtest {

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline int fileMode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

inline bool fileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

inline bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Sends the log to a file of its own (and not to stderr) while alive.
class LogCapture {
public:
    explicit LogCapture(const std::string& dir, platform::log::Level min = platform::log::Level::Debug)
        : path_(dir + "/capture.log") {
        platform::log::setStderr(false);
        platform::log::setMinLevel(min);
        platform::log::openFile(path_);
    }
    ~LogCapture() {
        platform::log::closeFile();
        platform::log::setStderr(true);
        platform::log::setMinLevel(platform::log::Level::Info);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::string text() const { return testsupport::readFile(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Sets the umask for one scope, so a test sees the mode the code asks for, not the umask's.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t old_;
};

}  // namespace platformtest
