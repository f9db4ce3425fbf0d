// The quintile-reward-server program as the run command and the end-to-end tests start it.
#include "platform/net/Crypto.h"
#include "platform/store/Base64.h"

#include <httplib.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// Handed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// AES-128 needs a 16-byte key; the refusal test uses the same text one character shorter and one
// longer.
const std::string kKey = "Ts9vQ2mX7pL4rB8n";  // a key for these tests only
const fs::path kProfiles = fs::path(QUINTILE_SOURCE_DIR) / "tools/reward_server/profiles";

struct Child {
    // -1 means nothing to clean up. Teardown must not pass it to kill(), where it would address
    // every process the user may signal.
    pid_t pid = -1;
    int out = -1;  // the child's stdout
};

// Runs one child at a time. A test spawns it, waits for the first output line, talks to it over
// HTTP, and reads the exit code before the error log. Teardown kills whatever is still running.
class BinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/quintile-rsbin-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (child_.pid > 0) {
            kill(child_.pid, SIGKILL);
            // Reaps the killed child and makes sure it has ended before its files are deleted.
            waitpid(child_.pid, nullptr, 0);
        }
        if (child_.out >= 0) close(child_.out);
        fs::remove_all(dir_);
    }

    void spawn(std::vector<std::string> args) {
        args.insert(args.begin(), QUINTILE_REWARD_SERVER_BIN);
        std::vector<char*> argv;
        // The pointers refer to the strings in args, which must not change or be reallocated from
        // here until the spawn.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        // Truncated on each spawn, so the error text belongs to the latest child.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(posix_spawn(&child_.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end has to go. With it open, a child that exits silently
        // would never produce end of file, and firstLine() would block forever.
        close(pipeFds[1]);
        child_.out = pipeFds[0];
    }

    // The first line of the child's stdout ("" when it ended without one).
    std::string firstLine() {
        // Blocks until a newline or the end of the output, which also makes the tests wait until
        // the server has announced its port.
        std::string line;
        char c;
        while (read(child_.out, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line;
    }

    int exitCode() {
        int status = 0;
        waitpid(child_.pid, &status, 0);
        // Once reaped, the process id may be reused, so it is forgotten here to keep teardown from
        // killing a stranger. Death by signal is reported as -1.
        child_.pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string errText() const {
        std::ifstream in(errPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::vector<std::string> baseArgs() const {
        // Port 0 lets the system choose a free port. The order matters: one test replaces the
        // config path by its index, 3.
        return {"--port", "0", "--config", (kProfiles / "full.json").string(), "--db", (dir_ / "redeem.db").string()};
    }

    fs::path errPath() const { return dir_ / "stderr.txt"; }

    fs::path dir_;
    Child child_;
};

TEST_F(BinaryTest, PrintsTheBoundPortFirstServesAndStopsOnSigterm) {
    auto args = baseArgs();
    args.insert(args.end(), {"--key", kKey});
    spawn(args);
    const std::string line = firstLine();
    ASSERT_FALSE(line.empty());
    // Rejects any other text on the line before stoi, which would accept trailing characters.
    ASSERT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line;
    const int port = std::stoi(line);
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    const std::string request = R"({"gameId":"g","system":"android","packageName":"p","deviceId":"device-secret-1",)"
                                R"("idfa":"idfa-secret-1","channel":"c","appVersion":"1"})";
    auto r = client.Post("/mulitConfigV2_1", platform::base64Encode(*platform::crypto::aes128EcbEncrypt(kKey, request)), "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    auto cipher = platform::base64DecodeToString(r->body);
    ASSERT_TRUE(cipher);
    EXPECT_TRUE(platform::crypto::aes128EcbDecrypt(kKey, *cipher).has_value());

    kill(child_.pid, SIGTERM);
    // Waiting for the exit first means the log is complete when it is read.
    EXPECT_EQ(exitCode(), 0);
    const std::string err = errText();
    EXPECT_NE(err.find("/mulitConfigV2_1"), std::string::npos) << "requests are logged by path";
    for (const std::string& secret : {kKey, std::string("device-secret-1"), std::string("idfa-secret-1"), r->body})
        EXPECT_EQ(err.find(secret), std::string::npos) << "the log holds a secret";
}

TEST_F(BinaryTest, TakesTheKeyFromTheSettingsFile) {
    const fs::path settings = dir_ / "quintile.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the child reads it.
    std::ofstream(settings) << R"({"rewardServerUrl":"http://127.0.0.1:1","rewardKey":")" << kKey << R"("})";
    auto args = baseArgs();
    args.insert(args.end(), {"--settings", settings.string()});
    spawn(args);
    const std::string line = firstLine();
    ASSERT_FALSE(line.empty());
    httplib::Client client("127.0.0.1", std::stoi(line));
    auto r = client.Get("/timestamp");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

// The key is absent, 15 characters, 17 characters, left out of the settings, or in a settings file
// that does not exist. An empty first line means the output ended without a port.
TEST_F(BinaryTest, RefusesToStartWithoutAUsableKey) {
    const fs::path noKey = dir_ / "nokey.json";
    std::ofstream(noKey) << R"({"rewardServerUrl":"http://127.0.0.1:1"})";
    const std::vector<std::vector<std::string>> extras = {
        {},
        {"--key", "Ts9vQ2mX7pL4rB8"},
        {"--key", "Ts9vQ2mX7pL4rB8n!"},
        {"--settings", noKey.string()},
        {"--settings", (dir_ / "missing.json").string()},
    };
    for (const auto& extra : extras) {
        auto args = baseArgs();
        args.insert(args.end(), extra.begin(), extra.end());
        spawn(args);
        EXPECT_EQ(firstLine(), "") << "started with a bad key";
        EXPECT_NE(exitCode(), 0);
        // The next spawn overwrites this descriptor and teardown closes just the last one, so it
        // is closed within the loop.
        close(child_.out);
        child_.out = -1;
        // These 15 characters begin both refused keys, so one search covers the two.
        EXPECT_EQ(errText().find("Ts9vQ2mX7pL4rB8"), std::string::npos) << "the refusal repeats the key";
    }
}

TEST_F(BinaryTest, RefusesAProfileWithErrorsAndPrintsItsFindings) {
    auto args = baseArgs();
    args[3] = (kProfiles / "malformed_nan_amount.json").string();
    args.insert(args.end(), {"--key", kKey});
    spawn(args);
    EXPECT_EQ(firstLine(), "") << "served a broken profile";
    // The finding names the JSON path of the bad value, so the profile's author can locate it.
    EXPECT_EQ(exitCode(), 2);
    EXPECT_NE(errText().find("$.data.mulit_currency[0].item_configs[0].value"), std::string::npos) << errText();
}

TEST_F(BinaryTest, LoggedPathsCannotCarryTerminalEscapes) {
    auto args = baseArgs();
    args.insert(args.end(), {"--key", kKey});
    spawn(args);
    const std::string line = firstLine();
    ASSERT_FALSE(line.empty());
    httplib::Client client("127.0.0.1", std::stoi(line));
    // Percent-decoded by the server: ESC [ 2 J clears a terminal, BEL rings it.
    auto r = client.Get("/%1b[2J%1b]0;owned%07/x");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    kill(child_.pid, SIGTERM);
    EXPECT_EQ(exitCode(), 0);
    const std::string err = errText();
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << "a raw escape reached the log";
    EXPECT_EQ(err.find('\x07'), std::string::npos);
    // The doubled backslash stands for a literal one: the log spells the control byte out as the
    // four characters \x1b. The printable parts of the path stay as they were.
    EXPECT_NE(err.find("/\\x1b[2J\\x1b]0;owned\\x07/x -> 404"), std::string::npos) << err;
}

}  // namespace
