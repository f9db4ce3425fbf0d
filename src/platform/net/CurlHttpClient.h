#pragma once
#include <functional>
#include <memory>

#include "platform/net/Http.h"

namespace platform {

// HttpClient on libcurl's multi interface. Nothing runs on another thread: transfers make
// progress inside poll(), which the frame loop calls once a frame. While transfers are in
// flight poll() may wait up to 5 ms for socket activity, so a loopback answer lands within a
// frame or two even when frames are virtual.
//
// Time-outs count on the clock given here (seconds, normally the game's run clock); curl's own
// timer is only a backstop against a stalled clock. TLS peer and host verification stay on;
// only http:// and https:// addresses are fetched. Bodies and addresses are never logged.
//
// A POST always opens a connection of its own and closes it afterwards (CURLOPT_FRESH_CONNECT,
// CURLOPT_FORBID_REUSE): libcurl repeats a request by itself only when it went out on a reused
// connection that then closed without a byte of answer, and for a POST that repeat may reach a
// server that has already acted on the first copy. GETs keep reusing connections.
class CurlHttpClient : public HttpClient {
public:
    struct Options {
        double backstopSeconds = 120;  // curl's own limit, at least this and at least 4x the call's time-out
        size_t maxResponseBytes = 8u << 20;  // a longer answer fails the transfer
        double maxWaitSeconds = 0.005;  // longest wait for socket activity inside poll()
    };

    explicit CurlHttpClient(std::function<double()> clockSeconds);
    CurlHttpClient(std::function<double()> clockSeconds, Options options);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // A time-out of 0 or less means no time-out of the caller's own (the backstop still applies).
    using HttpClient::post;
    int post(const std::string& url, const std::string& body, const std::string& contentType, const Headers& headers,
             double timeoutSeconds, Done done) override;
    int get(const std::string& url, double timeoutSeconds, Done done) override;
    void cancel(int id) override;
    size_t inFlight() const override;
    void poll() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
