// quintile-reward-load: many clients at once against a local reward server, some of them slow
// on purpose, and what the normal ones saw. Loopback only, bounded in clients, requests and time.
//   quintile-reward-load --port P --key-file F [--clients 500] [--slow 50] [--requests 40] [--seconds 30]
#include <CLI/CLI.hpp>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServerOptions.h"
#include "platform/Settings.h"
#include "platform/net/Crypto.h"
#include "platform/store/Base64.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Answers a connected descriptor that the caller must close, or -1 when the connection is refused.
int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A slow peer: half of them connect and say nothing, the others trickle a header line every
// 300 ms; each connects again when the server lets go of it.
void slowPeer(int port, int index, Clock::time_point end, std::atomic<long>& cutOff) {
    // The deadline is tested between sleeps, so a slow peer can outlast it by about one pause.
    while (Clock::now() < end) {
        const int fd = connectLoopback(port);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        bool open = true;
        // Even indexes are the tricklers and odd ones stay silent. The 32 bytes are exactly the
        // request line with its CRLF; the blank line that would end the head is never sent, so the
        // request stays incomplete. MSG_NOSIGNAL turns a write to a closed connection into an
        // error result, where SIGPIPE would end the whole process.
        if (index % 2 == 0) open = ::send(fd, "POST /mulitConfigV2_1 HTTP/1.1\r\n", 32, MSG_NOSIGNAL) > 0;
        for (int line = 0; open && Clock::now() < end; ++line) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (index % 2 == 0) {
                const std::string h = "X-Slow-" + std::to_string(line) + ": x\r\n";
                open = ::send(fd, h.data(), h.size(), MSG_NOSIGNAL) > 0;
            } else {
                char b;
                // A result of 0 is the server's orderly close. A quiet open connection gives -1 at
                // once because of MSG_DONTWAIT, and counts as still open.
                open = ::recv(fd, &b, 1, MSG_DONTWAIT) != 0;
            }
        }
        // When the deadline ends the loop, open is still true, so a connection closed from this
        // side is not counted as cut off.
        if (!open) ++cutOff;
        ::close(fd);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Load on a local reward server (127.0.0.1 only)"};
    int port = 0, clients = 500, slow = 50, requests = 40;
    double seconds = 30;
    std::string keyFile, key;
    app.add_option("--port", port, "the server's port on 127.0.0.1")->required()->check(CLI::Range(1, 65535));
    app.add_option("--key-file", keyFile, "the server's key file");
    app.add_option("--key", key, "the server's key");
    app.add_option("--clients", clients, "normal clients at once")->check(CLI::Range(1, 2000));
    app.add_option("--slow", slow, "slow clients at once")->check(CLI::Range(0, 1000));
    app.add_option("--requests", requests, "requests per normal client")->check(CLI::Range(1, 10000));
    app.add_option("--seconds", seconds, "at most this long")->check(CLI::Range(1.0, 600.0));
    CLI11_PARSE(app, argc, argv);
    // A key given with --key wins, and the key file is then not read at all.
    if (key.empty() && !keyFile.empty()) {
        std::string why;
        auto k = platform::readKeyFile(keyFile, &why);
        if (!k) {
            std::fprintf(stderr, "quintile-reward-load: %s\n", why.c_str());
            return 2;
        }
        key = *k;
    }
    if (!rewardserver::isValidKey(key)) {
        std::fprintf(stderr, "quintile-reward-load: a 16-character key is required\n");
        return 2;
    }
    // Sealed once before any thread starts and only read afterwards, so the clients can share it
    // without a lock and encryption adds nothing to the measured times.
    const std::string configBody = platform::base64Encode(*platform::crypto::aes128EcbEncrypt(
        key, R"({"gameId":"quintile","system":"android","packageName":"com.quintile.game","deviceId":"load","idfa":"load",)"
             R"("channel":"load","appVersion":"1.0.0"})"));

    const auto start = Clock::now();
    // Slow and normal clients share this one deadline, and it is already running during the pause
    // below: with --seconds 1 the normal clients get at most about half a second.
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::atomic<long> cutOff{0};
    std::vector<std::thread> slowThreads;
    // std::thread copies its arguments, so std::ref is needed for all the slow peers to count in
    // the same cutOff.
    for (int i = 0; i < slow; ++i) slowThreads.emplace_back(slowPeer, port, i, end, std::ref(cutOff));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the slow ones are in place first

    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<long> failures{0};
    // Holds the normal clients back until every thread exists, so they start together and the time
    // spent creating threads stays out of the load time.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        // The client number is captured by copy because the loop goes on changing it. Everything
        // else is captured by reference and outlives the threads, which are joined before main
        // returns.
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_connection_timeout(5, 0);
            client.set_read_timeout(5, 0);
            // Each client gathers its own times and merges them once at the end, so waiting for
            // the mutex never falls between its requests.
            std::vector<double> mine;
            while (!go) std::this_thread::yield();
            for (int r = 0; r < requests && Clock::now() < end; ++r) {
                const auto t = Clock::now();
                // Each client alternates the two requests, and neighbours start on opposite ones:
                // client 0 begins with /timestamp, client 1 with the profile. The load is
                // therefore mixed from the first round on.
                const bool ok = (r + c) % 2 == 0 ? [&] {
                    auto res = client.Get("/timestamp");
                    return res && res->status == 200;
                }()
                                                 : [&] {
                    auto res = client.Post("/mulitConfigV2_1", configBody, "text/plain");
                    return res && res->status == 200;
                }();
                // Only answers with status 200 leave a latency. A time-out or any other status
                // raises the failure count alone, so the percentiles describe successful requests
                // only.
                if (ok)
                    mine.push_back(since(t));
                else
                    ++failures;
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    const auto loadStart = Clock::now();
    go = true;
    // The normal clients are joined first and the load time is taken right after, because the slow
    // peers run on until the deadline and would stretch it.
    for (auto& t : threads) t.join();
    const double loadSeconds = since(loadStart);
    for (auto& t : slowThreads) t.join();

    std::sort(latencies.begin(), latencies.end());
    // Relies on the sorted list and picks the entry at index p times the count, rounded down: with
    // 100 latencies the median is index 50, the 51st smallest. The stored seconds become
    // milliseconds here, and an empty list gives 0.
    auto pct = [&](double p) {
        if (latencies.empty()) return 0.0;
        return latencies[std::min(latencies.size() - 1, static_cast<size_t>(p * static_cast<double>(latencies.size())))] * 1000;
    };
    // Counted in seconds, before any conversion, and among successful requests only.
    const long late = std::count_if(latencies.begin(), latencies.end(), [](double s) { return s > 1.0; });
    std::printf("clients %d, slow %d, requests answered %zu, failed %ld, in %.2f s (%.0f per second)\n", clients, slow,
                latencies.size(), failures.load(), loadSeconds, static_cast<double>(latencies.size()) / loadSeconds);
    std::printf("latency ms: median %.2f, p90 %.2f, p99 %.2f, max %.2f; over 1 s: %ld\n", pct(0.5), pct(0.9), pct(0.99),
                latencies.empty() ? 0.0 : latencies.back() * 1000, late);
    // Final by now, since the slow threads that raise it have been joined.
    std::printf("slow connections the server cut off: %ld\n", cutOff.load());
    return 0;
}
