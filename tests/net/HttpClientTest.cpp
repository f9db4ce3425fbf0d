/*
 * Runs CurlHttpClient against real loopback servers that answer on their own threads, while the
 * test thread drives the client by calling poll(). In the fixture a request's callback stores the
 * answer in an optional, and await() polls until that slot is filled. Handlers and tests share a
 * few fields under one mutex, and a hand-set clock stands in for time. A server must be running
 * before the first request, and the client goes away before its server stops. Two tests outside
 * the fixture bring their own server: one drops each POST unanswered, the other sends a body over
 * the client's limit.
 */
#include "platform/net/CurlHttpClient.h"

#include <httplib.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using platform::CurlHttpClient;
using platform::HttpResponse;

// Binds and closes a loopback port, so that nothing listens on it a moment later.
int unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port; getsockname() below reads back which one it chose.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Handlers run on server threads, so the recorded headers, held_ and released_ are touched only
// under mutex_. The client itself is used from the test thread alone.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Scoped to the two writes, so the body is echoed without holding the mutex.
                std::lock_guard lock(mutex_);
                lastContentType_ = req.get_header_value("Content-Type");
                lastKey_ = req.get_header_value("Idempotency-Key");
            }
            res.set_content(req.body, "text/plain");
        });
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        // The status comes from the path: /status/404 captures "404" and answers with 404.
        server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body", "text/plain");
        });
        // Answers only when the test releases it (or the server stops).
        server_.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            // The count goes up before the wait, so a test that sees heldCount() reach 1 knows its
            // request has arrived. Waiting gives up mutex_, which lets heldCount() and release()
            // take it while this handler is parked.
            std::unique_lock lock(mutex_);
            ++held_;
            cv_.notify_all();
            cv_.wait(lock, [this] { return released_; });
            res.set_content("late", "text/plain");
        });
        // Binding before the thread starts means port_ is known by the time a test calls url().
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the accept loop has started would leave that loop running for ever.
        while (!server_.is_running()) std::this_thread::yield();
        // The client reads time through this lambda, so assigning clock_ moves its time without
        // any real waiting.
        client_ = std::make_unique<CurlHttpClient>([this] { return clock_; });
    }

    void TearDown() override {
        client_.reset();  // closes its kept-alive connections, so the server stops at once
        // Must come before stop() and join(): a handler still parked in /hold would keep the
        // server thread from finishing.
        release();
        server_.stop();
        thread_.join();
    }

    void release() {
        std::lock_guard lock(mutex_);
        // Stays true for the rest of the test, so a later /hold request answers at once.
        released_ = true;
        cv_.notify_all();
    }

    int heldCount() {
        std::lock_guard lock(mutex_);
        return held_;
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Polls like the frame loop until cond holds; bounded so a fault cannot hang the suite.
    bool pollUntil(const std::function<bool()>& cond, int maxPolls = 4000) {
        // The condition is tested before each poll, so one that already holds costs no poll at
        // all.
        for (int i = 0; i < maxPolls; ++i) {
            if (cond()) return true;
            client_->poll();
        }
        // Catches a condition that only the last allowed poll made true.
        return cond();
    }

    HttpResponse await(std::optional<HttpResponse>& slot) {
        // Running out of polls is recorded as a failure, and the default response below lets the
        // caller's checks go on instead of reading an empty optional.
        EXPECT_TRUE(pollUntil([&] { return slot.has_value(); }));
        return slot.value_or(HttpResponse{});
    }

    // The callback keeps a reference to the slot, so the slot must outlive the request. The
    // response is copied into it and stays usable after the callback returns.
    static CurlHttpClient::Done into(std::optional<HttpResponse>& slot) {
        return [&slot](const HttpResponse& r) { slot = r; };
    }

    double clock_ = 0;
    std::unique_ptr<CurlHttpClient> client_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::string lastContentType_, lastKey_;
    // Counts arrivals and never goes down, so it does not tell how many handlers are waiting now.
    int held_ = 0;
    bool released_ = false;
};

