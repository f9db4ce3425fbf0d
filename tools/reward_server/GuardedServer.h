#pragma once
#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rewardserver {

// What one connection may cost before it is answered with an error and closed.
struct ConnectionLimits {
    size_t maxHeadBytes = 16 * 1024;  // request line and headers
    size_t maxHeaderCount = 64;
    size_t maxBodyBytes = 1u << 20;   // 413 above
    double headSeconds = 5;           // from the first byte (or the accept) to the end of the headers
    double requestSeconds = 15;       // from the first byte to the end of the body
    double idleSeconds = 2;           // between requests on a kept-alive connection
    double writeSeconds = 5;          // to write an answer
    size_t maxConnections = 2048;     // beyond: the oldest idle one is closed, or the new one gets 503
    int minWorkers = 8;               // threads that run handlers; more are started while all are busy
    int maxWorkers = 64;
    int maxRequestsPerConnection = 100;
};

// How far a buffered request has arrived.
struct RequestFrame {
    enum class State { Incomplete, Complete, Refused } state = State::Incomplete;
    size_t length = 0;            // Complete: bytes of head and body
    std::string head;             // Complete: the head as handed to the handlers (Expect removed)
    bool headComplete = false;    // the blank line after the headers has arrived
    bool expectContinue = false;  // the client waits for "100 Continue" before its body
    int status = 0;               // Refused: the status to answer
    std::string reason;           // Refused: why, for the log
};

// Frames the first request of buf within limits: the request line, at most maxHeaderCount
// header lines in at most maxHeadBytes, and a Content-Length body of at most maxBodyBytes.
// Transfer codings are refused (411): the game's requests always carry a length.
RequestFrame frameRequest(std::string_view buf, const ConnectionLimits& limits);

// The HTTP server of the reward server. The handler library reads requests on one thread per
// connection with no bound on the size or count of headers, so a few slow or half-open peers
// would hold every thread. Here one thread waits on all connections at once and reads each
// request whole, within the limits above, before a worker runs the library's routing on it from
// memory; slow peers cost a slot in poll(), not a thread.
class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ConnectionLimits limits = {}) : limits_(limits) {}
    ~GuardedServer() override;

    // Binds like bind_to_port / bind_to_any_port with a deep accept queue.
    int bindGuarded(const std::string& host, int port);
    // Serves on this thread until stopGuarded(); false when nothing was bound.
    bool listenGuarded();
    void stopGuarded();  // from any thread
    bool running() const { return running_; }

    // Answers one raw request from memory as a connection from peer would get it (the answer
    // bytes; "" when the request is incomplete). For fuzzing and tests: no socket is involved.
    std::string answerBuffered(std::string_view request, const std::string& peerAddr = "127.0.0.1", int peerPort = 40000);

    // One line per refused connection or request, never with its bytes.
    std::function<void(const std::string& line)> logRefusal;

    const ConnectionLimits& limits() const { return limits_; }

private:
    struct Loop;
    ConnectionLimits limits_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> wakeFd_{-1};
};

}  // namespace rewardserver
