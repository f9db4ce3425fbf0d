// Kills a writer at random instants and checks that both stores still open and keep every
// value whose save() had returned.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTestUtil.h"
#include "platform/store/SqlitePrefStore.h"

namespace {

using platform::PrefStore;
using platform::SqlitePrefStore;

// Written in the same transaction as the counter, so a torn commit shows as a mismatch. Long
// enough to spill over several pages.
std::string payloadFor(int counter) { return "payload-" + std::to_string(counter) + std::string(6000, '.'); }

struct Paths {
    std::string plain, encrypted, key;
};

// The child: writes counter+1, +2, ... to both stores, and reports each one after both saves
// have returned. It never ends by itself before the parent kills it.
[[noreturn]] void writerChild(const Paths& p, int reportFd) {
    platform::log::setStderr(false);
    alarm(20);  // never outlive a parent that died before its kill
    auto plain = SqlitePrefStore::open(p.plain, nullptr);
    auto enc = SqlitePrefStore::openEncrypted(p.encrypted, p.key, nullptr);
    if (!plain->persistent() || !enc->persistent()) _exit(2);
    PrefStore* stores[] = {plain.get(), enc.get()};
    for (int c = plain->getInt("counter") + 1;; ++c) {
        for (PrefStore* s : stores) {
            s->setInt("counter", c);
            s->setString("payload", payloadFor(c));
            s->setInt("scratch." + std::to_string(c % 7), c);
            if (!s->save()) _exit(3);
        }
        if (write(reportFd, &c, sizeof c) != static_cast<ssize_t>(sizeof c)) _exit(4);
    }
}

TEST(StoreCrash, SigkillAtAnyInstantKeepsEverySavedValue) {
    testsupport::TempDir dir;
    const Paths paths{dir.path + "/plain.db", dir.path + "/enc.db", dir.path + "/enc.key"};
    std::mt19937 rng(20240611);
    // Mostly short delays, so kills land during opening as well as during commits.
    std::uniform_int_distribution<int> delayUs(0, 12000);
    int lastReported = 0;  // the highest counter whose saves both returned, over all rounds
    int roundsWithSaves = 0;
    const int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        int plainBefore = 0;
        {
            auto before = SqlitePrefStore::open(paths.plain, nullptr);
            plainBefore = before->getInt("counter");
        }
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            writerChild(paths, fds[1]);
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited by itself with " << WEXITSTATUS(status);

        std::vector<char> bytes;
        char buf[4096];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
        close(fds[0]);
        const size_t reports = bytes.size() / sizeof(int);
        int base = plainBefore;  // the newest value known to be in both stores this round
        if (reports > 0) {
            std::memcpy(&base, bytes.data() + (reports - 1) * sizeof(int), sizeof(int));
            lastReported = base;
            ++roundsWithSaves;
        }

        std::string plainError, encError;
        auto plain = SqlitePrefStore::open(paths.plain, &plainError);
        auto enc = SqlitePrefStore::openEncrypted(paths.encrypted, paths.key, &encError);
        ASSERT_EQ(plainError, "");
        ASSERT_EQ(encError, "");
        for (PrefStore* s : {static_cast<PrefStore*>(plain.get()), static_cast<PrefStore*>(enc.get())}) {
            const int v = s->getInt("counter");
            // At most the one save after the last report can have landed on top of it.
            ASSERT_GE(v, lastReported);
            ASSERT_LE(v, base + 1);
            if (v > 0) {
                const std::string payload = s->getString("payload");
                ASSERT_TRUE(payload == payloadFor(v)) << "counter " << v << " beside payload " << payload.substr(0, 16);
            }
        }
        ASSERT_GE(plain->getInt("counter"), plainBefore);
    }
    // Kills that only ever hit the start-up would prove little.
    EXPECT_GT(roundsWithSaves, kRounds / 4);
    EXPECT_GT(lastReported, 0);
}

}  // namespace
