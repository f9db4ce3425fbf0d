/*
 * Runs HTTP requests side by side on the caller's thread and hands each result to its callback
 * from poll(). start() checks the input, sets up a curl handle and stores it in transfers; poll()
 * moves the bytes, turns ended or expired transfers into Finished entries, then runs their
 * callbacks. A request that cannot start also goes through finished, so callers see one path for
 * success and failure. A pending request sits in transfers, in finished or in the batch being
 * dispatched, which is why cancel() and inFlight() look in all three.
 */
#include "platform/net/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>
#include <mutex>
#include <vector>

namespace platform {
namespace {

constexpr const char* kTimedOut = "timed out";
constexpr const char* kTooLong = "answer too long";

// libcurl's global set-up must come before any handle is made; call_once keeps it to one run
// however many clients are built.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns what one running request needs. It stays on the heap behind a unique_ptr because curl holds
// raw pointers to it and its buffers, so its address must not change.
struct Transfer {
    int id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string requestBody;  // curl reads it in place, so it lives as long as the transfer
    std::string responseBody;
    size_t maxBytes = 0;
    bool overflow = false;
    // On the client's clock. Infinity is never reached, so a request without a time-out passes
    // expire() untouched.
    double deadline = std::numeric_limits<double>::infinity();
    HttpClient::Done done;
    char errorText[CURL_ERROR_SIZE] = {};

    // The easy handle goes first because it still refers to the header list. It must have left the
    // multi handle by then.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

// curl calls this for each piece of the body. A body of exactly maxBytes passes; one byte more
// sets overflow, by which collectDone() tells this case from other failures.
size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->responseBody.size() + n > t->maxBytes) {
        t->overflow = true;
        return 0;  // curl fails the transfer with a write error
    }
    t->responseBody.append(data, n);
    return n;
}

// RFC 9110 token characters.
bool isHeaderName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

// An answer cut loose from its curl handle. Cancelling marks the entry instead of erasing it, so a
// callback can cancel another request without shifting the batch being looped over.
struct Finished {
    int id = 0;
    HttpResponse response;
    HttpClient::Done done;
    bool settled = false;  // delivered or cancelled
};

}  // namespace

struct CurlHttpClient::Impl {
    std::function<double()> clock;
    Options options;
    CURLM* multi = nullptr;
    // Starts at 1, leaving 0 free for failLater() to mean that no id was taken yet.
    int nextId = 1;
    std::map<int, std::unique_ptr<Transfer>> transfers;
    std::vector<Finished> finished;               // waiting for the next dispatch
    std::vector<Finished>* dispatching = nullptr;  // the batch whose callbacks are running
    bool polling = false;

    Impl(std::function<double()> c, Options o) : clock(std::move(c)), options(o) {
        globalInit();
        multi = curl_multi_init();
    }

    // Handles must leave the multi handle before either is cleaned up. Callbacks still waiting are
    // dropped without being called.
    ~Impl() {
        for (auto& [id, t] : transfers) curl_multi_remove_handle(multi, t->easy);
        transfers.clear();
        if (multi) curl_multi_cleanup(multi);
    }

    double now() const { return clock ? clock() : 0.0; }

    // A request that cannot start still answers on the next poll(), never inside post()/get().
    int failLater(Done done, std::string error, int id = 0) {
        Finished f;
        f.id = id ? id : nextId++;
        f.response.error = std::move(error);
        f.done = std::move(done);
        finished.push_back(std::move(f));
        return finished.back().id;
    }

    int start(const std::string& url, const std::string* body, const std::string& contentType, const Headers& extra,
              double timeoutSeconds, Done done) {
        if (!multi) return failLater(std::move(done), "http client unavailable");
        // A line break would end the header early and turn the rest into a header of its own; the
        // values below are held to the same rule.
        if (contentType.find_first_of("\r\n") != std::string::npos)
            return failLater(std::move(done), "bad content type");
        for (const auto& [name, value] : extra)
            if (!isHeaderName(name) || value.find_first_of("\r\n") != std::string::npos)
                return failLater(std::move(done), "bad request header");

        auto t = std::make_unique<Transfer>();
        t->easy = curl_easy_init();
        if (!t->easy) return failLater(std::move(done), "could not start the request");
        t->id = nextId++;
        t->maxBytes = options.maxResponseBytes;
        t->done = std::move(done);
        if (timeoutSeconds > 0) t->deadline = now() + timeoutSeconds;
        // With a 120 s backstop, a 10 s time-out gives max(120, 40) = 120 and a 60 s one gives
        // 240, so the client's own deadline normally strikes first.
        const double backstop = std::max(options.backstopSeconds, timeoutSeconds * 4);

        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // A redirect comes back to the caller as a 3xx answer.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(backstop * 1000)));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
        // Lets collectDone() get from a curl handle back to its Transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());

        if (body) {
            t->requestBody = *body;
            // No "Expect: 100-continue" round trip before larger bodies.
            t->headers = curl_slist_append(t->headers, "Expect:");
            if (!contentType.empty())
                t->headers = curl_slist_append(t->headers, ("Content-Type: " + contentType).c_str());
            for (const auto& [name, value] : extra) t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->requestBody.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->requestBody.size()));
            // Sent at most once: never on a kept-alive connection, which libcurl would answer
            // by sending the request again on a fresh one when it finds it closed.
            curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
            curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

