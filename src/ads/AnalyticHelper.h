#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/Currency.h"
#include "platform/Services.h"

// The game's only reporter to the analytics service. Every event is dropped while the boot
// has not found the service available (InitScript::analyticsAvailable); nothing is queued.
// User properties are the exception: the boot sets them before the check can have answered,
// so they wait and go out when the boot reports the service available (and never after a
// failed check).
class AnalyticHelper {
public:
    static void setUserProperty(const std::string& name, const std::string& property);
    static void logEventShowAd(const std::string& service, const std::string& format);
    static void logEventLoadAdFailed(const std::string& service, const std::string& format, const std::string& error);
    static void logEventRequestWatchRewardedAd(const std::string& itemId);
    static void logEventWatchRewardedAdSuccess(const std::string& itemId);
    // "add_" + the currency's name, with amount (an integer), item_type and item_id.
    static void logEventResourceFlowTypeSource(Vantor::Currency currency, int64_t amount, const std::string& itemType,
                                               const std::string& itemId);
    // An event with text parameters, in order.
    static void logEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& params = {});

    // The boot found the service available: sends the user properties set so far.
    static void onAnalyticsAvailable();
    // Forgets held user properties (a new run in tests).
    static void reset();

private:
    static void send(const std::string& name, const std::vector<platform::AnalyticsParam>& params);
};
