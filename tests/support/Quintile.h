#pragma once
// Runs the game binary headless with a command script and collects its answers.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testsupport {

struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

struct Run {
    std::vector<nlohmann::json> answers;  // one per command, in order
    int exitCode = -1;
    std::string stderrText;
};

// Every line of `script` is sent as one command; extra flags follow --headless --data-dir.
Run runQuintile(const std::string& dataDir, const std::vector<std::string>& script,
                const std::vector<std::string>& extraArgs = {});
std::string readFile(const std::string& path);

}  // namespace testsupport
