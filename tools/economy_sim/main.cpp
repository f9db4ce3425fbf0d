// quintile-sim: operator tools for a reward configuration.
//   quintile-sim --lint PROFILE [--json]   findings with their JSON paths; exit 0 clean, 1 warnings, 2 errors
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

#include "ConfigLint.h"

namespace {

bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Quintile operator tools: reward-configuration linter"};
    std::string lintFile;
    bool asJson = false;
    app.add_option("--lint", lintFile, "lint a configuration profile")->required();
    app.add_flag("--json", asJson, "print the findings as JSON");
    CLI11_PARSE(app, argc, argv);

    std::string text;
    if (!readWhole(lintFile, text)) {
        std::cerr << "quintile-sim: cannot read " << lintFile << "\n";
        return 2;
    }
    const economy::LintReport report = economy::lintProfile(text);
    if (asJson) std::cout << report.toJson().dump(2) << "\n";
    else std::cout << report.toText();
    return report.exitCode();
}
