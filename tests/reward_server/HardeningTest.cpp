// The reward server against hostile peers: deep documents, slow and oversized requests, texts
// that are not UTF-8, and floods that would grow its request lists without end.
#include "RewardServer.h"
#include "ServerOptions.h"
#include "platform/net/Crypto.h"
#include "platform/store/Base64.h"

#include <httplib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;
using rewardserver::RewardServer;
using rewardserver::ServerOptions;

const std::string kKey = "Ts9vQ2mX7pL4rB8n";  // a key for these tests only
const fs::path kProfiles = fs::path(QUINTILE_SOURCE_DIR) / "tools/reward_server/profiles";

// Encrypts, then encodes as Base64, the form in which the config and submit paths take their body.
// The encryption result is dereferenced unchecked, so kKey must stay a usable AES-128 key: 16
// characters, 128 bits.
std::string seal(const std::string& text) { return platform::base64Encode(*platform::crypto::aes128EcbEncrypt(kKey, text)); }

Json configRequest() {
    // The compact dump() of this object ends in its closing brace; the tests below add a member by
    // inserting just before that last character.
    return {{"gameId", "quintile"}, {"system", "android"}, {"packageName", "com.example.quintile"}, {"deviceId", "d"},
            {"idfa", "i"},          {"channel", "test"},   {"appVersion", "1.0.0"}};
}