// The 10-byte seed doubles until it passes 5000, which gives 5120 bytes. It contains +, =, & and a
// newline, which form encoding would change, so an identical echo shows that the body went out as
// it was.
TEST_F(HttpClientTest, PostSendsTheRawBodyWithItsContentType) {
    // Larger than curl's threshold for a 100-continue round trip, with bytes that need no escaping.
    std::string body = "a+b/c=d\n&e";
    while (body.size() < 5000) body += body;
    std::optional<HttpResponse> r;
    client_->post(url("/echo"), body, "text/plain", {{"Idempotency-Key", "0f3a9c"}}, 15, into(r));
    const HttpResponse got = await(r);
    EXPECT_TRUE(got.ok()) << got.error;
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, body);
    // Taken only after await(): holding it while polling would block the /echo handler, which
    // needs the same mutex.
    std::lock_guard lock(mutex_);
    EXPECT_EQ(lastContentType_, "text/plain");
    EXPECT_EQ(lastKey_, "0f3a9c");
}

TEST_F(HttpClientTest, GetAnswersTheBody) {
    std::optional<HttpResponse> r;
    client_->get(url("/hello"), 5, into(r));
    const HttpResponse got = await(r);
    EXPECT_TRUE(got.ok()) << got.error;
    EXPECT_EQ(got.body, "hello");
    EXPECT_EQ(client_->inFlight(), 0u);
}

TEST_F(HttpClientTest, StatusCodesArriveAsAnswersNotTransportErrors) {
    struct Case {
        int status;
        bool ok;
    };
    // Covers both ends of the success range, 200 and 299. The 302 carries no Location, so it
    // arrives as a plain answer that is not ok().
    for (const Case c : {Case{200, true}, Case{201, true}, Case{299, true}, Case{302, false}, Case{400, false},
                         Case{404, false}, Case{500, false}, Case{503, false}}) {
        // A fresh slot for each case; a filled one would make await() return the previous answer
        // at once.
        std::optional<HttpResponse> r;
        client_->get(url("/status/" + std::to_string(c.status)), 5, into(r));
        const HttpResponse got = await(r);
        EXPECT_EQ(got.status, c.status);
        EXPECT_TRUE(got.error.empty()) << c.status << ": " << got.error;
        EXPECT_EQ(got.ok(), c.ok) << c.status;
    }
}

TEST_F(HttpClientTest, TimeOutCountsOnTheInjectedClock) {
    std::optional<HttpResponse> r;
    clock_ = 100;
    client_->get(url("/hold"), 15, into(r));
    // Makes sure the server already holds the request, so the timeout below hits a live exchange
    // and not one still connecting.
    ASSERT_TRUE(pollUntil([&] { return heldCount() >= 1; }));
    // Started at 100 with a limit of 15, the request is due at 115; at 114.9 no number of polls
    // may end it.
    clock_ = 114.9;
    for (int i = 0; i < 20; ++i) client_->poll();
    EXPECT_FALSE(r.has_value()) << "timed out before the clock reached the deadline";
    EXPECT_EQ(client_->inFlight(), 1u);

    // The deadline itself counts as expired, and a single poll is enough to deliver the failure.
    clock_ = 115;
    client_->poll();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->error, "timed out");
    EXPECT_FALSE(r->ok());
    EXPECT_EQ(client_->inFlight(), 0u);
}

