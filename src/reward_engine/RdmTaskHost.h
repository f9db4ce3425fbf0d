#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/Http.h"

// Owner of the reward engine's asynchronous work: HTTP exchanges and timed steps. Destroying
// the host (or CancelAll) cancels what is pending; a completion that still arrives afterwards
// is dropped, so no callback ever reaches a dead engine object.
class RdmTaskHost {
public:
    RdmTaskHost();
    ~RdmTaskHost();
    RdmTaskHost(const RdmTaskHost&) = delete;
    RdmTaskHost& operator=(const RdmTaskHost&) = delete;

    // False when there is no HTTP client; done then never runs.
    bool Post(const std::string& url, const std::string& body, const std::string& contentType,
              const platform::HttpClient::Headers& headers, double timeoutSeconds, platform::HttpClient::Done done);
    bool Get(const std::string& url, double timeoutSeconds, platform::HttpClient::Done done);
    // Runs f after `seconds` of unscaled time (0 = next frame), owned by the boot object when
    // there is one. False when there is no world to run it.
    bool After(float seconds, std::function<void()> f);
    void CancelAll();
    size_t PendingRequests() const { return requests_.size(); }

private:
    platform::HttpClient::Done wrap(std::shared_ptr<int> slot, platform::HttpClient::Done done);
    std::shared_ptr<char> alive_;
    std::vector<std::pair<platform::HttpClient*, int>> requests_;
};
