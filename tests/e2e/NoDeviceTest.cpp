// Starting without a display or without a sound device: a clear word and a non-zero exit for
// the first, one log line and a silent game for the second.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Quintile.h"

namespace {

// Runs the game or its play script through a shell with parts of the environment removed or
// replaced, and checks exit code, stdout and stderr apart from each other. runWith does the run,
// scriptFile writes the commands for the driver, and linesWith counts lines so that a message can
// be required exactly once or not at all. The exit code stays at -1 if the shell could not be
// started.
struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

// Runs a shell command line with the environment changed as given; stdout and stderr apart.
Outcome runWith(const std::string& env, const std::string& command, const std::string& dir) {
    Outcome o;
    // popen hands over only one stream, so stderr goes through a file.
    const std::string errPath = dir + "/stderr.txt";
    FILE* p = popen(("env " + env + " " + command + " 2>'" + errPath + "'").c_str(), "r");
    if (!p) return o;
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) o.out += buf;
    // pclose waits for the command to end; the stderr file is complete only then, so it is read
    // afterwards.
    const int st = pclose(p);
    o.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    o.err = testsupport::readFile(errPath);
    return o;
}

std::string scriptFile(const std::string& dir, const std::string& lines) {
    const std::string path = dir + "/script.jsonl";
    // The temporary stream is closed at the end of this statement, so the file is fully written
    // before its path is returned.
    std::ofstream(path) << lines;
    return path;
}

size_t linesWith(const std::string& text, const std::string& needle) {
    std::istringstream in(text);
    size_t n = 0;
    // Adds 0 or 1, so a line counts once however often it contains the text.
    for (std::string line; std::getline(in, line);) n += line.find(needle) != std::string::npos;
    return n;
}

// Arguments for env: each -u removes a variable, so the desktop the tests run on cannot lend the
// game a display or a video driver.
const char* kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";

TEST(NoDevice, WithoutADisplayTheGameSaysSoAndStops) {
    testsupport::TempDir d;
    const std::string script = scriptFile(d.path, "{\"cmd\":\"advance\",\"seconds\":1}\n{\"cmd\":\"quit\"}\n");
    const Outcome o = runWith(std::string(kNoDisplay) + " ASAN_OPTIONS=detect_leaks=0",
                              std::string(QUINTILE_BIN) + " --no-reward-server --data-dir '" + d.path + "' --script '" + script + "'",
                              d.path);
    EXPECT_NE(o.exitCode, 0);
    EXPECT_EQ(o.out, "") << "no command ran";
    EXPECT_NE(o.err.find("no display found"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("--headless"), std::string::npos) << "it says how to run without a window";
}

TEST(NoDevice, ThePlayScriptSaysSoBeforeBuildingAnything) {
    testsupport::TempDir d;
    // A cmake that only notes it was called: the script must not get that far.
    const std::string stub = d.path + "/cmake";
    std::ofstream(stub) << "#!/bin/sh\ntouch '" << d.path << "/built'\nexit 3\n";
    ASSERT_EQ(std::system(("chmod +x '" + stub + "'").c_str()), 0);
    // The stub's folder comes first in PATH and hides the real cmake, while the old PATH behind it
    // keeps the other tools within reach.
    const Outcome o = runWith(std::string(kNoDisplay) + " PATH='" + d.path + "':\"$PATH\"",
                              std::string("'") + QUINTILE_SOURCE_DIR + "/scripts/play'", d.path);
    // Also differs from the stub's own exit code 3.
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_FALSE(std::ifstream(d.path + "/built").good()) << "nothing was built";
    EXPECT_NE(o.err.find("no display found"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("--headless"), std::string::npos);
}

TEST(NoDevice, WithoutASoundDeviceOneLineAndASilentGame) {
    // This run opens a window, as it does without --headless, so it needs a display.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    testsupport::TempDir d;
    const std::string script = scriptFile(d.path,
                                          "{\"cmd\":\"until\",\"what\":\"scene:Game\",\"timeout\":6}\n"
                                          "{\"cmd\":\"advance\",\"seconds\":1}\n{\"cmd\":\"quit\"}\n");
    // ALSA, asked for a device that no machine has.
    const Outcome o = runWith("SDL_AUDIODRIVER=alsa AUDIODEV=quintile-no-such-device ASAN_OPTIONS=detect_leaks=0",
                              std::string(QUINTILE_BIN) + " --virtual-time --no-reward-server --data-dir '" + d.path +
                                  "' --script '" + script + "'",
                              d.path);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // One per command: the game goes on answering without sound.
    EXPECT_EQ(linesWith(o.out, "\"ok\":true"), 3u);
    EXPECT_EQ(linesWith(o.err, "no sound device"), 1u) << o.err;
    // The library's own error lines must not reach stderr beside the game's single one.
    EXPECT_EQ(linesWith(o.err, "ALSA lib"), 0u) << o.err;
}

}  // namespace
