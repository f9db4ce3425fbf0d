/*
 * Stands in for the device by recording link and review requests and logging them, without
 * carrying either out.
 */
#include "platform/headless/HeadlessBackend.h"

#include <chrono>

#include "platform/Log.h"

namespace platform::headless {

bool RecordingSystem::openUrl(const std::string& url) {
    openedUrls.push_back(url);
    log::info("open url (headless, not opened)");
    return true;
}

void RecordingSystem::requestStoreReview() {
    ++storeReviews;
    log::info("store review requested (headless)");
}

// The steady clock's zero point is arbitrary, so only differences between two readings mean
// anything.
double HeadlessBackend::seconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform::headless
