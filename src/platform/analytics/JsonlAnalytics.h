#pragma once
#include <fstream>
#include <functional>
#include <string>

#include "platform/Services.h"

namespace platform {

// Stand-in for the hosted analytics service: one JSON line per report in analytics.jsonl.
//   {"name":"show_ad","parameters":{"service":"Morrowlink","format":"Rewarded"},"time":1767225600.25}
//   {"user_property":"user_country","value":"DE","time":1767225600.5}
// Parameters keep their order; integers stay numbers; time is the wall clock's epoch seconds.
class JsonlAnalytics : public AnalyticsService {
public:
    using Clock = std::function<double()>;  // epoch seconds of the wall clock
    JsonlAnalytics(const std::string& path, Clock clock);
    void checkDependencies(std::function<void(const std::string&)> done) override;
    void logEvent(const std::string& name, const std::vector<AnalyticsParam>& params) override;
    void setUserProperty(const std::string& name, const std::string& value) override;
    std::string status = "available";  // what the dependency check answers

private:
    void writeLine(const std::string& line);
    std::string path_;
    Clock clock_;
    std::ofstream out_;
};

}  // namespace platform
