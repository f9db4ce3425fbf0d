// The boot sequence and the driver, end to end through the headless binary.
#include <gtest/gtest.h>

#include "support/Quintile.h"

using nlohmann::json;
using testsupport::runQuintile;
using testsupport::TempDir;

namespace {

// Each test gives the headless game a fresh data folder and a list of JSON commands, and reads the
// JSON answers back in the same order. Further runs on the same folder stand for restarts, so what
// they report must come from stored data. This helper is such a run itself: it starts the game
// just to dump one store, which counts as a session, and gives a null value if no answer came.
json prefs(const std::string& dir, const std::string& store) {
    auto r = runQuintile(dir, {R"({"cmd":"prefs","store":")" + store + R"("})"});
    return r.answers.empty() ? json() : r.answers[0]["values"];
}

TEST(Boot, LoadingLastsThreeSecondsThenGame) {
    TempDir d;
    auto r = runQuintile(d.path, {
                                     R"({"cmd":"state"})",
                                     R"({"cmd":"advance","seconds":2.9})",
                                     R"({"cmd":"state"})",
                                     R"({"cmd":"until","what":"scene:Game","timeout":1})",
                                     R"({"cmd":"state"})",
                                 });
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(r.answers.size(), 5u);
    EXPECT_EQ(r.answers[0]["scene"], "Loading");
    // No board exists while the loading scene is up, so its entry is null.
    EXPECT_EQ(r.answers[0]["board"], nullptr);
    EXPECT_EQ(r.answers[2]["scene"], "Loading");
    EXPECT_TRUE(r.answers[3]["ok"].get<bool>());
    // The time counts simulated seconds from the start. The wait begins at 2.9 and could last
    // until 3.9, so this check is what pins loading to about three seconds.
    EXPECT_LT(r.answers[3]["time"].get<double>(), 3.2);
    EXPECT_EQ(r.answers[4]["scene"], "Game");
}

TEST(Boot, SessionsCountEachStart) {
    TempDir d;
    for (int i = 1; i <= 3; ++i) {
        // Reading the store is itself a start, so the i-th read must find i without any other run
        // in between.
        auto v = prefs(d.path, "plain");
        EXPECT_EQ(v["sessions"], i) << v.dump();
    }
}

TEST(Boot, OnlineTimeAddsUpWithinADayAndRestartsTheNextDay) {
    TempDir d;
    // The clock is set before time advances, so the seconds fall on the given date. A failed
    // ASSERT leaves only this lambda, not the test.
    auto run = [&](const std::string& clock, double seconds) {
        auto r = runQuintile(d.path, {R"({"cmd":"clock","local":")" + clock + R"("})",
                                      R"({"cmd":"advance","seconds":)" + std::to_string(seconds) + "}",
                                      R"({"cmd":"quit"})"});
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        for (auto& a : r.answers) EXPECT_TRUE(a["ok"].get<bool>()) << a.dump();
    };
    run("2026-12-24T10:00:00", 100);
    run("2026-12-24T15:00:00", 200);
    // This extra start sends no advance, so the sum stays at 100 + 200 = 300.
    auto v = prefs(d.path, "encrypted");
    EXPECT_EQ(v["or_online_time"], 300);
    // The date is kept as one number, year * 10000 + month * 100 + day, so a later day always
    // compares greater.
    EXPECT_EQ(v["or_last_online_date"], 20261224);
    // Over midnight: only the part of the run after midnight counts, for the new day.
    run("2026-12-24T23:59:30", 60);
    // 23:59:30 plus 60 seconds ends at 00:00:30: 30 seconds belong to the 25th, and the 300 of the
    // day before are dropped.
    v = prefs(d.path, "encrypted");
    EXPECT_EQ(v["or_online_time"], 30);
    EXPECT_EQ(v["or_last_online_date"], 20261225);
    // A clock set back changes nothing.
    run("2026-12-20T12:00:00", 30);
    // Neither the 30 seconds played on the earlier date are added nor is the stored date moved
    // back.
    v = prefs(d.path, "encrypted");
    EXPECT_EQ(v["or_online_time"], 30);
    EXPECT_EQ(v["or_last_online_date"], 20261225);
}

TEST(Driver, BadInputAnswersErrorsAndTheScriptGoesOn) {
    TempDir d;
    auto r = runQuintile(d.path, {
                                     "this is not json",
                                     R"({"nocmd":1})",
                                     R"({"cmd":"fly"})",
                                     R"({"cmd":"advance","seconds":"x"})",
                                     R"({"cmd":"advance","seconds":-1})",
                                     R"({"cmd":"frames","count":1.5})",
                                     R"({"cmd":"until","what":"moon","timeout":0.1})",
                                     R"({"cmd":"set_pref","store":"plain","key":"k","type":"int","value":"7"})",
                                     R"({"cmd":"set_pref","store":"disk","key":"k","type":"int","value":7})",
                                     R"({"cmd":"clock","local":"yesterday"})",
                                     R"({"cmd":"screenshot","path":"/tmp/x.png"})",
                                     R"([1,2,3])",
                                     R"({"cmd":"frames","count":3})",
                                 });
    // Rejected commands do not change the exit code; they show only in their answers.
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(r.answers.size(), 13u);
    // Stops before the last answer, which belongs to the one valid command.
    for (size_t i = 0; i + 1 < r.answers.size(); ++i) {
        EXPECT_FALSE(r.answers[i]["ok"].get<bool>()) << i << " " << r.answers[i].dump();
        EXPECT_TRUE(r.answers[i]["error"].is_string()) << i;
    }
    EXPECT_TRUE(r.answers.back()["ok"].get<bool>());
    // Three frames and nothing more: none of the rejected commands moved the time, not even the
    // wait with a timeout of 0.1.
    EXPECT_NEAR(r.answers.back()["time"].get<double>(), 3 / 60.0, 1e-6);
}

TEST(Driver, SetPrefSurvivesARestartInEitherStore) {
    TempDir d;
    auto r = runQuintile(d.path, {
                                     R"({"cmd":"set_pref","store":"plain","key":"p_int","type":"int","value":7})",
                                     R"({"cmd":"set_pref","store":"plain","key":"p_float","type":"float","value":0.5})",
                                     R"({"cmd":"set_pref","store":"encrypted","key":"e_double","type":"double","value":1234.5})",
                                     R"({"cmd":"set_pref","store":"encrypted","key":"e_text","type":"string","value":"hello there"})",
                                 });
    for (auto& a : r.answers) EXPECT_TRUE(a["ok"].get<bool>()) << a.dump();
    // Each read is a new process, so the values must have been stored by the run before.
    auto plain = prefs(d.path, "plain");
    EXPECT_EQ(plain["p_int"], 7);
    // 0.5 has an exact binary form, so it passes through a float without rounding and can be
    // compared as a double.
    EXPECT_DOUBLE_EQ(plain["p_float"].get<double>(), 0.5);
    auto enc = prefs(d.path, "encrypted");
    EXPECT_DOUBLE_EQ(enc["e_double"].get<double>(), 1234.5);
    EXPECT_EQ(enc["e_text"], "hello there");
}

TEST(Stores, EncryptedDatabaseHoldsNoValueInTheClear) {
    TempDir d;
    const std::string secret = "SECRET-VALUE-4711-abcdef";
    auto r = runQuintile(d.path, {
                                     R"({"cmd":"set_pref","store":"encrypted","key":"e","type":"string","value":")" + secret + R"("})",
                                     R"({"cmd":"set_pref","store":"plain","key":"p","type":"string","value":")" + secret + R"("})",
                                 });
    ASSERT_EQ(r.exitCode, 0);
    // SQLite may still hold a fresh value in its write-ahead log, the -wal file, and not yet in
    // the database, so both are searched.
    std::string enc = testsupport::readFile(d.path + "/secure.db") + testsupport::readFile(d.path + "/secure.db-wal");
    std::string plain = testsupport::readFile(d.path + "/prefs.db") + testsupport::readFile(d.path + "/prefs.db-wal");
    EXPECT_EQ(enc.find(secret), std::string::npos);
    // The control: the same search finds the text in the plain store, so a miss in the encrypted
    // one means something.
    EXPECT_NE(plain.find(secret), std::string::npos);
}

TEST(Driver, QuitAnswersAndStopsTheScript) {
    TempDir d;
    auto r = runQuintile(d.path, {R"({"cmd":"quit"})", R"({"cmd":"state"})"});
    EXPECT_EQ(r.exitCode, 0);
    // The state command after quit gets no answer, and stopping early still counts as a normal
    // exit.
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_TRUE(r.answers[0]["ok"].get<bool>());
}

TEST(Driver, NothingOnStdoutButAnswers) {
    TempDir d;
    // Four seconds go past the three of loading, so the change to the game scene is part of the
    // run.
    auto r = runQuintile(d.path, {R"({"cmd":"advance","seconds":4})", R"({"cmd":"state"})"});
    ASSERT_EQ(r.answers.size(), 2u);
    for (auto& a : r.answers) EXPECT_TRUE(a.is_object());
}

}  // namespace
