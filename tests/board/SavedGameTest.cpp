// The saved game as a plain record: written, read back and refused, without nodes.
#include "board/SavedGame.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "app/PrefKeys.h"
#include "platform/PrefStore.h"
#include "platform/Services.h"

using board::SavedGame;
using Json = nlohmann::ordered_json;

namespace {

// Every member away from its default, cash tiles of both kinds among the numbers.
SavedGame sample() {
    SavedGame g;
    // The board mixes merge numbers with -11 and -12, the two negative markers. A reader that took
    // every negative cell for damage would fail here, while the refusal table below shows that -5
    // is refused.
    g.numbers = {{{5, 7, 6, 7, 5}, {6, -11, 5, 8, 6}, {5, 3, 2, 3, 5}, {6, 5, 6, -12, 6}, {5, 6, 5, 6, 12}}};
    board::BoardState& s = g.state;
    // The values differ from the defaults but stay inside the reader's limits: the best score is
    // not below the score and life lies within 1 to 5. The refusal test starts from this same
    // record, so a member out of range here would break all its cases.
    s.score = 4370;
    s.bestScore = 9000;
    s.scoreMultiplier = 3;
    s.swapCountToResetMultiplier = 1;
    s.life = 2;
    s.currentReached = 12;
    s.currentSpawnRange = 5;
    // 0.97 has no exact binary form, so the text must carry enough digits for the same float to
    // come back.
    s.durationMultiply = 0.97f;
    s.swapCount = 41;
    s.chainMergeCount = 3;
    s.mergeStreak = 1;
    s.swapCountToCreateRainbowBlast = 2;
    s.feedbackSoundIndex = 1;
    s.willShowComboCardReward = true;
    s.willShowMergeCardReward = true;
    g.turnEnd = board::TurnEnd::Booster;
    // These words cover leading zeros and a set top bit. The last one fits neither a signed 64-bit
    // integer nor, exactly, a double.
    g.random = {0x0123456789abcdefull, 0xfedcba9876543210ull, 1, 0xffffffffffffffffull};
    // The repeated 3 and the falling order catch a reader that drops duplicates or reverses the
    // queue.
    g.queuedDrops = {4, 3, 3, 2};
    return g;
}

TEST(SavedGame, EveryMemberReadsBackAsWritten) {
    const SavedGame g = sample();
    std::string why;
    const auto back = board::readSavedGame(board::writeSavedGame(g), &why);
    // An empty result must stop the test here, since the next line dereferences it.
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, g);

    // The rest of the game's rules have limits; a record at them is still a game.
    SavedGame edge;
    // The largest number a cell may hold; one more is refused in the table below. With
    // currentReached at 8 it also shows that the reader does not check the reached number against
    // the board.
    edge.numbers[0][0] = board::MAX_CELL_NUMBER;
    // The other cells need a positive number, because a 0 counts as an empty place and would have
    // the record refused.
    for (int c = 1; c < 5; ++c) edge.numbers[0][c] = 1;
    for (int r = 1; r < 5; ++r)
        for (int c = 0; c < 5; ++c) edge.numbers[r][c] = 1;
    edge.state.score = -30;  // a cash tile in a merge scores its negative marker
    edge.state.currentReached = 8;
    edge.state.currentSpawnRange = 6;  // widened by rainbow blasts
    edge.state.durationMultiply = board::MIN_DURATION_MULTIPLY;
    edge.state.life = 1;
    // One non-zero word is enough; the generator state is refused only when all four are zero.
    edge.random = {0, 0, 0, 1};
    const auto edgeBack = board::readSavedGame(board::writeSavedGame(edge), &why);
    ASSERT_TRUE(edgeBack) << why;
    EXPECT_EQ(*edgeBack, edge);
}

