/*
 * Serves HTTP with one poll thread that collects requests and a pool of workers that answer them
 * through httplib's routing. The poll thread buffers bytes until frameRequest finds a whole
 * request within the limits, then moves the connection to the jobs queue. A worker runs the
 * handlers on an in-memory copy and passes the connection back through the returned queue, waking
 * the poll thread with a byte in a pipe. A connection has one owner at a time, so its fields need
 * no lock. bindGuarded must come before listenGuarded, which blocks until stopGuarded;
 * answerBuffered uses the same framing and routing without a socket.
 */
#include "GuardedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rewardserver {
namespace {

// Monotonic seconds with an arbitrary zero, fit for deadlines and differences but not for dates. A
// change to the system clock does not move them.
double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Folds ASCII letters alone, independent of the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

const char* statusText(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 417: return "Expectation Failed";
        case 431: return "Request Header Fields Too Large";
        case 503: return "Service Unavailable";
    }
    return "Error";
}

// The length counts the newline added to the body: "too big" has 7 characters and gives
// Content-Length 8. The answer announces a close, so a caller with a socket must close it
// afterwards.
std::string errorAnswer(int status, const std::string& why) {
    const std::string body = why + "\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + statusText(status) +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

RequestFrame refuse(int status, std::string why) {
    RequestFrame f;
    f.state = RequestFrame::State::Refused;
    f.status = status;
    f.reason = std::move(why);
    return f;
}

// Counts finished lines: "a\r\nb\r\nc" gives 2, because the last one has no line end yet.
size_t countLines(std::string_view s) {
    size_t n = 0;
    for (size_t p = 0; (p = s.find("\r\n", p)) != std::string_view::npos; p += 2) ++n;
    return n;
}

// Best effort on a non-blocking socket: an error answer either fits the send buffer or is lost.
void sendQuietly(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it, SIGPIPE
        // would end the process by default. MSG_DONTWAIT keeps a slow peer from holding up the
        // poll thread, which sends its refusals through here.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// For an address family other than IPv4 or IPv6 the text ends up empty and port keeps the value it
// had.
void addressOf(const sockaddr_storage& a, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

// A request held in memory as the library's input; answers go to the socket (or, without one,
// into a string).
class BufferedStream : public httplib::Stream {
public:
    // A negative fd selects the string output; otherwise answers go to that socket. The descriptor
    // is borrowed: this class does not close it.
    BufferedStream(std::string in, int fd, double writeSeconds) : in_(std::move(in)), fd_(fd), writeSeconds_(writeSeconds) {}

    bool is_readable() const override { return pos_ < in_.size(); }
    bool is_writable() const override { return !failed_; }
    ssize_t read(char* ptr, size_t size) override {
        // The whole request is already in memory, so a read does not block, and it returns 0 once
        // everything is consumed, which the library takes as the end of input.
        const size_t n = std::min(size, in_.size() - pos_);
        std::copy_n(in_.data() + pos_, n, ptr);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        // A failure is permanent. Part of the answer may already be out, so anything sent after
        // the gap would corrupt it.
        if (failed_) return -1;
        if (fd_ < 0) {
            out_.append(ptr, size);
            return static_cast<ssize_t>(size);
        }
        // The time allowance belongs to this call and starts afresh with the next write, so a long
        // answer sent in pieces may take longer in total.
        const double deadline = nowSeconds() + writeSeconds_;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::send(fd_, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            const double left = deadline - nowSeconds();
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && left > 0) {
                // Waits until the socket has room again. The + 1 rounds up: with 0.4 ms left the
                // cast gives 0, and a zero timeout would make this loop spin.
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, static_cast<int>(left * 1000) + 1);
                continue;
            }
            failed_ = true;  // a peer that does not read, or a connection that was dropped
            return -1;
        }
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = peerAddr;
        port = peerPort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = localAddr;
        port = localPort;
    }
    socket_t socket() const override { return fd_; }

    bool failed() const { return failed_; }
    const std::string& output() const { return out_; }

    std::string peerAddr, localAddr;
    int peerPort = -1, localPort = -1;

private:
    std::string in_;
    size_t pos_ = 0;
    int fd_;
    double writeSeconds_;
    bool failed_ = false;
    std::string out_;
};

// What the handlers read of a complete request: its head as framed, then its body.
std::string handlerInput(std::string_view buf, const RequestFrame& f) {
    const size_t headLen = buf.find("\r\n\r\n") + 4;
    std::string in = f.head;
    in.append(buf.substr(headLen, f.length - headLen));
    return in;
}

}  // namespace

