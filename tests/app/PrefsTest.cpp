/*
 * Checks how settings, high scores and integer arrays are kept in two in-memory preference stores,
 * one plain and one encrypted. The fixture installs the stores as the process's services, and
 * restart() spoils the static fields and reloads them, so that what survives must have come from a
 * store. Settings go to the plain store and high scores to the encrypted one. Save counters show
 * when a write is also committed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/GameProgress.h"
#include "app/GameSetting.h"
#include "app/PlayerPrefsX.h"
#include "app/PrefKeys.h"
#include "platform/PrefStore.h"
#include "platform/Services.h"

namespace {

using Vantor::PlayerPrefsX;

// Fresh plain and encrypted stores, installed as the process's services.
class Prefs : public ::testing::Test {
protected:
    void SetUp() override {
        services.plain = &plain;
        services.encrypted = &encrypted;
        platform::setServices(&services);
        // The list is static, so scores from an earlier test would otherwise still be in it.
        GameProgress::listHighscore.clear();
    }
    // The services point at members of this fixture and must be uninstalled before those are
    // destroyed.
    void TearDown() override { platform::setServices(nullptr); }

    // A restart: memory is reloaded from the stores.
    void restart() {
        // These values differ from the first-launch defaults, so init() has to replace them, even
        // when nothing is stored.
        GameSetting::soundFx = -1.f;
        GameSetting::music = -1.f;
        GameSetting::isVibrationEnabled = false;
        GameSetting::init();
        GameProgress::listHighscore = {-1};
        GameProgress::init();
    }

    platform::MemoryPrefStore plain, encrypted;
    platform::Services services;
};

TEST_F(Prefs, FirstLaunchDefaults) {
    restart();
    EXPECT_FLOAT_EQ(GameSetting::soundFx, 1.f);
    EXPECT_FLOAT_EQ(GameSetting::music, 1.f);
    EXPECT_TRUE(GameSetting::isVibrationEnabled);
    EXPECT_TRUE(GameProgress::listHighscore.empty());
    EXPECT_EQ(GameProgress::getBestScore(), 0);
    EXPECT_EQ(plain.saves + encrypted.saves, 0);  // loading writes nothing
}

TEST_F(Prefs, SettingsAreWrittenSavedAndSurviveARestart) {
    GameSetting::init();
    GameSetting::setMusicVolume(0.f);
    EXPECT_TRUE(plain.hasKey("music"));
    // The fallback of 1 differs from the stored 0, so reading 0 proves that the value was written.
    // A volume of 0 must not be mistaken for an absent key.
    EXPECT_FLOAT_EQ(plain.getFloat("music", 1.f), 0.f);
    EXPECT_EQ(plain.saves, 1);

    GameSetting::setSoundFxVolume(0.f);
    GameSetting::setVibration(false);
    EXPECT_EQ(plain.getInt("vibration", -1), 0);
    // Each setter saves once: one for music, then one each for sound effects and vibration.
    EXPECT_EQ(plain.saves, 3);
    EXPECT_FALSE(encrypted.hasKey("music"));

    restart();
    EXPECT_FLOAT_EQ(GameSetting::music, 0.f);
    EXPECT_FLOAT_EQ(GameSetting::soundFx, 0.f);
    EXPECT_FALSE(GameSetting::isVibrationEnabled);

    GameSetting::setVibration(true);
    EXPECT_EQ(plain.getInt("vibration", -1), 1);
}

TEST_F(Prefs, VibrationIsEnabledOnlyAboveZero) {
    const std::pair<int, bool> cases[] = {{2, true}, {1, true}, {0, false}, {-1, false}};
    for (auto [stored, enabled] : cases) {
        plain.setInt("vibration", stored);
        GameSetting::init();
        EXPECT_EQ(GameSetting::isVibrationEnabled, enabled) << stored;
    }
}

TEST_F(Prefs, AssigningAFieldChangesOnlyMemory) {
    GameSetting::music = 0.f;
    EXPECT_FALSE(plain.hasKey("music"));
    EXPECT_EQ(plain.saves, 0);
}

struct MergeCase {
    std::vector<int> before;
    std::vector<int> scores;
    std::vector<int> after;
};

TEST_F(Prefs, HighScoreMerge) {
    // The list is kept in descending order with at most five entries, and a score gets in only by
    // beating an entry or by being the first. From an empty list, 100 is stored, 50 beats nothing,
    // 200 goes in front and 150 lands between them. In the second row 350 beats 300, and the last
    // entry, 100, drops out.
    const MergeCase cases[] = {
        {{}, {100, 50, 200, 150}, {200, 150, 100}},  // 50 was never above an entry
        {{500, 400, 300, 200, 100}, {350}, {500, 400, 350, 300, 200}},
        {{300, 200}, {300}, {300, 300, 200}},  // equal scores go after
        {{300, 200}, {200}, {300, 200}},
        {{300, 200}, {100}, {300, 200}},  // not recorded even with room left
        {{}, {0}, {0}},                   // the first score is always recorded
        {{5, 4, 3, 2, 1}, {9, 8}, {9, 8, 5, 4, 3}},
        {{5, 4, 3, 2, 1}, {1}, {5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        GameProgress::listHighscore = c.before;
        for (int s : c.scores) GameProgress::updateToHighscore(s);
        EXPECT_EQ(GameProgress::listHighscore, c.after);
        GameProgress::init();  // what was stored is what is in memory
        // A score that is not recorded is not stored either, so init() finds no list and memory no
        // longer equals the expected one. Such rows skip this comparison.
        if (c.before != c.after || c.before.empty()) {
            EXPECT_EQ(GameProgress::listHighscore, c.after);
        }
        // Clears the stored list so that the next row cannot reload this one's result.
        encrypted.deleteAll();
    }
}

TEST_F(Prefs, UnrecordedScoreWritesNothing) {
    GameProgress::listHighscore = {300, 200};
    // Equal to the last entry but not above it, so it is dropped without touching the store.
    GameProgress::updateToHighscore(200);
    EXPECT_FALSE(encrypted.hasKey("list_highscore"));
    EXPECT_EQ(encrypted.saves, 0);

    GameProgress::updateToHighscore(250);
    EXPECT_TRUE(encrypted.hasKey("list_highscore"));
    EXPECT_EQ(encrypted.saves, 1);
    EXPECT_EQ(GameProgress::getBestScore(), 300);
}

TEST_F(Prefs, IntArrayEncoding) {
    // 01 | 07 00 00 00 | 05 00 00 00
    EXPECT_EQ(PlayerPrefsX::encodeIntArray({7, 5}), "AQcAAAAFAAAA");
    EXPECT_EQ(PlayerPrefsX::encodeIntArray({}), "AQ==");

    EXPECT_TRUE(PlayerPrefsX::SetIntArray("list_highscore", {7, 5}));
    EXPECT_EQ(encrypted.getString("list_highscore"), "AQcAAAAFAAAA");
    EXPECT_EQ(encrypted.saves, 0);  // the caller saves
    PlayerPrefsX::Save();
    EXPECT_EQ(encrypted.saves, 1);
    EXPECT_FALSE(plain.hasKey("list_highscore"));

    // Negative and extreme values test the sign bit, and 256 tests the byte order, as its only set
    // bit is in the second byte.
    const std::vector<int> extremes{-1, INT_MIN, INT_MAX, 0, 256};
    PlayerPrefsX::SetIntArray("k", extremes);
    EXPECT_EQ(PlayerPrefsX::GetIntArray("k"), extremes);
    // An empty array is still stored under its key, which keeps it distinct from an absent one.
    PlayerPrefsX::SetIntArray("k", {});
    EXPECT_TRUE(encrypted.hasKey("k"));
    EXPECT_EQ(PlayerPrefsX::GetIntArray("k"), std::vector<int>{});
}

struct BadValue {
    const char* text;
    const char* log;
};

TEST_F(Prefs, UnreadableArraysReadAsEmpty) {
    // After the tag byte the length must be a multiple of four: 6 bytes leave 5, so the first row
    // is rejected. The last row passes the length check but has another type's tag, and so gets a
    // different message.
    const BadValue cases[] = {
        {"AQIDBAUG", "Corrupt preference file for list_highscore"},  // 6 bytes
        {"", "Corrupt preference file for list_highscore"},          // no tag byte at all
        {"not base64!", "Corrupt preference file for list_highscore"},
        {"AQ", "Corrupt preference file for list_highscore"},          // unpadded
        {"AAcAAAA=", "list_highscore is not a Int32 array"},             // Float tag
    };
    for (const auto& c : cases) {
        encrypted.setString("list_highscore", c.text);
        // The capture surrounds just the read, and it must be collected before the next row can
        // start a new one.
        testing::internal::CaptureStderr();
        const std::vector<int> values = PlayerPrefsX::GetIntArray("list_highscore");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(values.empty()) << c.text;
        EXPECT_NE(err.find(c.log), std::string::npos) << c.text << " logged: " << err;
    }
}

TEST_F(Prefs, CorruptHighScoresAreReplacedByTheNextScore) {
    encrypted.setString("list_highscore", "AQIDBAUG");
    testing::internal::CaptureStderr();
    GameProgress::init();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(GameProgress::listHighscore.empty());
    // The unreadable text loads as an empty list, so 40 counts as a first score and its save
    // replaces that text.
    GameProgress::updateToHighscore(40);
    EXPECT_EQ(encrypted.getString("list_highscore"), PlayerPrefsX::encodeIntArray({40}));
}

TEST_F(Prefs, IntArrayDefaults) {
    EXPECT_EQ(PlayerPrefsX::GetIntArray("absent"), std::vector<int>{});
    // The arguments are the default value and then the count: 3 repeated four times. A negative
    // count gives an empty array, and an existing key ignores both.
    EXPECT_EQ(PlayerPrefsX::GetIntArray("absent", 3, 4), (std::vector<int>{3, 3, 3, 3}));
    EXPECT_EQ(PlayerPrefsX::GetIntArray("absent", 3, -2), std::vector<int>{});
    PlayerPrefsX::SetIntArray("present", {1});
    EXPECT_EQ(PlayerPrefsX::GetIntArray("present", 3, 4), std::vector<int>{1});
}

TEST(PrefsWithoutStores, NothingIsWrittenAndDefaultsHold) {
    // Uses no fixture, so it removes the services itself.
    platform::setServices(nullptr);
    EXPECT_FALSE(PlayerPrefsX::SetIntArray("k", {1}));
    EXPECT_EQ(PlayerPrefsX::GetIntArray("k"), std::vector<int>{});
    GameSetting::init();
    EXPECT_FLOAT_EQ(GameSetting::music, 1.f);
    // With no store to write to, the setter still changes the value in memory.
    GameSetting::setMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(GameSetting::music, 0.5f);
}

TEST(PrefKeysCatalogue, FillsSlotsWithMemberNames) {
    EXPECT_EQ(PrefKeys::boosterKey(BoosterType::NumberUp), "booster_NumberUp");
    EXPECT_EQ(PrefKeys::boosterKey(BoosterType::Rearrange), "booster_Rearrange");
    EXPECT_EQ(PrefKeys::boosterKey(BoosterType::Hammer), "booster_Hammer");
    // Currency name and number follow the prefix directly, with no separator.
    EXPECT_EQ(PrefKeys::itemKey(PrefKeys::RDM_ITEM_STATUS, Vantor::Currency::PayPal, 1), "rdm_item_statusPayPal1");
    EXPECT_EQ(PrefKeys::itemKey(PrefKeys::LAST_DATE_STATUS_LOGIN, Vantor::Currency::Amazon, 12),
              "last_date_status_loginAmazon12");
    EXPECT_EQ(PrefKeys::currencyKey(PrefKeys::RDM_24H_STATUS, Vantor::Currency::Amazon), "rdm_24h_statusAmazon");
    EXPECT_EQ(PrefKeys::currencyKey(PrefKeys::REDEEM_EMAIL_24H, Vantor::Currency::PayPal), "24h_redeem_emailPayPal");
    EXPECT_EQ(PrefKeys::timedRewardKey(PrefKeys::TR_LAST_CLAIM_TIMESTAMP, "DailyReward"),
              "tr_last_claim_timestamp_DailyReward");
    // The task name and the number join the same way, so "Combine10" and 0 end in "Combine100".
    EXPECT_EQ(PrefKeys::taskProgressKey("Combine10", 0), "task_progressCombine100");
    // Two values fill slots 0 and 1, and a slot without a value stays in the text as it is.
    EXPECT_EQ(PrefKeys::fillKey("a{0}b{1}c{2}", "X", "Y"), "aXbYc{2}");
}

}  // namespace
