/*
 * Checks how Settings and the key file behave on disk by writing files into a temporary folder,
 * loading them and looking at the values, the file mode and the remaining bytes. Loading always
 * gives a usable object here: a missing, malformed or unreadable file yields defaults, and a
 * member of the wrong type falls back alone. Files that hold a key must end up with mode 0600, and
 * the key must not reach the log or an error text.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "PlatformTestUtil.h"

namespace {

using platform::Settings;
using platformtest::fileMode;
using platformtest::writeFile;
using testsupport::readFile;

// Compares with a default-constructed object, so changed defaults need no edit here. A new field
// has to be added by hand, or it goes unchecked.
void expectDefaults(const Settings& s) {
    const Settings d;
    EXPECT_EQ(s.rewardServerUrl, d.rewardServerUrl);
    EXPECT_EQ(s.rewardKey, d.rewardKey);
    EXPECT_EQ(s.termsUrl, d.termsUrl);
    EXPECT_EQ(s.privacyUrl, d.privacyUrl);
    EXPECT_EQ(s.supportEmail, d.supportEmail);
    EXPECT_EQ(s.cashFeaturesEnabled, d.cashFeaturesEnabled);
    EXPECT_EQ(s.rdmDebug, d.rdmDebug);
    EXPECT_EQ(s.resumeGame, d.resumeGame);
}

class SettingsFile : public testing::Test {
protected:
    testsupport::TempDir dir;
    std::string path() const { return dir.path + "/quintile.json"; }
};

TEST_F(SettingsFile, MissingFileIsCreatedWithDefaultsAndMode0600) {
    // With a umask of 0 nothing is masked off, so the 0600 below must have been asked for by the
    // code that creates the file.
    platformtest::UmaskScope umask(0);
    const Settings s = Settings::load(path());
    expectDefaults(s);
    EXPECT_EQ(fileMode(path()), 0600);
    const auto j = nlohmann::json::parse(readFile(path()));
    // Spelled out as literals, these pin the default values themselves, which expectDefaults()
    // cannot do.
    EXPECT_EQ(j.at("rewardServerUrl"), "");
    EXPECT_EQ(j.at("rewardKey"), "");
    EXPECT_EQ(j.at("termsUrl"), Settings{}.termsUrl);
    EXPECT_EQ(j.at("cashFeaturesEnabled"), true);
    EXPECT_EQ(j.at("rdmDebug"), false);
    EXPECT_EQ(j.at("resumeGame"), true);
    expectDefaults(Settings::load(path()));  // and it reads back
}

TEST_F(SettingsFile, RewriteKeepsUnknownMembersInOrderAndTightensMode) {
    writeFile(path(), R"({
  "zeta": {"nested": [1, 2, {"deep": null}]},
  "rewardKey": "0123456789abcdef",
  "alpha": 3.5,
  "cashFeaturesEnabled": true,
  "rewardServerUrl": "http://127.0.0.1:8080",
  "rdmDebug": true
})");
    ::chmod(path().c_str(), 0644);
    // The file was 0644, and loading alone has to tighten it; the mode is checked before save()
    // gets a chance to.
    Settings s = Settings::load(path());
    EXPECT_EQ(s.rewardKey, "0123456789abcdef");
    EXPECT_EQ(s.rewardServerUrl, "http://127.0.0.1:8080");
    EXPECT_TRUE(s.rdmDebug);
    EXPECT_EQ(fileMode(path()), 0600);  // it holds the key

    s.cashFeaturesEnabled = false;
    s.supportEmail = "help@quintile.example";
    ASSERT_TRUE(s.save(path()));
    EXPECT_EQ(fileMode(path()), 0600);
    // Plain nlohmann::json sorts its keys and would hide a changed order; ordered_json keeps the
    // order of the file.
    const auto j = nlohmann::ordered_json::parse(readFile(path()));
    EXPECT_EQ(j.at("zeta"), nlohmann::ordered_json::parse(R"({"nested": [1, 2, {"deep": null}]})"));
    EXPECT_EQ(j.at("alpha"), 3.5);
    EXPECT_EQ(j.at("cashFeaturesEnabled"), false);
    std::vector<std::string> order;
    for (const auto& item : j.items()) order.push_back(item.key());
    // Must stop the test here, because begin() + 6 on a shorter vector is undefined. Only the
    // first six are compared, so members the file did not have, such as supportEmail, may follow
    // them.
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 6),
              (std::vector<std::string>{"zeta", "rewardKey", "alpha", "cashFeaturesEnabled", "rewardServerUrl", "rdmDebug"}));

    const Settings back = Settings::load(path());
    EXPECT_FALSE(back.cashFeaturesEnabled);
    EXPECT_EQ(back.supportEmail, "help@quintile.example");
    EXPECT_EQ(back.rewardKey, "0123456789abcdef");
}

TEST_F(SettingsFile, MalformedFileGivesDefaultsAndIsLeftAsItIs) {
    // Besides broken syntax this has valid JSON that is not an object, a trailing comma and bytes
    // that are not UTF-8.
    const std::string bodies[] = {
        "",
        "{",
        "[1, 2]",
        "\"just a string\"",
        "{\"rewardKey\": }",
        "{\"rewardKey\": \"0123456789abcdef\",}",
        std::string("{\"a\": \"\xff\xfe\"}"),
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        writeFile(path(), body);
        expectDefaults(Settings::load(path()));
        // Even the empty file keeps its content: it counts as malformed, not as missing, so no
        // defaults are written over it.
        EXPECT_EQ(readFile(path()), body);
    }
}

TEST_F(SettingsFile, WrongTypedMembersFallBackWithoutLoggingTheKey) {
    // A number for a string, a string for a bool and a number for a bool: "false" and 1 are not
    // converted, so both flags keep their defaults.
    writeFile(path(), R"({"rewardKey": "S3cretKeyValue!!", "supportEmail": 42, "cashFeaturesEnabled": "false",
                          "termsUrl": "https://t.example/terms", "rdmDebug": 1})");
    // Opened before load(), so the warnings about the wrong members land in this file.
    platformtest::LogCapture log(dir.path);
    const Settings s = Settings::load(path());
    EXPECT_EQ(s.rewardKey, "S3cretKeyValue!!");
    EXPECT_EQ(s.supportEmail, Settings{}.supportEmail);
    EXPECT_TRUE(s.cashFeaturesEnabled);
    EXPECT_FALSE(s.rdmDebug);
    EXPECT_EQ(s.termsUrl, "https://t.example/terms");
    const std::string logged = log.text();
    // The log has to name the members that were ignored, but must not quote the key stored next to
    // them.
    EXPECT_NE(logged.find("supportEmail"), std::string::npos) << logged;
    EXPECT_NE(logged.find("cashFeaturesEnabled"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("S3cretKeyValue"), std::string::npos) << logged;

    Settings bad = s;
    bad.rewardKey = "short\xff";  // not UTF-8, not 16 characters: written, not thrown, never logged
    ASSERT_TRUE(bad.save(path()));
    // The result does not matter here; the call is made for what it may log about the odd key.
    Settings::load(path());
    EXPECT_EQ(log.text().find("short"), std::string::npos);
}

TEST_F(SettingsFile, UnreadableOrUnwritablePathGivesDefaults) {
    expectDefaults(Settings::load(dir.path));  // a folder, not a file
    const std::string nowhere = dir.path + "/missing/folder/quintile.json";
    // The parent folder does not exist, so the defaults cannot be written either, and load() still
    // returns them.
    expectDefaults(Settings::load(nowhere));
    EXPECT_FALSE(Settings{}.save(nowhere));
}

TEST_F(SettingsFile, KeyFileGivesItsFirstLineAndTightensItsMode) {
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
        std::optional<std::string> key;
    };
    // In "newline and blanks" the leading spaces, the carriage return and the second line all go.
    // In "blank first line" a key on line two does not count.
    const Case cases[] = {
        {"plain", "Ts9vQ2mX7pL4rB8n", "Ts9vQ2mX7pL4rB8n"},
        {"newline and blanks", "  Ts9vQ2mX7pL4rB8n\r\nsecond line\n", "Ts9vQ2mX7pL4rB8n"},
        {"empty", "", std::nullopt},
        {"blank first line", " \t\nTs9vQ2mX7pL4rB8n\n", std::nullopt},
        {"missing", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path + "/" + c.name + ".key";
        if (c.bytes) {
            writeFile(path, c.bytes);
            ::chmod(path.c_str(), 0644);
        }
        std::string why;
        EXPECT_EQ(platform::readKeyFile(path, &why), c.key) << c.name;
        if (!c.key) {
            EXPECT_FALSE(why.empty()) << c.name;
            // Matters for the blank first line, where the file does contain the key but the reason
            // must not repeat it.
            EXPECT_EQ(why.find("Ts9vQ2mX7pL4rB8n"), std::string::npos) << c.name;
        }
        // The mode is tightened even if no key was found, as with the empty file.
        if (c.bytes) {
            EXPECT_EQ(fileMode(path), 0600) << c.name;
        }
    }
    std::string why;
    EXPECT_FALSE(platform::readKeyFile(dir.path, &why)) << "a folder";
}

}  // namespace