// Judges the buffer from its first byte on each call and keeps no state between calls, so the
// caller can simply add bytes and ask again. It either refuses, asks for more bytes, or gives the
// length of the first request and a rebuilt head. Line ends must be CRLF.
RequestFrame frameRequest(std::string_view buf, const ConnectionLimits& limits) {
    const size_t end = buf.find("\r\n\r\n");
    // The limits also apply while the end of the head is missing; otherwise a head that does not
    // end could grow the buffer unchecked.
    if (end == std::string_view::npos) {
        if (buf.size() > limits.maxHeadBytes) return refuse(431, "request head larger than " + std::to_string(limits.maxHeadBytes) + " bytes");
        // The + 1 is for the request line: with a limit of 100 headers, 101 finished lines pass
        // and 102 are refused.
        if (countLines(buf) > limits.maxHeaderCount + 1) return refuse(431, "more than " + std::to_string(limits.maxHeaderCount) + " headers");
        return {};
    }
    const size_t headLen = end + 4;
    if (headLen > limits.maxHeadBytes) return refuse(431, "request head larger than " + std::to_string(limits.maxHeadBytes) + " bytes");

    RequestFrame f;
    f.headComplete = true;
    std::string head;
    head.reserve(headLen);
    size_t lineStart = 0, headers = 0;
    bool haveLength = false;
    unsigned long long length = 0;
    // The last line ends at end, so after it lineStart is end + 2 and the loop stops before the
    // blank line. For "GET / HTTP/1.1\r\n\r\n" end is 14, the one line is read, and lineStart
    // becomes 16.
    while (lineStart < end + 2) {
        const size_t lineEnd = buf.find("\r\n", lineStart);
        const std::string_view line = buf.substr(lineStart, lineEnd - lineStart);
        const bool first = lineStart == 0;
        lineStart = lineEnd + 2;
        if (first) {
            if (line.empty() || line.find('\0') != std::string_view::npos) return refuse(400, "malformed request line");
            head.append(line).append("\r\n");
            continue;
        }
        // Counts before looking at the name, so an Expect header uses up a place although it is
        // not passed on.
        if (++headers > limits.maxHeaderCount) return refuse(431, "more than " + std::to_string(limits.maxHeaderCount) + " headers");
        const size_t colon = line.find(':');
        // A line that starts with a space or tab would be the folded continuation of the header
        // before it. Such lines are refused, not joined, and so is a header without a name.
        if (colon == std::string_view::npos || colon == 0 || line.front() == ' ' || line.front() == '\t')
            return refuse(400, "malformed header line");
        const std::string_view name = line.substr(0, colon), value = trim(line.substr(colon + 1));
        if (equalsNoCase(name, "Content-Length")) {
            // Up to 18 digits fit in 64 bits, so stoull below cannot overflow and throw. A longer
            // value counts as too large, even with leading zeros; an empty value, a sign or any
            // other character is malformed.
            if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return refuse(value.size() > 18 ? 413 : 400, "unusable Content-Length");
            const unsigned long long v = std::stoull(std::string(value));
            // Repeated lengths are compared as numbers, so "5" and "05" agree while 5 and 6 are
            // refused, because the end of the body would be ambiguous.
            if (haveLength && v != length) return refuse(400, "conflicting Content-Length headers");
            haveLength = true;
            length = v;
        } else if (equalsNoCase(name, "Transfer-Encoding")) {
            return refuse(411, "transfer codings are not accepted; send a Content-Length");
        } else if (equalsNoCase(name, "Expect")) {
            if (!equalsNoCase(value, "100-continue")) return refuse(417, "unknown expectation");
            f.expectContinue = true;
            continue;  // answered here; the handlers never see it
        }
        head.append(line).append("\r\n");
    }
    if (length > limits.maxBodyBytes) return refuse(413, "body larger than " + std::to_string(limits.maxBodyBytes) + " bytes");
    head.append("\r\n");
    const size_t total = headLen + static_cast<size_t>(length);
    // Still incomplete, but the caller learns that the head is done and whether the client awaits
    // a 100 answer. With a 60-byte head and a length of 10, a buffer of 65 bytes waits here and
    // one of 70 goes on.
    if (buf.size() < total) return f;
    f.state = RequestFrame::State::Complete;
    // Marks where this request ends in the buffer; bytes beyond it are the start of the next one.
    f.length = total;
    f.head = std::move(head);
    return f;
}

