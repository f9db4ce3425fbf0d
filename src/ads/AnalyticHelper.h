#pragma once
#include <string>
#include <utility>
#include <vector>

// Analytics events and user properties; dropped until the service reports it is available.
class AnalyticHelper {
public:
    static void logEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& params = {});
    static void setUserProperty(const std::string& name, const std::string& value);
};