TEST_F(HttpClientTest, CancelledRequestNeverAnswers) {
    bool called = false;
    const int id = client_->get(url("/hold"), 15, [&](const HttpResponse&) { called = true; });
    ASSERT_TRUE(pollUntil([&] { return heldCount() >= 1; }));
    client_->cancel(id);
    // The request leaves the count inside cancel(), without a poll in between.
    EXPECT_EQ(client_->inFlight(), 0u);
    // Lets the server send its late answer. The /hello round trip then supplies the polls in which
    // a wrongly kept callback would fire.
    release();
    std::optional<HttpResponse> after;
    client_->get(url("/hello"), 5, into(after));
    await(after);
    EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, CancelFromAnotherCompletionOfTheSameFrame) {
    // Two requests that fail at once are delivered in one poll(); the first cancels the second.
    int second = 0;
    bool secondCalled = false;
    bool firstCalled = false;
    // The line break in the content type makes the request fail without a server answer. The
    // callback captures second by reference because that id exists only after the next post()
    // returns; this works since callbacks wait for poll().
    client_->post(url("/echo"), "x", "text/plain\r\nX-Injected: 1", 5, [&](const HttpResponse&) {
        firstCalled = true;
        client_->cancel(second);
    });
    second = client_->post(url("/echo"), "y", "text/plain\r\n", 5, [&](const HttpResponse&) { secondCalled = true; });
    // Failed requests still count as in flight until poll() delivers them.
    EXPECT_EQ(client_->inFlight(), 2u);
    client_->poll();
    EXPECT_TRUE(firstCalled);
    EXPECT_FALSE(secondCalled);
    EXPECT_EQ(client_->inFlight(), 0u);
}

TEST_F(HttpClientTest, FailuresAnswerInPollNeverInsidePost) {
    struct Case {
        const char* name;
        std::string url;
        std::string contentType;
        platform::HttpClient::Headers headers;
    };
    // The header cases point at the working /echo route, so their failure can only come from the
    // client refusing the request.
    const Case cases[] = {
        {"connection refused", "http://127.0.0.1:" + std::to_string(unusedPort()) + "/x", "text/plain", {}},
        {"scheme other than http(s)", "file:///etc/hostname", "text/plain", {}},
        {"malformed address", "http://[::1/x", "text/plain", {}},
        {"header injection in the content type", url("/echo"), "text/plain\r\nX-Evil: 1", {}},
        {"header injection in a header", url("/echo"), "text/plain", {{"Idempotency-Key", "a\r\nX-Evil: 1"}}},
        {"header name that is not a token", url("/echo"), "text/plain", {{"Idempotency Key", "a"}}},
        {"empty header name", url("/echo"), "text/plain", {{"", "a"}}},
    };
    for (const auto& c : cases) {
        std::optional<HttpResponse> r;
        client_->post(c.url, "body", c.contentType, c.headers, 5, into(r));
        // The slot is still empty right after post(): even an error known at once waits for
        // poll(), so callers never see a callback before they have the id.
        EXPECT_FALSE(r.has_value()) << c.name;
        const HttpResponse got = await(r);
        EXPECT_FALSE(got.ok()) << c.name;
        EXPECT_FALSE(got.error.empty()) << c.name;
        // Status 0 means that no HTTP answer arrived, which tells these failures apart from a 4xx
        // or 5xx.
        EXPECT_EQ(got.status, 0) << c.name;
        EXPECT_TRUE(got.body.empty()) << c.name;
    }
}

TEST_F(HttpClientTest, CompletionMayStartTheNextRequest) {
    std::optional<HttpResponse> second;
    bool first = false;
    client_->get(url("/hello"), 5, [&](const HttpResponse&) {
        first = true;
        // Runs inside poll(), so the client has to accept a new request while it is delivering a
        // completion. A later poll() fills second.
        client_->post(url("/echo"), "again", "text/plain", 5, into(second));
    });
    const HttpResponse got = await(second);
    EXPECT_TRUE(first);
    EXPECT_EQ(got.body, "again");
}