// The state of one listenGuarded call. conns and total belong to the poll thread and have no lock,
// so workers must not touch them; what both sides share is guarded by mutex.
struct GuardedServer::Loop {
    struct Conn {
        int fd = -1;
        std::string buf;
        RequestFrame frame;
        // The meaning follows the phase: time to finish the head, then time for the whole request,
        // and between requests the idle time.
        double deadline = 0;
        bool requestStarted = false;  // bytes of the current request have arrived
        double requestStart = 0;
        bool sentContinue = false;
        // No more bytes will come, but a request that is already whole in the buffer still gets
        // its answer.
        bool peerClosed = false;
        int served = 0;
        std::string peerAddr, localAddr;
        int peerPort = -1, localPort = -1;
    };

    GuardedServer& server;
    const ConnectionLimits& limits;
    int listenFd;
    int wakeRead = -1;
    std::map<int, std::unique_ptr<Conn>> conns;  // the ones waiting for bytes
    // Changed on the poll thread alone. A connection that a worker has closed stays counted until
    // takeReturned sees it.
    size_t total = 0;                            // with the ones at a worker

    std::mutex mutex;  // guards the queues and counts below
    std::condition_variable work;
    std::deque<std::unique_ptr<Conn>> jobs, returned;
    std::vector<std::thread> workers;
    int idleWorkers = 0;
    bool quit = false;

    Loop(GuardedServer& s, int fd) : server(s), limits(s.limits_), listenFd(fd) {}

    void log(const Conn& c, const std::string& what) {
        if (server.logRefusal) server.logRefusal(c.peerAddr + ":" + std::to_string(c.peerPort) + " " + what);
    }

    // For the poll thread, because it lowers total without a lock. The connection must have been
    // counted already.
    void close(std::unique_ptr<Conn> c) {
        ::close(c->fd);
        --total;
    }

    void refuse(std::unique_ptr<Conn> c, int status, const std::string& why) {
        log(*c, "refused (" + why + ") -> " + std::to_string(status));
        sendQuietly(c->fd, errorAnswer(status, why));
        close(std::move(c));
    }

    // Called after a connection has been put in returned. The pipe does not block, and if it is
    // full the byte can be dropped: the poll thread has unread bytes there and wakes anyway.
    void wake() {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = ::write(server.wakeFd_.load(), &b, 1);
    }

