/*
 * Spawns the game with pipes on its standard input and output and talks to it line by line: until
 * builds a command, command sends it and takes one answer. Bytes past the first newline wait in
 * buffer_ for the next call. Answers are matched to commands by order alone, so each send needs
 * its own answer call to stay in step. kill and finish both reap the child and set pid_ to -1,
 * after which either does nothing more.
 */
#include "support/QuintileProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace testsupport {

QuintileProcess::QuintileProcess(const std::string& dataDir, const std::vector<std::string>& extraArgs) {
    std::vector<std::string> args = {QUINTILE_BIN, "--headless", "--data-dir", dataDir, "--script", "-"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0) return;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    const std::string err = dataDir + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    // If the child kept this write end of its own input, it would never see end of file when
    // finish closes in_.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    // Appending lets a second process on the same data directory add to stderr.txt instead of
    // emptying it.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    // These flags keep the parent's ends out of children spawned later; one that inherited in_
    // would hold this child's input open after finish closes it.
    fcntl(in_, F_SETFD, FD_CLOEXEC);
    fcntl(out_, F_SETFD, FD_CLOEXEC);
}

QuintileProcess::~QuintileProcess() {
    kill();
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

bool QuintileProcess::send(const std::string& line) {
    if (in_ < 0) return false;
    std::string l = line + "\n";
    const char* p = l.data();
    size_t left = l.size();
    while (left > 0) {
        ssize_t n = ::write(in_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::optional<nlohmann::json> QuintileProcess::answer(double timeoutSeconds) {
    using clock = std::chrono::steady_clock;
    // One deadline covers the whole answer: each pass polls only for the time left, so output
    // trickling in without a newline can't prolong the wait.
    const auto deadline = clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        if (size_t nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return nlohmann::json::parse(line, nullptr, false);
        }
        if (out_ < 0) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char buf[4096];
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        buffer_.append(buf, static_cast<size_t>(n));
    }
}

nlohmann::json QuintileProcess::command(const std::string& line, double timeoutSeconds) {
    if (!send(line)) return {{"ok", false}, {"error", "cannot send"}};
    auto a = answer(timeoutSeconds);
    if (!a) return {{"ok", false}, {"error", "no answer"}};
    return *a;
}

// gameSeconds travels inside the command, while the wait for the answer keeps command's default of
// 30 real seconds. No answer by then counts as false.
bool QuintileProcess::until(const std::string& what, double gameSeconds) {
    nlohmann::json cmd = {{"cmd", "until"}, {"what", what}, {"timeout", gameSeconds}};
    return command(cmd.dump()).value("ok", false);
}

void QuintileProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Reaps the child so that no zombie remains. out_ stays open, so answers already in the pipe
    // can still be read.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

int QuintileProcess::finish() {
    if (pid_ <= 0) return -1;
    if (in_ >= 0) {
        // Must come before waitpid: the child reads its script up to end of file, so waiting with
        // the pipe open could last forever.
        close(in_);
        in_ = -1;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
