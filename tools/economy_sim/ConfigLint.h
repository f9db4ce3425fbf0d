#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace economy {

// One problem of a reward configuration, at a JSON path of the document ("$.data...").
struct LintFinding {
    enum class Severity { Warning, Error };
    Severity severity = Severity::Warning;
    std::string path;
    std::string message;
};

struct LintReport {
    std::vector<LintFinding> findings;

    bool hasErrors() const;
    bool hasWarnings() const;
    // 0 clean, 1 warnings only, 2 errors.
    int exitCode() const;
    // One line per finding ("error   $.path: message"), then a summary line.
    std::string toText() const;
    nlohmann::ordered_json toJson() const;
};

// The cash events the game raises, with the currency each goes with.
struct GameEvent {
    const char* name;
    const char* currency;
};
const std::vector<GameEvent>& gameEvents();

// Reads a configuration document as the engine does (the same members, types and number
// forms) and reports every problem found, not only the first: what the engine would reject
// (errors), rules it would drop or never use, and settings that cannot pay as intended.
LintReport lintProfile(std::string_view text);

}  // namespace economy
