// The data folder as a careless machine leaves it: damaged or foreign files, a shared folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/Quintile.h"

using nlohmann::json;
using testsupport::readFile;
using testsupport::runQuintile;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

// Starts the headless game again and again on one data folder and checks what becomes of the files
// there: damaged stores are moved aside and reported in a dialog once, and folder modes are kept
// or set. startGame plays one start and gathers the dialog, its texts and the log, so comparing
// starts shows what each left behind. modeOf returns the permission bits, sticky bit included, or
// -1 if stat fails, which equals no expected mode.
int modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Starts the game, waits for the game scene and reads the one-button dialog, if any.
struct Start {
    bool dialog = false;
    json texts;
    std::string log;
};
Start startGame(const std::string& dir) {
    auto r = runQuintile(dir, {R"({"cmd":"until","what":"scene:Game","timeout":10})", R"({"cmd":"frames","count":30})",
                               R"({"cmd":"state"})", R"({"cmd":"texts","under":"DialogOneButton"})",
                               R"({"cmd":"advance","seconds":2})", R"({"cmd":"quit"})"});
    // EXPECT, as the ASSERT macros return without a value and cannot be used in a function that
    // returns one.
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    Start s;
    // Answers are read by position below, 2 for the state and 3 for the texts, so the command
    // order above must match. With fewer answers the result reports no dialog.
    if (r.answers.size() < 4) return s;
    for (const auto& p : r.answers[2]["popups"]) s.dialog = s.dialog || p == "DialogOneButton";
    s.texts = r.answers[3].value("texts", json::object());
    s.log = readFile(dir + "/quintile.log");
    return s;
}

bool mentions(const json& texts, const std::string& what) {
    for (const auto& [name, text] : texts.items())
        if (text.is_string() && text.get<std::string>().find(what) != std::string::npos) return true;
    return false;
}

TEST(DataFolder, DamagedStoresAreSetAsideAndThePlayerIsToldOnce) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> damage;
        const char* asideFile;
    };
    // The middle case damages the key but expects the database to be set aside, since its contents
    // cannot be read with another key.
    const Case cases[] = {
        {"prefs.db of no bytes", [](const std::string& d) { fs::resize_file(d + "/prefs.db", 0); }, "prefs.db.corrupt-1"},
        {"secure.key of another store",
         [](const std::string& d) { std::ofstream(d + "/secure.key", std::ios::binary | std::ios::trunc) << std::string(32, 'x'); },
         "secure.db.corrupt-1"},
        {"prefs.db of garbage",
         [](const std::string& d) { std::ofstream(d + "/prefs.db", std::ios::binary | std::ios::trunc) << std::string(5000, 'g'); },
         "prefs.db.corrupt-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        // This start also creates the files that the damage then needs: resize_file fails on a
        // missing one.
        const Start first = startGame(d.path);
        EXPECT_FALSE(first.dialog) << "a clean first start says nothing";
        c.damage(d.path);

        const Start damaged = startGame(d.path);
        EXPECT_TRUE(fs::exists(d.path + "/" + c.asideFile));
        EXPECT_TRUE(damaged.dialog);
        EXPECT_TRUE(mentions(damaged.texts, "could not be read")) << damaged.texts.dump();
        EXPECT_NE(damaged.log.find("moved it to"), std::string::npos) << damaged.log;

        // No new damage before this start, so it runs on the stores that replaced the damaged
        // ones.
        const Start after = startGame(d.path);
        EXPECT_FALSE(after.dialog) << "told once, not at every start";
    }
}

TEST(DataFolder, AnExistingFolderKeepsItsModeAndAFolderTheGameMakesIsPrivate) {
    TempDir d;
    const std::string shared = d.path + "/shared";
    fs::create_directory(shared);
    // Set with chmod because the umask can take bits away from a newly created folder.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    auto r = runQuintile(shared, {R"({"cmd":"quit"})"});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(modeOf(shared), 01777) << "the sticky bit and the mode stay";
    EXPECT_NE(readFile(shared + "/quintile.log").find("can be written by other users"), std::string::npos);
    // The file is private to its owner even where the folder is open to all.
    EXPECT_EQ(modeOf(shared + "/quintile.json"), 0600);

    // Neither of the two levels exists yet, so the game has to create the parent as well.
    const std::string fresh = d.path + "/new/data";
    const std::string cmd = std::string(QUINTILE_BIN) + " --headless --script /dev/null --data-dir '" + fresh + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(modeOf(fresh), 0700);
    EXPECT_EQ(readFile(fresh + "/quintile.log").find("can be written by other users"), std::string::npos);

    ASSERT_EQ(::chmod(fresh.c_str(), 0755), 0);  // the player's own choice is kept too
    r = runQuintile(fresh, {R"({"cmd":"quit"})"});
    EXPECT_EQ(modeOf(fresh), 0755);
}

}  // namespace
