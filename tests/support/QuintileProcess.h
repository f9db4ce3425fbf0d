#pragma once
// The game binary as a child process driven line by line: each command goes to its standard
// input as the script arrives, each answer is read as it comes, and the child can be killed
// at any instant (SIGKILL: no quit hooks, no saves).
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testsupport {

class QuintileProcess {
public:
    // Starts `quintile --headless --data-dir DIR --script -` with extra flags; stderr goes to
    // DIR/stderr.txt.
    QuintileProcess(const std::string& dataDir, const std::vector<std::string>& extraArgs);
    ~QuintileProcess();  // kills the child when it still runs
    QuintileProcess(const QuintileProcess&) = delete;
    QuintileProcess& operator=(const QuintileProcess&) = delete;

    bool running() const { return pid_ > 0; }
    bool send(const std::string& line);
    // The next answer line, or nothing when none comes within the (real) time-out.
    std::optional<nlohmann::json> answer(double timeoutSeconds = 30);
    // send + answer; a missing answer reads as {"ok":false,"error":"no answer"}.
    nlohmann::json command(const std::string& line, double timeoutSeconds = 30);
    // Runs `until` on a condition and answers whether it held.
    bool until(const std::string& what, double gameSeconds);
    void kill();
    // Closes the script and waits: the exit code, -1 when it did not end normally.
    int finish();

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
};

}  // namespace testsupport
