/*
 * Sends analytics events and user properties once InitScript reports analytics as available. The
 * event methods build their parameters and go through send, which drops events that come too
 * early. User properties set too early are held instead, and onAnalyticsAvailable delivers them.
 */
#include "ads/AnalyticHelper.h"

#include "app/InitScript.h"

namespace {
// A function-local static is built on first use, so it is ready even for a call made during static
// initialization.
std::vector<std::pair<std::string, std::string>>& heldProperties() {
    static std::vector<std::pair<std::string, std::string>> held;
    return held;
}
}  // namespace

void AnalyticHelper::send(const std::string& name, const std::vector<platform::AnalyticsParam>& params) {
    auto* a = platform::services().analytics;
    if (!InitScript::analyticsAvailable || !a) return;
    a->logEvent(name, params);
}

void AnalyticHelper::setUserProperty(const std::string& name, const std::string& property) {
    auto* a = platform::services().analytics;
    if (InitScript::analyticsAvailable) {
        if (a) a->setUserProperty(name, property);
        return;
    }
    // One entry is kept per name, and the latest value wins: setting "level" to "1" and then to
    // "2" holds only "2".
    auto& held = heldProperties();
    for (auto& p : held)
        if (p.first == name) {
            p.second = property;
            return;
        }
    held.emplace_back(name, property);
}

void AnalyticHelper::onAnalyticsAvailable() {
    // The list is emptied before the checks, so the availability flag must be up before this call;
    // otherwise the held values are discarded.
    auto held = std::move(heldProperties());
    heldProperties().clear();
    if (!InitScript::analyticsAvailable) return;
    auto* a = platform::services().analytics;
    if (!a) return;
    for (auto& [name, value] : held) a->setUserProperty(name, value);
}

void AnalyticHelper::reset() { heldProperties().clear(); }

void AnalyticHelper::logEventShowAd(const std::string& service, const std::string& format) {
    send("show_ad", {{"service", service}, {"format", format}});
}

void AnalyticHelper::logEventLoadAdFailed(const std::string& service, const std::string& format, const std::string& error) {
    send("load_ad_failed", {{"service", service}, {"format", format}, {"error", error}});
}

void AnalyticHelper::logEventRequestWatchRewardedAd(const std::string& itemId) {
    send("request_watch_rewarded_ad", {{"item_id", itemId}});
}

void AnalyticHelper::logEventWatchRewardedAdSuccess(const std::string& itemId) {
    send("watch_rewarded_ad_success", {{"item_id", itemId}});
}

void AnalyticHelper::logEventResourceFlowTypeSource(Vantor::Currency currency, int64_t amount, const std::string& itemType,
                                                    const std::string& itemId) {
    // The currency is part of the event name, not a parameter, so each currency has its own event.
    send("add_" + std::string(Vantor::enumName(currency)),
         {{"amount", amount}, {"item_type", itemType}, {"item_id", itemId}});
}

void AnalyticHelper::logEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& params) {
    std::vector<platform::AnalyticsParam> p;
    p.reserve(params.size());
    for (auto& [k, v] : params) p.push_back({k, v});
    send(name, p);
}
