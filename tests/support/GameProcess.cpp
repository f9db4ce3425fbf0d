/*
 * Forks the game with a pipe on its standard input and another on its standard output, writes
 * commands to the first and parses the JSON lines that come back on the second. Bytes gather in
 * buf_ through readSome and takeLine cuts whole lines off its front, so an answer split over
 * several reads is joined. A pid_ above 0 means a child not yet reaped; wait sets it back to -1,
 * so that kill and finish reap it only once.
 */
#include "support/GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace testsupport {

GameProcess::GameProcess(const std::string& dataDir, const std::string& stderrPath,
                         const std::vector<std::string>& extraFlags) {
    std::vector<std::string> args = {QUINTILE_BIN, "--headless", "--data-dir", dataDir, "--script", "-"};
    args.insert(args.end(), extraFlags.begin(), extraFlags.end());
    int toChild[2], fromChild[2];
    // Close-on-exec keeps the child from holding the write end of its own input, which would stop
    // it from ever seeing end of file once in_ is closed. The copies dup2 makes at 0 and 1 don't
    // carry the flag and survive execv.
    if (pipe2(toChild, O_CLOEXEC) != 0) return;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        if (err >= 0) dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers that fork
        // copied from the test.
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return;
    }
    pid_ = pid;
    in_ = toChild[1];
    out_ = fromChild[0];
    // Room for every answer of a script, so that a child nobody reads from yet never blocks.
    fcntl(out_, F_SETPIPE_SZ, 1 << 20);
    signal(SIGPIPE, SIG_IGN);  // a child killed mid-script must not take the test with it
}

GameProcess::~GameProcess() {
    if (pid_ > 0) kill();
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

void GameProcess::send(const std::string& line) {
    if (in_ < 0) return;
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the child is gone
        done += static_cast<size_t>(n);
    }
}

bool GameProcess::readSome(int timeoutMs) {
    if (out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs);
    if (r <= 0) return false;
    char chunk[65536];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buf_.append(chunk, static_cast<size_t>(n));
    return true;
}

// A line that isn't valid JSON is still removed from buf_ and comes back as a discarded value, not
// an exception.
std::optional<nlohmann::json> GameProcess::takeLine() {
    const auto nl = buf_.find('\n');
    if (nl == std::string::npos) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(buf_.substr(0, nl), nullptr, false);
    buf_.erase(0, nl + 1);
    return j;
}

std::optional<nlohmann::json> GameProcess::next(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (auto line = takeLine()) return line;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !readSome(static_cast<int>(left))) return takeLine();
    }
}

nlohmann::json GameProcess::ask(const std::string& line) {
    send(line);
    auto a = next();
    return a ? *a : nlohmann::json();
}

int GameProcess::wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<nlohmann::json> GameProcess::kill() {
    std::vector<nlohmann::json> out;
    if (pid_ <= 0) return out;
    ::kill(pid_, SIGKILL);
    wait();
    // The pipe outlives the child, so what it wrote before the signal can still be read here. A
    // last line cut short of its newline stays in buf_ and is not returned.
    while (readSome(0)) {
    }
    while (auto line = takeLine()) out.push_back(*line);
    return out;
}

int GameProcess::finish() {
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    // Draining comes before wait, since a child blocked on a full pipe would never exit.
    while (readSome(60000)) {
    }
    return pid_ > 0 ? wait() : -1;
}

}  // namespace testsupport