TEST(SavedGame, ARecordThatCannotBePlayedOnIsRefusedWithTheReason) {
    // Each case damages one member of a valid record. The name is printed on failure, and the
    // reason is matched as a substring, so the full wording may change.
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil;
        const char* reason;  // a part of the answer
    };
    // Several values target silent conversions. A score of 1 << 40 would become 0 if cut to 32
    // bits, and 18446744073709551615 would turn into -1 as a signed 64-bit number. Others depend
    // on the rest of the sample: a bestScore of 100 is wrong only beside its score of 4370.
    const Case cases[] = {
        {"another version", [](Json& j) { j["version"] = 2; }, "version 2"},
        {"version as text", [](Json& j) { j["version"] = "1"; }, "no version"},
        {"no version", [](Json& j) { j.erase("version"); }, "no version"},
        {"four rows", [](Json& j) { j["numbers"].erase(4); }, "5 rows"},
        {"a row of six", [](Json& j) { j["numbers"][2].push_back(1); }, "row 2"},
        {"an empty place", [](Json& j) { j["numbers"][3][1] = 0; }, "3,1"},
        {"a negative number", [](Json& j) { j["numbers"][0][0] = -5; }, "0,0"},
        {"a number beyond any game", [](Json& j) { j["numbers"][0][0] = board::MAX_CELL_NUMBER + 1; }, "0,0"},
        {"a fractional number", [](Json& j) { j["numbers"][1][1] = 2.5; }, "1,1"},
        {"no score", [](Json& j) { j.erase("score"); }, "no \"score\""},
        {"score beyond int", [](Json& j) { j["score"] = 1ll << 40; }, "\"score\""},
        {"best below the score", [](Json& j) { j["bestScore"] = 100; }, "\"bestScore\""},
        {"multiplier 0", [](Json& j) { j["scoreMultiplier"] = 0; }, "\"scoreMultiplier\""},
        {"countdown 3", [](Json& j) { j["swapCountToResetMultiplier"] = 3; }, "\"swapCountToResetMultiplier\""},
        {"no life left", [](Json& j) { j["life"] = 0; }, "\"life\""},
        {"six lives", [](Json& j) { j["life"] = 6; }, "\"life\""},
        {"reached below the start", [](Json& j) { j["currentReached"] = 3; }, "\"currentReached\""},
        {"range below the record's", [](Json& j) { j["currentSpawnRange"] = 4; }, "\"currentSpawnRange\""},
        {"range wider than blasts make", [](Json& j) { j["currentSpawnRange"] = 7; }, "\"currentSpawnRange\""},
        {"speed factor below 0.6", [](Json& j) { j["durationMultiply"] = 0.5; }, "\"durationMultiply\""},
        {"speed factor as text", [](Json& j) { j["durationMultiply"] = "1"; }, "\"durationMultiply\""},
        {"negative tap count", [](Json& j) { j["swapCount"] = -1; }, "\"swapCount\""},
        {"huge unsigned", [](Json& j) { j["swapCount"] = 18446744073709551615ull; }, "\"swapCount\""},
        {"rainbow cooldown 4", [](Json& j) { j["swapCountToCreateRainbowBlast"] = 4; }, "\"swapCountToCreateRainbowBlast\""},
        {"reward flag as 1", [](Json& j) { j["willShowMergeCardReward"] = 1; }, "\"willShowMergeCardReward\""},
        {"unknown turn end", [](Json& j) { j["turnEnd"] = "Later"; }, "\"turnEnd\""},
        {"three random words", [](Json& j) { j["random"].erase(3); }, "\"random\""},
        {"random not hexadecimal", [](Json& j) { j["random"][0] = "0123456789abcdeg"; }, "\"random\""},
        {"random in capitals", [](Json& j) { j["random"][0] = "0123456789ABCDEF"; }, "\"random\""},
        {"the all-zero random state",
         [](Json& j) { j["random"] = Json::array({"0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000"}); },
         "all-zero"},
        {"a queued 0", [](Json& j) { j["queuedDrops"].push_back(0); }, "\"queuedDrops\""},
        {"endless queued drops",
         [](Json& j) { j["queuedDrops"] = Json(std::vector<int>(board::MAX_SAVED_QUEUED_DROPS + 1, 2)); }, "\"queuedDrops\""},
    };
    const Json good = Json::parse(board::writeSavedGame(sample()));
    for (const Case& c : cases) {
        // The damage is done in place, so each case needs its own copy or faults would add up from
        // row to row.
        Json j = good;
        c.spoil(j);
        std::string why;
        EXPECT_FALSE(board::readSavedGame(j.dump(), &why)) << c.name;
        // Without this check a record refused for some other member would still pass.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
    // Text that is no usable object must end in a refusal with a reason, not in an exception:
    // empty, not JSON, an array, an object cut off before its brace, and null.
    for (const char* text : {"", "not json", "[1,2,3]", "{\"version\":1", "null"}) {
        // Declared anew for each text, so that a reason left from the one before cannot satisfy
        // the check.
        std::string why;
        EXPECT_FALSE(board::readSavedGame(text, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

TEST(SavedGame, TheStoreHoldsOneRecordWrittenInOneSave) {
    platform::MemoryPrefStore store;
    EXPECT_FALSE(board::loadSavedGame(store));
    board::clearSavedGame(store);
    EXPECT_EQ(store.saves, 0) << "nothing to clear, nothing written";

    ASSERT_TRUE(board::storeSavedGame(store, sample()));
    EXPECT_EQ(store.saves, 1);
    EXPECT_EQ(store.keys(), std::vector<std::string>{PrefKeys::SAVED_GAME});
    ASSERT_TRUE(board::loadSavedGame(store));
    // This is the second load in a row, so reading does not use the record up.
    EXPECT_EQ(*board::loadSavedGame(store), sample());

    store.setString(PrefKeys::SAVED_GAME, "{\"version\":99}");
    EXPECT_FALSE(board::loadSavedGame(store));
    EXPECT_TRUE(store.hasKey(PrefKeys::SAVED_GAME)) << "left for the next deal to clear";
    store.setInt(PrefKeys::SAVED_GAME, 7);  // another type under the key reads as no text
    EXPECT_FALSE(board::loadSavedGame(store));

    // Clearing goes by the key being there, not by the record being readable: an integer lies
    // under it now and is removed all the same.
    board::clearSavedGame(store);
    EXPECT_FALSE(store.hasKey(PrefKeys::SAVED_GAME));
    // One save from storing and one from this clear. The direct setString and setInt calls above
    // do not count as saves.
    EXPECT_EQ(store.saves, 2);
}

TEST(SavedGame, TheResumeSettingOffNeitherSavesNorLoadsButStillClears) {
    platform::MemoryPrefStore encrypted;
    platform::Services services;
    services.encrypted = &encrypted;
    platform::setServices(&services);

    ASSERT_TRUE(board::saveGameInProgress(sample()));
    ASSERT_TRUE(board::loadGameInProgress());

    services.settings.resumeGame = false;
    EXPECT_FALSE(board::loadGameInProgress());
    // A different score makes an overwrite visible when the record is compared with the sample.
    SavedGame other = sample();
    other.state.score = 1;
    EXPECT_FALSE(board::saveGameInProgress(other));
    // Read from the store itself, because loadGameInProgress returns nothing while the setting is
    // off.
    EXPECT_EQ(*board::loadSavedGame(encrypted), sample()) << "the stored record is untouched";
    board::clearGameInProgress();
    EXPECT_FALSE(encrypted.hasKey(PrefKeys::SAVED_GAME));

    // Services live on this test's stack, so the global pointer has to be taken back before they
    // go; the same step sets up the case without a store.
    platform::setServices(nullptr);
    EXPECT_FALSE(board::saveGameInProgress(sample())) << "no store: nothing to save into";
    EXPECT_FALSE(board::loadGameInProgress());
    // Nothing is left to compare here: the call only has to return without a store.
    board::clearGameInProgress();
}

}  // namespace
