#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpResponse {
    int status = 0;     // HTTP status, 0 when no answer arrived
    std::string body;
    std::string error;  // transport failure or time-out; empty when an answer arrived
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

// Asynchronous HTTP, driven from the frame loop: completions run inside poll(), on the main
// thread, never inside post()/get(). Time-outs count on the clock given to the client (the
// game's run clock), so headless runs time out in game time.
//
// A POST is sent at most once: the client never repeats it on its own (no retry on a fresh
// connection when a kept-alive one turns out closed), because the server may have acted on
// the first copy. Only the caller decides to ask again.
class HttpClient {
public:
    using Done = std::function<void(const HttpResponse&)>;
    // Extra request headers, name and value; a name or value with CR or LF fails the request.
    using Headers = std::vector<std::pair<std::string, std::string>>;
    virtual ~HttpClient() = default;
    int post(const std::string& url, const std::string& body, const std::string& contentType, double timeoutSeconds,
             Done done) {
        return post(url, body, contentType, Headers{}, timeoutSeconds, std::move(done));
    }
    virtual int post(const std::string& url, const std::string& body, const std::string& contentType,
                     const Headers& headers, double timeoutSeconds, Done done) = 0;
    virtual int get(const std::string& url, double timeoutSeconds, Done done) = 0;
    virtual void cancel(int id) = 0;  // its callback never runs
    virtual size_t inFlight() const = 0;
    virtual void poll() = 0;
};

}  // namespace platform