    // Holds the mutex except while serving, so handlers of different connections run in parallel.
    void runWorker() {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idleWorkers;
            // Being asked to quit is not enough to leave: queued jobs are taken first, and the
            // worker returns once the queue is empty.
            work.wait(lock, [this] { return quit || !jobs.empty(); });
            --idleWorkers;
            if (jobs.empty()) return;  // quitting with nothing left
            std::unique_ptr<Conn> c = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            const bool keep = serve(*c);
            lock.lock();
            // The worker closes the socket itself, so the peer sees the end without waiting for
            // the poll thread. The -1 then tells takeReturned to correct the count.
            if (!keep) {
                ::close(c->fd);
                c->fd = -1;
            }
            returned.push_back(std::move(c));
            wake();
        }
    }

    // Runs the library's routing on the buffered request; false when the connection ends.
    bool serve(Conn& c) {
        BufferedStream s(handlerInput(c.buf, c.frame), c.fd, limits.writeSeconds);
        s.peerAddr = c.peerAddr;
        s.peerPort = c.peerPort;
        s.localAddr = c.localAddr;
        s.localPort = c.localPort;
        // The increment stands first because || stops at the first true operand; further right, it
        // could be skipped. With a limit of 100, the 100th request is the last, and the library is
        // told so before it writes the answer.
        const bool last = ++c.served >= limits.maxRequestsPerConnection || server.stopping_ || c.peerClosed;
        bool closed = false;
        server.process_request(s, last, closed, [](httplib::Request&) {});
        // Removes just the request that was answered. Bytes of a following one stay, and
        // takeReturned has them examined without waiting for the socket.
        c.buf.erase(0, c.frame.length);
        c.frame = RequestFrame{};
        c.requestStarted = c.sentContinue = false;
        return !closed && !last && !s.failed();
    }

    void dispatch(std::unique_ptr<Conn> c) {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(c));
        // A thread is added only if none is waiting and the cap is not reached; otherwise the job
        // stays in the queue until a worker is free. Added threads remain until the loop ends.
        if (idleWorkers == 0 && static_cast<int>(workers.size()) < limits.maxWorkers)
            workers.emplace_back([this] { runWorker(); });
        work.notify_one();
    }

    // Looks at what a connection has buffered: hands a whole request to a worker, answers a
    // refusal, or waits for more. Answers the connection when it stays with the loop.
    std::unique_ptr<Conn> advance(std::unique_ptr<Conn> c, double now) {
        // The clock starts with the first byte of a request, and later bytes do not restart it, so
        // sending one byte at a time gains no extra time.
        if (!c->buf.empty() && !c->requestStarted) {
            c->requestStarted = true;
            c->requestStart = now;
            c->deadline = now + limits.headSeconds;
        }
        if (c->buf.empty()) {
            // Moving c into close leaves it null, so the return below then hands back nothing, and
            // keep ignores a null.
            if (c->peerClosed) close(std::move(c));
            return c;
        }
        RequestFrame f = frameRequest(c->buf, limits);
        switch (f.state) {
            case RequestFrame::State::Refused: refuse(std::move(c), f.status, f.reason); return nullptr;
            case RequestFrame::State::Complete:
                c->frame = std::move(f);
                dispatch(std::move(c));
                return nullptr;
            case RequestFrame::State::Incomplete: break;
        }
        // The request is cut short and nobody can complete it, so the connection is closed without
        // an answer.
        if (c->peerClosed) {
            close(std::move(c));
            return nullptr;
        }
        if (f.headComplete) {
            // Counted from the start of the request, not from this read. With 60 seconds allowed
            // and a start at 100, the deadline stays at 160 even if bytes arrive at 150.
            c->deadline = c->requestStart + limits.requestSeconds;
            // The client may hold back its body until it sees this line. This code runs again on
            // later reads, so the flag limits it to once per request; serve clears it for the
            // next.
            if (f.expectContinue && !c->sentContinue) {
                sendQuietly(c->fd, "HTTP/1.1 100 Continue\r\n\r\n");
                c->sentContinue = true;
            }
        }
        return c;
    }

    void keep(std::unique_ptr<Conn> c) {
        if (!c) return;
        const int fd = c->fd;
        conns[fd] = std::move(c);
    }

    void accept(double now) {
        // A bounded batch, so a burst of new connections cannot keep the loop from the existing
        // ones. Those left over stay in the listen queue and poll reports them again.
        for (int i = 0; i < 64; ++i) {
            sockaddr_storage peer{};
            socklen_t len = sizeof peer;
            const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;  // EAGAIN, or out of descriptors until some close
            auto c = std::make_unique<Conn>();
            c->fd = fd;
            addressOf(peer, c->peerAddr, c->peerPort);
            sockaddr_storage local{};
            // accept4 has overwritten len with the size of the peer's address, so it needs its
            // full value again.
            len = sizeof local;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) addressOf(local, c->localAddr, c->localPort);
            // Switches off the delay for small segments, so a short answer is sent without waiting
            // to be merged with more data.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            c->deadline = now + limits.headSeconds;
            // Counted before the test, because refuse and close lower the count again. At a limit
            // of 1,000 the 1,001st gets in only if an idle connection can be closed for it;
            // otherwise it receives 503.
            ++total;
            if (total > limits.maxConnections && !closeOldestIdle()) {
                refuse(std::move(c), 503, "too many connections");
                continue;
            }
            keep(std::move(c));
        }
    }

    // Idle means that nothing is buffered; among those the nearest deadline counts as oldest.
    // Connections at a worker are not in conns and so cannot be chosen. Returns false if there is
    // no idle one.
    bool closeOldestIdle() {
        auto oldest = conns.end();
        for (auto it = conns.begin(); it != conns.end(); ++it)
            if (it->second->buf.empty() && (oldest == conns.end() || it->second->deadline < oldest->second->deadline)) oldest = it;
        if (oldest == conns.end()) return false;
        std::unique_ptr<Conn> c = std::move(oldest->second);
        conns.erase(oldest);
        close(std::move(c));
        return true;
    }

    void read(std::unique_ptr<Conn> c, double now) {
        // Ends the reading for a peer that sends faster than it is served. The cap lies above the
        // largest allowed head plus body, so a buffer beyond it already holds a whole request or
        // breaks a limit, and framing can decide.
        const size_t cap = limits.maxHeadBytes + limits.maxBodyBytes + 4096;
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                c->buf.append(chunk, static_cast<size_t>(n));
                if (c->buf.size() > cap) break;  // framing refuses it below
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // A return of 0 is an orderly close, and other errors are treated the same way. The
            // buffer still goes through advance, since it may hold a whole request.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) c->peerClosed = true;
            break;
        }
        keep(advance(std::move(c), now));
    }

    // Closes what has run out of time: a request that has begun gets a 408, while a connection
    // that has sent nothing since its last answer is closed silently.
    void sweep(double now) {
        for (auto it = conns.begin(); it != conns.end();) {
            if (it->second->deadline > now) {
                ++it;
                continue;
            }
            std::unique_ptr<Conn> c = std::move(it->second);
            it = conns.erase(it);
            if (c->requestStarted)
                refuse(std::move(c), 408, "request not complete in time");
            else
                close(std::move(c));
        }
    }

    // Takes over the whole queue under the lock and handles it afterwards. The lock must be free
    // by then, because advance can reach dispatch, which locks the same mutex.
    void takeReturned(double now) {
        std::deque<std::unique_ptr<Conn>> back;
        {
            std::lock_guard lock(mutex);
            back.swap(returned);
        }
        for (auto& c : back) {
            if (c->fd < 0) {
                --total;
                continue;
            }
            // Applies if the buffer is empty; with bytes left over, advance replaces it with the
            // deadline for a new head.
            c->deadline = now + limits.idleSeconds;
            keep(advance(std::move(c), now));  // a pipelined request may be whole already
        }
    }

    void run() {
        {
            std::lock_guard lock(mutex);
            for (int i = 0; i < limits.minWorkers; ++i) workers.emplace_back([this] { runWorker(); });
        }
        std::vector<pollfd> fds;
        std::vector<int> order;
        while (!server.stopping_) {
            double now = nowSeconds();
            // A pass waits about a quarter of a second at most, so stopping_ is looked at
            // regularly even without a wake-up byte.
            double next = now + 0.25;
            fds.clear();
            order.clear();
            // The pipe and the listener take the first two places, so the connection order[i] is
            // found at fds[i + 2].
            fds.push_back({wakeRead, POLLIN, 0});
            fds.push_back({listenFd, POLLIN, 0});
            for (const auto& [fd, c] : conns) {
                fds.push_back({fd, POLLIN, 0});
                order.push_back(fd);
                next = std::min(next, c->deadline);
            }
            // Rounded up by a millisecond, so poll does not return just before a deadline and then
            // go round again for nothing.
            const int wait = std::max(0, static_cast<int>((next - now) * 1000) + 1);
            if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) break;
            now = nowSeconds();
            if (fds[0].revents) {
                char drain[256];
                // Several wake-ups collapse into one pass. Emptying the pipe before takeReturned
                // matters: a worker queues first and writes second, so a connection queued too
                // late for this pass still leaves a byte for the next poll.
                while (::read(wakeRead, drain, sizeof drain) > 0) {
                }
            }
            takeReturned(now);
            for (size_t i = 0; i < order.size(); ++i) {
                if (!fds[i + 2].revents) continue;
                auto it = conns.find(order[i]);
                if (it == conns.end()) continue;
                std::unique_ptr<Conn> c = std::move(it->second);
                conns.erase(it);
                read(std::move(c), now);
            }
            // New connections come after the reads. The system reuses descriptor numbers, and one
            // closed in this pass could otherwise return as a new connection and be matched with
            // the old poll result.
            if (fds[1].revents) accept(now);
            // Runs last, so bytes that have just arrived can still complete a request before its
            // time is judged.
            sweep(now);
        }
        {
            // Set under the mutex so that a worker cannot miss it between testing its condition
            // and going to sleep.
            std::lock_guard lock(mutex);
            quit = true;
        }
        work.notify_all();
        for (auto& t : workers) t.join();
        takeReturned(nowSeconds());
        for (auto& [fd, c] : conns) ::close(fd);
        conns.clear();
    }
};

