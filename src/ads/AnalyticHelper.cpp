#include "ads/AnalyticHelper.h"

#include "app/InitScript.h"
#include "platform/Services.h"

void AnalyticHelper::logEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& params) {
    auto* a = platform::services().analytics;
    if (!InitScript::analyticsAvailable || !a) return;
    a->logEvent(name, params);
}

void AnalyticHelper::setUserProperty(const std::string& name, const std::string& value) {
    auto* a = platform::services().analytics;
    if (!InitScript::analyticsAvailable || !a) return;
    a->setUserProperty(name, value);
}
