// The desktop window, under a real (or virtual) display: loading screen, then the game scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/Quintile.h"

namespace {

struct Png {
    bool ok = false;
    unsigned width = 0, height = 0;
    size_t bytes = 0;
};

// Reads only the fixed start of the file and decodes no pixels. A PNG opens with an 8-byte
// signature, then the header chunk's length and type, which puts width at byte 16 and height at
// 20; hence the 24-byte minimum. A short or foreign file comes back with ok false but bytes filled
// in.
Png readPng(const std::string& path) {
    Png p;
    std::string data = testsupport::readFile(path);
    p.bytes = data.size();
    if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return p;
    // The cast through uint8_t matters where char is signed: a byte of 0x80 or more would
    // otherwise widen to 0xFFFFFF.. and overwrite the higher bytes. Bytes 00 00 04 38 give 1080.
    auto be32 = [&](size_t at) {
        return (unsigned(uint8_t(data[at])) << 24) | (unsigned(uint8_t(data[at + 1])) << 16) |
               (unsigned(uint8_t(data[at + 2])) << 8) | unsigned(uint8_t(data[at + 3]));
    };
    p.width = be32(16);
    p.height = be32(20);
    p.ok = true;
    return p;
}

TEST(Window, ShowsTheLoadingScreenThenTheGame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    testsupport::TempDir d;
    std::string shotA = d.path + "/loading.png", shotB = d.path + "/game.png";
    std::string script = d.path + "/window.jsonl";
    {
        // The inner scope closes the stream, so the script is flushed to disk before the child
        // opens it.
        std::ofstream out(script);
        out << R"({"cmd":"advance","seconds":1})" << "\n"
            << R"({"cmd":"state"})" << "\n"
            << R"({"cmd":"screenshot","path":")" << shotA << "\"}\n"
            << R"({"cmd":"until","what":"scene:Game","timeout":6})" << "\n"
            << R"({"cmd":"advance","seconds":1.5})" << "\n"
            << R"({"cmd":"screenshot","path":")" << shotB << "\"}\n"
            << R"({"cmd":"quit"})" << "\n";
    }
    // SDL's own libraries keep a few bytes for the process; only this child ignores them.
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy " + std::string(QUINTILE_BIN) +
                      " --virtual-time --no-reward-server --data-dir '" + d.path + "' --script '" + script + "' 2>'" +
                      d.path + "/err.txt'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<nlohmann::json> answers;
    char buf[8192];
    while (fgets(buf, sizeof buf, p)) answers.push_back(nlohmann::json::parse(buf, nullptr, false));
    int st = pclose(p);
    ASSERT_EQ(WEXITSTATUS(st), 0) << testsupport::readFile(d.path + "/err.txt");
    // One answer per script line, so index 1 below is the reply to "state".
    ASSERT_EQ(answers.size(), 7u);
    for (auto& a : answers) EXPECT_TRUE(a["ok"].get<bool>()) << a.dump();
    EXPECT_EQ(answers[1]["scene"], "Loading");
    for (const auto& shot : {shotA, shotB}) {
        Png png = readPng(shot);
        ASSERT_TRUE(png.ok) << shot;
        // Portrait, in the reference aspect ratio.
        EXPECT_GT(png.height, png.width);
        // 1080 / 1920 is 0.5625, so a window scaled down to 540 by 960 passes as well.
        EXPECT_NEAR(double(png.width) / png.height, 1080.0 / 1920.0, 0.01);
        EXPECT_GT(png.bytes, 2000u) << "an empty frame compresses to almost nothing";
    }
    // Differing bytes show that the picture changed between the two shots.
    EXPECT_NE(testsupport::readFile(shotA), testsupport::readFile(shotB));
}

}  // namespace