        // The id is already drawn, so it is passed on and the caller still gets the one that the
        // callback belongs to.
        if (curl_multi_add_handle(multi, e) != CURLM_OK) return failLater(std::move(t->done), "could not start the request", t->id);
        const int id = t->id;
        // Moving the unique_ptr leaves the Transfer where it is, so curl's pointers to it stay
        // good.
        transfers.emplace(id, std::move(t));
        return id;
    }

    // Takes the callback out before the erase destroys the Transfer, and detaches the handle
    // before its cleanup. The iterator is invalid afterwards.
    void finish(std::map<int, std::unique_ptr<Transfer>>::iterator it, HttpResponse response) {
        Finished f;
        f.id = it->first;
        f.response = std::move(response);
        f.done = std::move(it->second->done);
        curl_multi_remove_handle(multi, it->second->easy);
        transfers.erase(it);
        finished.push_back(std::move(f));
    }

    void collectDone() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            if (!t) continue;
            auto it = transfers.find(t->id);
            if (it == transfers.end()) continue;
            HttpResponse r;
            long code = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
            // An HTTP error such as 404 is still CURLE_OK and keeps its body. If the transfer
            // breaks after the headers came, both status and error are set.
            r.status = static_cast<int>(code);
            // Copied out now, because the message does not outlive the handle's removal in
            // finish().
            const CURLcode result = msg->data.result;
            if (result == CURLE_OK) {
                r.body = std::move(t->responseBody);
            } else if (t->overflow) {
                r.error = kTooLong;
            } else if (result == CURLE_OPERATION_TIMEDOUT) {
                r.error = kTimedOut;
            } else {
                r.error = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
            }
            finish(it, std::move(r));
        }
    }

    // Runs after collectDone(), so an answer completed in the same poll() wins over its deadline.
    // Reaching the deadline is enough: started at 100 with 5 s, a request expires at 105.
    void expire() {
        if (transfers.empty()) return;
        const double t = now();
        for (auto it = transfers.begin(); it != transfers.end();) {
            // finish() erases the current entry, so its successor is taken first; a map keeps
            // other iterators valid.
            auto next = std::next(it);
            if (t >= it->second->deadline) {
                HttpResponse r;
                r.error = kTimedOut;
                finish(it, std::move(r));
            }
            it = next;
        }
    }

    void dispatch() {
        if (finished.empty()) return;
        std::vector<Finished> batch;
        // Leaves finished empty, so a request that fails to start inside a callback joins the next
        // batch and does not grow the vector being looped over.
        batch.swap(finished);
        dispatching = &batch;
        for (auto& f : batch) {
            if (f.settled) continue;
            // Set before the call, so inside its own callback a request no longer counts as in
            // flight and cancelling it does nothing.
            f.settled = true;
            Done done = std::move(f.done);
            if (done) done(f.response);
        }
        dispatching = nullptr;
    }

    void poll() {
        if (polling) return;  // a callback that polls again must not re-enter the dispatch
        polling = true;
        if (!transfers.empty()) {
            int running = 0;
            curl_multi_perform(multi, &running);
            collectDone();
            // Waits only when there is nothing to deliver yet. 0.005 s becomes 5 ms, and socket
            // activity ends the wait early; the second pass then picks up what arrived.
            if (!transfers.empty() && finished.empty() && options.maxWaitSeconds > 0) {
                curl_multi_poll(multi, nullptr, 0, static_cast<int>(options.maxWaitSeconds * 1000), nullptr);
                curl_multi_perform(multi, &running);
                collectDone();
            }
            expire();
        }
        dispatch();
        polling = false;
    }

    static bool settle(std::vector<Finished>& list, int id) {
        for (auto& f : list) {
            if (f.id == id && !f.settled) {
                f.settled = true;
                f.done = nullptr;
                return true;
            }
        }
        return false;
    }

    // No callback starts for this id afterwards. Unknown and already delivered ids are ignored.
    void cancel(int id) {
        auto it = transfers.find(id);
        if (it != transfers.end()) {
            curl_multi_remove_handle(multi, it->second->easy);
            transfers.erase(it);
            return;
        }
        if (settle(finished, id)) return;
        if (dispatching) settle(*dispatching, id);
    }

    // Counts requests whose callback has not started: in a batch of three with nothing else
    // pending, the first callback sees 2.
    size_t inFlight() const {
        size_t n = transfers.size();
        auto pending = [](const std::vector<Finished>& list) {
            return static_cast<size_t>(std::count_if(list.begin(), list.end(), [](const Finished& f) { return !f.settled; }));
        };
        n += pending(finished);
        if (dispatching) n += pending(*dispatching);
        return n;
    }
};

CurlHttpClient::CurlHttpClient(std::function<double()> clockSeconds) : CurlHttpClient(std::move(clockSeconds), Options{}) {}

CurlHttpClient::CurlHttpClient(std::function<double()> clockSeconds, Options options)
    : impl_(std::make_unique<Impl>(std::move(clockSeconds), options)) {}

// Defined here because deleting Impl needs its full definition.
CurlHttpClient::~CurlHttpClient() = default;

int CurlHttpClient::post(const std::string& url, const std::string& body, const std::string& contentType,
                         const Headers& headers, double timeoutSeconds, Done done) {
    // The non-null body pointer is what selects POST, so an empty body is still posted.
    return impl_->start(url, &body, contentType, headers, timeoutSeconds, std::move(done));
}

int CurlHttpClient::get(const std::string& url, double timeoutSeconds, Done done) {
    return impl_->start(url, nullptr, "", {}, timeoutSeconds, std::move(done));
}

void CurlHttpClient::cancel(int id) { impl_->cancel(id); }

size_t CurlHttpClient::inFlight() const { return impl_->inFlight(); }

void CurlHttpClient::poll() { impl_->poll(); }

}  // namespace platform
