/*
 * Runs the game once through the shell: runQuintile writes the commands to a script file, reads
 * the answers from the game's output, then collects its exit code and standard error. The script
 * and stderr.txt both go into the data directory, so it must exist before the call.
 */
#include "support/Quintile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

// mkdtemp fills in the name in place and so needs a writable, terminated copy. If it fails, path
// stays empty and the destructor removes nothing.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quintile-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (char* p = mkdtemp(buf.data())) path = p;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {
// Single quotes allow no escape inside them, so each quote in the text closes the string, adds an
// escaped quote and reopens it.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}
}  // namespace

Run runQuintile(const std::string& dataDir, const std::vector<std::string>& script,
                const std::vector<std::string>& extraArgs) {
    Run r;
    std::string scriptPath = dataDir + "/script.jsonl";
    {
        std::ofstream out(scriptPath);
        for (auto& l : script) out << l << '\n';
    }
    std::string errPath = dataDir + "/stderr.txt";
    std::string cmd = quote(QUINTILE_BIN) + " --headless --data-dir " + quote(dataDir) + " --script " + quote(scriptPath);
    for (auto& a : extraArgs) cmd += " " + quote(a);
    cmd += " 2>" + quote(errPath);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string line;
    char buf[4096];
    std::string pending;
    while (fgets(buf, sizeof buf, p)) {
        // fgets returns at most 4095 characters, so a longer answer comes in pieces and is parsed
        // at its newline.
        pending += buf;
        if (!pending.empty() && pending.back() == '\n') {
            pending.pop_back();
            r.answers.push_back(nlohmann::json::parse(pending, nullptr, false));
            pending.clear();
        }
    }
    int st = pclose(p);
    r.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.stderrText = readFile(errPath);
    return r;
}

}  // namespace testsupport