// Signals the stop but does not wait for it. The loop holds a reference to this object, so
// listenGuarded must have returned on its own thread before destruction.
GuardedServer::~GuardedServer() { stopGuarded(); }

// Port 0 lets the system choose a free port, and the result is the one really in use; -1 means the
// address could not be bound.
int GuardedServer::bindGuarded(const std::string& host, int port) {
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound <= 0) return -1;
    ::listen(svr_sock_, 4096);  // the library's queue of 5 drops connections under a burst
    return bound;
}

// Blocks the calling thread until the loop ends. False means that it did not start: no bound
// socket, or no pipe.
bool GuardedServer::listenGuarded() {
    const int listenFd = svr_sock_;
    if (listenFd < 0) return false;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    // The accept batch runs until there is nothing left to take. On a blocking listener that last
    // call would hold up every connection.
    const int flags = ::fcntl(listenFd, F_GETFL);
    ::fcntl(listenFd, F_SETFL, flags | O_NONBLOCK);
    Loop loop(*this, listenFd);
    loop.wakeRead = pipeFds[0];
    // Published before stopping_ is tested, while stopGuarded sets stopping_ before it reads this.
    // Whichever side comes first, the stop is noticed, by the test below or by the byte in the
    // pipe.
    wakeFd_ = pipeFds[1];
    running_ = true;
    if (!stopping_) loop.run();
    running_ = false;
    wakeFd_ = -1;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // The exchange takes the descriptor and marks it invalid in one step, so it is closed once
    // even if other code looks at the socket meanwhile.
    const int s = svr_sock_.exchange(INVALID_SOCKET);
    if (s >= 0) ::close(s);
    return true;
}

// Returns at once without waiting for the workers. Called before listenGuarded, it finds no pipe,
// but the flag remains set and the loop is then skipped.
void GuardedServer::stopGuarded() {
    stopping_ = true;
    const int fd = wakeFd_.load();
    if (fd >= 0) {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &b, 1);
    }
}

// Answers one request held in memory and returns the raw response. A refused request gives the
// same error text as over a socket, an incomplete one an empty string, and bytes after the first
// request are ignored. Handlers see the peer address passed in.
std::string GuardedServer::answerBuffered(std::string_view request, const std::string& peerAddr, int peerPort) {
    const RequestFrame f = frameRequest(request, limits_);
    if (f.state == RequestFrame::State::Refused) return errorAnswer(f.status, f.reason);
    if (f.state == RequestFrame::State::Incomplete) return "";
    BufferedStream s(handlerInput(request, f), -1, limits_.writeSeconds);
    s.peerAddr = peerAddr;
    s.peerPort = peerPort;
    s.localAddr = "127.0.0.1";
    s.localPort = 0;
    bool closed = false;
    // The true marks this as the last request of the connection, since nothing can follow on a
    // string.
    process_request(s, true, closed, [](httplib::Request&) {});
    return s.output();
}

}  // namespace rewardserver
