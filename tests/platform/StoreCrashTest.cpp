// Kills a writer at random instants and checks that both stores still open and keep every
// value whose save() had returned.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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

constexpr int kOpened = -1;  // the child's first record: both stores are open

// The child: writes counter+1, +2, ... to both stores, and reports each one after both saves
// have returned. It never ends by itself before the parent kills it.
[[noreturn]] void writerChild(const Paths& p, int reportFd) {
    platform::log::setStderr(false);
    alarm(20);  // never outlive a parent that died before its kill
    auto report = [reportFd](int value) {
        if (write(reportFd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(4);
    };
    auto plain = SqlitePrefStore::open(p.plain, nullptr);
    auto enc = SqlitePrefStore::openEncrypted(p.encrypted, p.key, nullptr);
    if (!plain->persistent() || !enc->persistent()) _exit(2);
    report(kOpened);
    PrefStore* stores[] = {plain.get(), enc.get()};
    for (int c = plain->getInt("counter") + 1;; ++c) {
        for (PrefStore* s : stores) {
            s->setInt("counter", c);
            s->setString("payload", payloadFor(c));
            s->setInt("scratch." + std::to_string(c % 7), c);
            if (!s->save()) _exit(3);
        }
        report(c);
    }
}

// Reads whole records until `count` have arrived or the pipe closes.
std::vector<int> readRecords(int fd, size_t count) {
    std::vector<int> out;
    int v = 0;
    size_t have = 0;
    while (out.size() < count) {
        const ssize_t n = read(fd, reinterpret_cast<char*>(&v) + have, sizeof v - have);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
        if (have == sizeof v) {
            out.push_back(v);
            have = 0;
        }
    }
    return out;
}

TEST(StoreCrash, SigkillAtAnyInstantKeepsEverySavedValue) {
    testsupport::TempDir dir;
    const Paths paths{dir.path + "/plain.db", dir.path + "/enc.db", dir.path + "/enc.key"};
    std::mt19937 rng(20240611);
    int lastReported = 0;  // the highest counter whose saves both returned, over all rounds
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
        // A quarter of the kills come at any time after the fork, opening included; the others
        // wait for the stores to be open and 0..5 saves to have returned, so the kill lands
        // somewhere in a later save however fast this machine is.
        std::vector<int> records;
        const int mode = static_cast<int>(rng() % 8);
        if (mode < 2) {
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        } else {
            records = readRecords(fds[0], static_cast<size_t>(1 + (mode - 2)));
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 1500));
        }
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited by itself with " << WEXITSTATUS(status);
        for (int v : readRecords(fds[0], SIZE_MAX)) records.push_back(v);
        close(fds[0]);
        int base = plainBefore;  // the newest value known to be in both stores this round
        for (int v : records) {
            if (v == kOpened) continue;
            base = v;
            lastReported = v;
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
    EXPECT_GT(lastReported, 0);
}

}  // namespace