// A raw TCP peer: sends what a client library never would.
class Peer {
public:
    explicit Peer(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect is only remembered here; a test that depends on the connection asks
        // connected().
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Peer() { ::close(fd_); }
    // Not copyable, because both copies would close the same descriptor.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    bool connected() const { return connected_; }
    bool send(const std::string& bytes) {
        size_t done = 0;
        // One ::send may take only part of the bytes, so the rest is offered again until all are
        // taken. MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE
        // would end the whole test process; the flood test relies on the false it gets then.
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads until the peer closes or seconds pass.
    std::string readAll(double seconds) {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        char buf[4096];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            // Waits in slices of 50 ms, so that the deadline is checked again even when nothing
            // arrives.
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // Zero means the peer closed, a negative value an error such as a reset; either way
            // the bytes read so far are the result.
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    // For connections that stay open after an answer, where readAll would wait out its whole time.
    // Bytes that arrive in the same read as the marker are returned too, so the result can run
    // past it.
    std::string readUntil(const std::string& marker, double seconds) {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        char buf[4096];
        while (out.find(marker) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

int statusOf(const std::string& answer) {
    // "HTTP/1.1 " is 9 characters long, so the status digits begin at offset 9 and end before
    // offset 12: "HTTP/1.1 431 ..." gives 431. An empty or foreign answer gives -1, which equals
    // no expected status.
    return answer.rfind("HTTP/1.1 ", 0) == 0 && answer.size() >= 12 ? std::atoi(answer.c_str() + 9) : -1;
}

// Gives each test a temporary folder and the helpers to run a server in it. SetUp starts nothing,
// so that a test can change the limits in options() before it calls start().
class Hardening : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quintile-rsh-XXXXXX";
        // mkdtemp writes the folder's real name over the X characters, hence a writable array and
        // not a literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // The client goes first, then the server is stopped and destroyed, and only then is the
        // folder with its database removed. server_ is null when a start failed.
        client_.reset();
        if (server_) server_->stop();
        server_.reset();
        fs::remove_all(dir_);
    }
    ServerOptions options() const {
        ServerOptions o;
        o.key = kKey;
        o.configFile = (kProfiles / "full.json").string();
        o.dbPath = (dir_ / "redeem.db").string();
        return o;
    }
    void start(const ServerOptions& o) {
        std::string why;
        server_ = RewardServer::create(o, &why);
        ASSERT_TRUE(server_) << why;
        ASSERT_TRUE(server_->start());
        // Built last, because the port is asked of the running server.
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        client_->set_read_timeout(10, 0);
    }
    void start() { start(options()); }
    int port() const { return server_->port(); }
    Json requests() {
        auto r = client_->Get("/admin/requests");
        EXPECT_TRUE(r);
        if (!r) return Json();
        EXPECT_EQ(r->status, 200) << r->body;
        // Parsing without exceptions: text that is not JSON becomes a discarded value, and the
        // checks of the caller fail instead of the test being aborted.
        return Json::parse(r->body, nullptr, false);
    }
    // A normal exchange, from a client that waits at most `patience` seconds for its answer.
    bool answersNormally(double patience = 3) {
        // Uses a connection of its own, so the state of client_ has no say. The casts cut
        // fractions off: a patience of 1.5 waits 1 second, and one below 1 would become 0.
        httplib::Client c("127.0.0.1", port());
        c.set_connection_timeout(static_cast<time_t>(patience), 0);
        c.set_read_timeout(static_cast<time_t>(patience), 0);
        auto r = c.Post("/mulitConfigV2_1", seal(configRequest().dump()), "text/plain");
        return r && r->status == 200;
    }

    fs::path dir_;
    std::unique_ptr<RewardServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(Hardening, DeeplyNestedDocumentsAreRefusedAndTheServerLives) {
    start();
    const std::string deep = std::string(60000, '[') + std::string(60000, ']');
    std::string config = configRequest().dump();
    // Inserted before the closing brace, the 60000 nested arrays leave the document well formed,
    // so only its depth can be the reason for a refusal.
    config.insert(config.size() - 1, ",\"extra\":" + deep);
    std::string submit = R"({"gameId":"g","packageName":"p","system":"android","deviceId":"d","idfa":"i","cashInfo":)" + deep + "}";
    for (const std::string path : {"/mulitConfigV2_1", "/submitV2_1"}) {
        auto r = client_->Post(path.c_str(), seal(path == "/submitV2_1" ? submit : config), "text/plain");
        ASSERT_TRUE(r) << path << ": the server died";
        EXPECT_EQ(r->status, 400) << path;
    }
    auto admin = client_->Post("/admin/fault", deep, "application/json");
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->status, 400);
    // 64 levels are still a document.
    std::string fine = configRequest().dump();
    // The object itself is the first level and the 63 arrays are the rest, which makes exactly 64.
    fine.insert(fine.size() - 1, ",\"extra\":" + std::string(63, '[') + std::string(63, ']'));
    auto ok = client_->Post("/mulitConfigV2_1", seal(fine), "text/plain");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    const Json got = requests();
    // The refused document is listed beside the accepted one; the submit and the admin call do not
    // count under "config".
    ASSERT_EQ(got["config"].size(), 2u);
    EXPECT_NE(got["config"][0]["problem"].get<std::string>().find("nests deeper"), std::string::npos);
}

TEST_F(Hardening, OversizedAndMalformedHeadsAreRefused) {
    start();
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    std::string manyHeaders = "GET /timestamp HTTP/1.1\r\nHost: x\r\n";
    // These 200 headers come to about 2 KB, a tenth of the single big header below, so the case is
    // about their number and not their bytes.
    for (int i = 0; i < 200; ++i) manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
    // The two cases that expect 413 send no body at all: the refusal has to come from the declared
    // length alone. 2000000 is above 1 MiB, which is 1048576.
    const Case cases[] = {
        {"200 headers", manyHeaders + "\r\n", 431},
        {"one 20 KB header", "GET /timestamp HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431},
        {"a body over 1 MiB", "POST /submitV2_1 HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n", 413},
        {"a length beyond any number", "POST /submitV2_1 HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413},
        {"a length that is no number", "POST /submitV2_1 HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", 400},
        {"two lengths", "POST /submitV2_1 HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"chunked", "POST /submitV2_1 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411},
        {"a header without colon", "GET /timestamp HTTP/1.1\r\nnonsense\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer p(port());
        ASSERT_TRUE(p.connected());
        // The result is ignored, since the server may refuse and close before it has taken
        // everything; what counts is the answer.
        p.send(c.request);
        EXPECT_EQ(statusOf(p.readAll(3)), c.status);
    }
    // Headers streamed without end: refused once the head limit is passed, long before 300 MB.
    Peer flood(port());
    flood.send("GET /timestamp HTTP/1.1\r\n");
    size_t sent = 0;
    // Each line is 1011 bytes, and the blank line that would end the head never comes. The loop
    // below ends when a send fails or at 64 MiB, so a server that reads on fails the check instead
    // of holding the test forever.
    const std::string line = "X-Flood: " + std::string(1000, 'f') + "\r\n";
    while (sent < (64u << 20) && flood.send(line)) sent += line.size();
    EXPECT_LT(sent, 64u << 20) << "the server kept reading";
    EXPECT_TRUE(answersNormally());
}

TEST_F(Hardening, HalfOpenAndTricklingPeersDoNotStallOthers) {
    ServerOptions o = options();
    // Longer than the three rounds take when answers are prompt (3 x 200 ms of sleep), and shorter
    // than the 3 seconds readAll waits for the cut-off.
    o.limits.headSeconds = 1.5;
    o.limits.minWorkers = 2;  // fewer threads than slow peers
    start(o);
    std::vector<std::unique_ptr<Peer>> halfOpen, tricklers;
    for (int i = 0; i < 30; ++i) halfOpen.push_back(std::make_unique<Peer>(port()));
    for (int i = 0; i < 30; ++i) {
        tricklers.push_back(std::make_unique<Peer>(port()));
        tricklers.back()->send("POST /mulitConfigV2_1 HTTP/1.1\r\n");
    }
    for (int round = 0; round < 3; ++round) {
        // Each round sends one more complete header but never the blank line, so these heads make
        // progress without ending.
        for (auto& t : tricklers) t->send("X-Slow: " + std::to_string(round) + "\r\n");
        // With 60 slow connections and a minimum of 2 workers, an answer within 1 second means
        // that waiting peers do not occupy the threads.
        EXPECT_TRUE(answersNormally(1)) << "round " << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // A trickler is cut off once its head is overdue; a silent one is just closed.
    EXPECT_EQ(statusOf(tricklers[0]->readAll(3)), 408);
    EXPECT_EQ(halfOpen[0]->readAll(3), "");
    EXPECT_TRUE(answersNormally());
}

TEST_F(Hardening, ExpectContinueAndPipelinedRequestsAreAnswered) {
    start();
    const std::string body = seal(configRequest().dump());
    Peer p(port());
    p.send("POST /mulitConfigV2_1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nExpect: 100-continue\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    // The body is held back until the interim answer has been read. That answer is then consumed
    // up to its blank line, so the next read starts at the status line of the final one, as
    // statusOf needs.
    EXPECT_EQ(statusOf(p.readUntil("\r\n\r\n", 3)), 100);
    p.send(body);
    EXPECT_EQ(statusOf(p.readUntil("\r\n\r\n", 3)), 200);

    Peer two(port());
    // Both requests leave in one write. "Connection: close" on the second lets readAll return when
    // the server closes, without waiting out its 3 seconds.
    two.send("GET /timestamp HTTP/1.1\r\nHost: x\r\n\r\nGET /timestamp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string both = two.readAll(3);
    size_t answers = 0;
    // Stepping one past each match is what moves the search on; from the same position find would
    // return the same answer again.
    for (size_t at = 0; (at = both.find("HTTP/1.1 200", at)) != std::string::npos; ++at) ++answers;
    EXPECT_EQ(answers, 2u) << both;
}

TEST_F(Hardening, TextsThatAreNotUtf8AreListedEscaped) {
    start();
    // The bytes ff and fe occur in no UTF-8 text, and nlohmann's dump() throws on such strings by
    // default, so the listing can only be written if they are escaped first.
    httplib::Headers h = {{"Content-Type", "text/plain; charset=\xff\xfe\x1b[0m"}};
    auto r = client_->Post("/mulitConfigV2_1", h, seal(configRequest().dump()), "text/plain; charset=\xff\xfe\x1b[0m");
    ASSERT_TRUE(r);
    const Json got = requests();
    ASSERT_EQ(got["config"].size(), 1u);
    EXPECT_EQ(got["config"][0]["contentType"], "text/plain; charset=\\xff\\xfe\\x1b[0m");
    EXPECT_EQ(requests()["config"].size(), 1u) << "the list keeps answering";
}

TEST_F(Hardening, RequestListsKeepTheLatestWithinCountAndBytesAndCountTheDropped) {
    ServerOptions o = options();
    o.keptRequests = 50;
    o.keptRequestBytes = 1u << 20;
    start(o);
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(client_->Get("/timestamp"));
    Json got = requests();
    // Of 120 requests 50 stay and 70 are counted as dropped; the last one kept, at index 49,
    // carries number 120.
    EXPECT_EQ(got["timestamp"].size(), 50u);
    EXPECT_EQ(got["dropped"]["timestamp"], 70);
    EXPECT_EQ(got["timestamp"][49]["seq"], 120) << "the latest are kept";

    std::string big = configRequest().dump();
    big.insert(big.size() - 1, ",\"extra\":\"" + std::string(100000, 'x') + "\"");
    // Each body holds over 100000 bytes, so at most 10 fit into 1 MiB (1048576) and at least 20 of
    // the 30 must be dropped, well before the count limit of 50 matters.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(client_->Post("/mulitConfigV2_1", seal(big), "text/plain")->status, 200);
    auto r = client_->Get("/admin/requests");
    ASSERT_TRUE(r);
    EXPECT_LT(r->body.size(), (1u << 20) + 64 * 1024) << "the listing stays within the byte bound";
    got = Json::parse(r->body);
    EXPECT_GE(got["dropped"]["config"].get<int>(), 20);
    // 120 clock requests and 30 configurations make 150. The sum spans both lists, so it holds
    // whichever of them gave up entries to stay within the bytes.
    EXPECT_EQ(got["timestamp"].size() + got["config"].size() + got["dropped"]["timestamp"].get<size_t>() +
                  got["dropped"]["config"].get<size_t>(),
              150u) << "every request is either listed or counted";

    ASSERT_EQ(client_->Post("/admin/reset", "{}", "application/json")->status, 200);
    got = requests();
    EXPECT_TRUE(got["config"].empty() && got["timestamp"].empty());
    EXPECT_EQ(got["dropped"]["config"], 0);
}

TEST_F(Hardening, AnswersFromMemoryGoThroughTheSameLimitsAndHandlers) {
    start();
    const std::string body = seal(configRequest().dump());
    // Passes the bytes of a whole request straight to the server and gets the bytes of the answer
    // back, with no socket between.
    const std::string ok = server_->answerRaw("POST /mulitConfigV2_1 HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: " +
                                              std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(statusOf(ok), 200) << ok;
    EXPECT_EQ(statusOf(server_->answerRaw("GET /timestamp HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n")), 431);
    EXPECT_EQ(server_->answerRaw("GET /timestamp HTTP/1.1\r\n"), "") << "an incomplete request has no answer yet";
}

TEST(Printable, EscapesEverythingThatIsNotPlainAscii) {
    EXPECT_EQ(rewardserver::printable("/mulitConfigV2_1"), "/mulitConfigV2_1");
    // The backslash is doubled, so an escape can be told from a text that really contained "\x".
    // The bytes c3 a9 are valid UTF-8 and are escaped all the same, one by one.
    EXPECT_EQ(rewardserver::printable("a\x1b[31m\r\n\t\x7f\xc3\xa9\\"), "a\\x1b[31m\\x0d\\x0a\\x09\\x7f\\xc3\\xa9\\\\");
    // The length is given because a string built from the bare literal would end at the zero byte
    // and be empty.
    EXPECT_EQ(rewardserver::printable(std::string("\0", 1)), "\\x00");
}

}  // namespace
