#pragma once
#include <string>
#include <string_view>

namespace platform::log {

enum class Level { Debug, Info, Warn, Error };

// Lines go to stderr and, once a file is opened, to the log file as well. Never to stdout:
// stdout belongs to the command-script driver.
void write(Level level, std::string_view line);
inline void debug(std::string_view s) { write(Level::Debug, s); }
inline void info(std::string_view s) { write(Level::Info, s); }
inline void warn(std::string_view s) { write(Level::Warn, s); }
inline void error(std::string_view s) { write(Level::Error, s); }

bool openFile(const std::string& path);
void closeFile();
void setMinLevel(Level level);
void setStderr(bool enabled);
// Masks an e-mail address for logs: "jo***@example.com".
std::string maskEmail(std::string_view email);

}  // namespace platform::log