// A server on a raw socket: it answers every GET (keeping the connection open) and closes
// the connection of every POST right after reading it, without a byte of answer - as a server
// does that acted on a request and then lost the connection.
class DroppingServer {
public:
    DroppingServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 8);
        // Started last, when the socket is listening and port_ is set.
        accept_ = std::thread([this] { acceptLoop(); });
    }
    ~DroppingServer() {
        // Order matters here. Shutting down the listening socket wakes the blocked accept(), and
        // joining that thread first means open_ and workers_ can no longer grow. Shutting down
        // each connection then ends the recv() its worker may be blocked in. Joining under mutex_
        // cannot deadlock, because serve() never takes it.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        accept_.join();
        std::lock_guard lock(mutex_);
        for (int c : open_) ::shutdown(c, SHUT_RDWR);
        for (auto& t : workers_) t.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    int posts() const { return posts_; }
    int connections() const { return connections_; }

private:
    void acceptLoop() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            ++connections_;
            std::lock_guard lock(mutex_);
            open_.push_back(c);
            // One thread for each connection, so an idle kept-alive connection does not hold up
            // the next one.
            workers_.emplace_back([this, c] { serve(c); });
        }
    }
    void serve(int c) {
        // Lives across requests: bytes read beyond one request stay here as the start of the next.
        std::string in;
        char buf[4096];
        for (;;) {
            size_t end = in.find("\r\n\r\n");
            while (end == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) return;
                in.append(buf, static_cast<size_t>(n));
                end = in.find("\r\n\r\n");
            }
            const std::string head = in.substr(0, end);
            size_t length = 0;
            // 16 is the length of "Content-Length: ". A request without that header, such as a
            // GET, counts as having no body.
            if (size_t p = head.find("Content-Length: "); p != std::string::npos) length = std::stoul(head.substr(p + 16));
            // A request takes up its head, the 4-byte blank line and the body; for "sealed body"
            // that is end + 4 + 11 bytes.
            while (in.size() < end + 4 + length) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) return;
                in.append(buf, static_cast<size_t>(n));
            }
            in.erase(0, end + 4 + length);
            if (head.rfind("POST", 0) == 0) {
                // Counted before the shutdown, so the count is already up when the client notices
                // the lost connection.
                ++posts_;
                ::shutdown(c, SHUT_RDWR);
                return;
            }
            // The length matches the two bytes of "ok", so the client can tell where the answer
            // ends while the connection stays open.
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok";
            ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
    }

    int fd_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> posts_{0}, connections_{0};
    std::thread accept_;
    std::mutex mutex_;
    std::vector<int> open_;
    std::vector<std::thread> workers_;
};

TEST(HttpClientPost, IsNeverSentTwiceByTheClientItself) {
    DroppingServer server;
    // The clock stands still, so the 5-second limits cannot expire on it and the POST fails
    // through the dropped connection.
    CurlHttpClient client([] { return 0.0; });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // A kept-alive connection first: libcurl would take it for the POST, find it closed
        // without an answer, and send the POST again on a fresh one.
        std::optional<HttpResponse> got, posted;
        client.get(base + "/warm", 5, [&](const HttpResponse& r) { got = r; });
        for (int i = 0; i < 4000 && !got; ++i) client.poll();
        ASSERT_TRUE(got && got->ok()) << (got ? got->error : "no answer");
        client.post(base + "/submit", "sealed body", "text/plain", {{"Idempotency-Key", "k"}}, 5,
                    [&](const HttpResponse& r) { posted = r; });
        for (int i = 0; i < 4000 && !posted; ++i) client.poll();
        ASSERT_TRUE(posted);
        EXPECT_FALSE(posted->ok());
        EXPECT_EQ(posted->status, 0);
        // The total grows by one a round, 3 after the third; a hidden resend would already make it
        // 2 in the first.
        EXPECT_EQ(server.posts(), round) << "the server saw the POST once";
    }
}

TEST(HttpClientLimits, AnswerLongerThanTheLimitFails) {
    httplib::Server server;
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(4096, 'b'), "text/plain"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    CurlHttpClient::Options options;
    // The server sends 4096 bytes, well over this limit.
    options.maxResponseBytes = 1000;
    std::optional<HttpResponse> r;
    {
        // The inner scope destroys the client, and with it any kept-alive connection, before the
        // server is stopped.
        CurlHttpClient client([] { return 0.0; }, options);
        client.get("http://127.0.0.1:" + std::to_string(port) + "/big", 5, [&](const HttpResponse& x) { r = x; });
        for (int i = 0; i < 4000 && !r; ++i) client.poll();
    }
    // Stopped and joined before the assertions, because a failing ASSERT returns early and
    // destroying a thread that is still joinable ends the process.
    server.stop();
    t.join();
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->ok());
    EXPECT_EQ(r->error, "answer too long");
    // The part received before the limit is not handed over.
    EXPECT_TRUE(r->body.empty());
}

}  // namespace
