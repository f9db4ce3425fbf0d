/*
 * Checks the log by writing through it and reading back what reached the capture file or stderr.
 * lines() splits the output and parse() takes each line apart, so a record that is broken, merged
 * or forged shows up as a wrong line count or a failed parse. The logger's state is global, so a
 * LogCapture in each file test sets it up and puts it back at the end of the test. The last test
 * covers only the masking of email addresses.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTestUtil.h"

namespace {

namespace qlog = platform::log;

// A final newline does not add an empty entry, so the size equals the number of records written.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct Record {
    std::string level, text;
};

// "2024-05-01T10:00:00.123Z [LEVEL] text": nullopt for anything else.
std::optional<Record> parse(const std::string& line) {
    // A 'd' stands for any digit and every other character for itself. The pattern is 26
    // characters long, so the level starts at index 26.
    const std::string shape = "dddd-dd-ddTdd:dd:dd.dddZ [";
    if (line.size() < shape.size()) return std::nullopt;
    for (size_t k = 0; k < shape.size(); ++k) {
        // The cast is needed because isdigit() is undefined for negative char values.
        const bool ok = shape[k] == 'd' ? std::isdigit(static_cast<unsigned char>(line[k])) != 0 : line[k] == shape[k];
        if (!ok) return std::nullopt;
    }
    // The first "] " ends the level, so brackets later in the message stay part of the text. For
    // "[WARN] shown warn" it is found at 30, which gives a 4-character level and text from 32.
    const size_t close = line.find("] ", shape.size());
    if (close == std::string::npos) return std::nullopt;
    Record r{line.substr(shape.size(), close - shape.size()), line.substr(close + 2)};
    if (r.level != "DEBUG" && r.level != "INFO" && r.level != "WARN" && r.level != "ERROR") return std::nullopt;
    return r;
}

class LogFile : public testing::Test {
protected:
    testsupport::TempDir dir;
};

TEST_F(LogFile, LinesCarryTimestampAndLevelOnStderrAndFileButNeverStdout) {
    platformtest::LogCapture capture(dir.path);
    // LogCapture has just turned stderr off; this test needs both outputs.
    qlog::setStderr(true);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    qlog::debug("first");
    qlog::info("second");
    qlog::warn("third");
    qlog::error("fourth");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const std::vector<std::pair<std::string, std::string>> want = {
        {"DEBUG", "first"}, {"INFO", "second"}, {"WARN", "third"}, {"ERROR", "fourth"}};
    for (const std::string& text : {capture.text(), err}) {
        const auto got = lines(text);
        ASSERT_EQ(got.size(), want.size()) << text;
        for (size_t k = 0; k < want.size(); ++k) {
            const auto r = parse(got[k]);
            ASSERT_TRUE(r.has_value()) << got[k];
            EXPECT_EQ(r->level, want[k].first);
            EXPECT_EQ(r->text, want[k].second);
        }
    }
}

TEST_F(LogFile, MinLevelFiltersAndClosedFileGetsNothing) {
    platformtest::LogCapture capture(dir.path, qlog::Level::Warn);
    qlog::debug("hidden debug");
    qlog::info("hidden info");
    qlog::warn("shown warn");
    // The error logged next passes the level filter, so only the closed file can keep it out.
    qlog::closeFile();
    qlog::error("after close");
    const auto got = lines(capture.text());
    ASSERT_EQ(got.size(), 1u) << capture.text();
    EXPECT_NE(got[0].find("[WARN] shown warn"), std::string::npos);
    EXPECT_FALSE(qlog::openFile(dir.path + "/no/such/folder/x.log"));
}

TEST_F(LogFile, ControlCharactersCannotSplitOrForgeRecords) {
    platformtest::LogCapture capture(dir.path);
    // The embedded newline would otherwise start a second line that looks like an error record.
    qlog::info("a\nZ [ERROR] forged\r\x01\tend");
    const auto got = lines(capture.text());
    ASSERT_EQ(got.size(), 1u) << capture.text();
    const auto r = parse(got[0]);
    ASSERT_TRUE(r.has_value()) << got[0];
    EXPECT_EQ(r->level, "INFO");
    // Newline, carriage return and byte 1 come out as visible escapes, while the tab is kept as it
    // is.
    EXPECT_EQ(r->text, "a\\nZ [ERROR] forged\\r\\x01\tend");
}

TEST_F(LogFile, ConcurrentWritersNeverInterleave) {
    platformtest::LogCapture capture(dir.path);
    const int kThreads = 8, kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int n = 0; n < kLines; ++n)
                qlog::info("thread " + std::to_string(t) + " line " + std::to_string(n) + " " + std::string(100, 'x'));
        });
    for (auto& th : threads) th.join();
    const std::string pad(100, 'x');
    std::set<std::pair<int, int>> seen;
    for (const std::string& l : lines(capture.text())) {
        const auto r = parse(l);
        ASSERT_TRUE(r.has_value()) << l;
        int t = -1, n = -1, used = 0;
        ASSERT_EQ(std::sscanf(r->text.c_str(), "thread %d line %d %n", &t, &n, &used), 2) << l;
        ASSERT_EQ(r->text.substr(static_cast<size_t>(used)), pad) << l;
        // A repeated pair fails the insert, and the size check below finds lost ones: 8 * 400
        // makes 3200 records.
        EXPECT_TRUE(seen.insert({t, n}).second) << l;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

TEST(LogMask, MasksEmailAddresses) {
    // Four letters keep two, three or two keep one, and a single letter keeps none. The last @
    // splits name from domain, so "a@b" is a name here. Text without an @ is masked whole, but
    // empty text stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"john.doe@example.com", "jo***@example.com"},
        {"john@example.com", "jo***@example.com"},
        {"joe@example.com", "j***@example.com"},  // never half or more of a short name
        {"jo@example.com", "j***@example.com"},
        {"j@example.com", "***@example.com"},
        {"@example.com", "***@example.com"},
        {"üser.name@example.com", "üs***@example.com"},  // whole characters, not bytes
        {"a@b@example.com", "a***@example.com"},
        {"not an address", "***"},
        {"", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(qlog::maskEmail(in), want) << in;
}

}  // namespace
