/*
 * Appends analytics reports to a file, one JSON object per line. Events and user properties are
 * each built as an ordered object, stamped by the clock (0 without one) and passed to writeLine,
 * which opens the file on first use.
 */
#include "platform/analytics/JsonlAnalytics.h"

#include <variant>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/engine/World.h"

namespace platform {

JsonlAnalytics::JsonlAnalytics(const std::string& path, Clock clock) : path_(path), clock_(std::move(clock)) {}

void JsonlAnalytics::checkDependencies(std::function<void(const std::string&)> done) {
    if (!done) return;
    std::string st = status;
    auto answer = [done = std::move(done), st] { done(st); };
    if (auto* w = engine::World::currentOrNull()) w->tweens().delayedCall(0, answer);
    else answer();
}

void JsonlAnalytics::writeLine(const std::string& line) {
    if (!out_.is_open()) {
        // A failed open drops this line only; the next report tries again.
        out_.open(path_, std::ios::app);
        if (!out_) {
            log::error("analytics log cannot be opened");
            return;
        }
    }
    out_ << line << '\n';
    out_.flush();
}

void JsonlAnalytics::logEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
    nlohmann::ordered_json j;
    j["name"] = name;
    // ordered_json keeps its members in a vector, so adding a key to j can move them: out must be
    // filled before time is added.
    auto& out = j["parameters"] = nlohmann::ordered_json::object();
    for (auto& p : params) std::visit([&](const auto& v) { out[p.name] = v; }, p.value);
    j["time"] = clock_ ? clock_() : 0.0;
    // Invalid UTF-8 is replaced instead of making dump throw.
    writeLine(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void JsonlAnalytics::setUserProperty(const std::string& name, const std::string& value) {
    nlohmann::ordered_json j;
    j["user_property"] = name;
    j["value"] = value;
    j["time"] = clock_ ? clock_() : 0.0;
    writeLine(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace platform
