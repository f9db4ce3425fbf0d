#pragma once
// The game binary as a child process, headless, reading commands from a pipe: a test can talk
// to it command by command, or hand it a whole script and SIGKILL it at any instant.
#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class GameProcess {
public:
    // Runs QUINTILE_BIN --headless --data-dir dataDir --script - extraFlags..., its standard
    // error going to stderrPath.
    GameProcess(const std::string& dataDir, const std::string& stderrPath, const std::vector<std::string>& extraFlags);
    ~GameProcess();  // kills a child still running
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool running() const { return pid_ > 0; }
    void send(const std::string& line);
    // The next answer; nothing when none comes within timeoutMs or the child has ended.
    std::optional<nlohmann::json> next(int timeoutMs = 60000);
    // send, then next; a null json when no answer came.
    nlohmann::json ask(const std::string& line);
    // SIGKILL, then every complete answer the child had written.
    std::vector<nlohmann::json> kill();
    // Closes the script: the child runs its quit hooks and ends. Its exit code (-1: by a signal).
    int finish();

private:
    bool readSome(int timeoutMs);  // false on time-out or end of output
    std::optional<nlohmann::json> takeLine();
    int wait();

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buf_;
};

}  // namespace testsupport
