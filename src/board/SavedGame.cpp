/*
 * Turns a game in progress into one JSON text and back, and keeps that text under a single
 * preference key. Reading goes through a Reader that remembers the first fault, so the read
 * helpers run one after another and readSavedGame asks once at the end whether all went well: a
 * record is taken whole or refused whole. The functions that take a store do the work, and the
 * InProgress ones find the encrypted store and call them. A member added to the writer needs a
 * matching read with its limits.
 */
#include "board/SavedGame.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/PrefKeys.h"
#include "board/BlastRules.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Services.h"

namespace board {

namespace {

using Json = nlohmann::ordered_json;

// Indexed by the value of TurnEnd when writing and searched for that index when reading, so the
// order must follow the enum. The words are part of the saved format.
constexpr const char* kTurnEndNames[] = {"None", "Swap", "Booster"};

bool isCellNumber(long long n) { return (n >= 1 && n <= MAX_CELL_NUMBER) || isCashNumber(static_cast<int>(n)); }

// Zeros pad the word to a fixed width, as parseHex64 takes nothing shorter: 10 becomes
// "000000000000000a". The buffer holds 16 digits and the terminator.
std::string hex64(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}

// Takes just the form hex64 writes, so capitals or a "0x" are refused. Sixteen digits of 4 bits
// fill the 64 exactly and nothing is shifted out; out is left alone on failure.
bool parseHex64(const std::string& s, uint64_t& out) {
    if (s.size() != 16) return false;
    uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return false;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    out = v;
    return true;
}

// Reads members one by one; the first fault is kept and every later read answers a default.
class Reader {
public:
    explicit Reader(const Json& j) : j_(j) {}
    // An empty text stands for "no fault", so a message given to fail must not be empty.
    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    void fail(std::string why) {
        if (ok()) why_ = std::move(why);
    }

    // Null means a fault is on record, either this missing member or an earlier one, so callers
    // need only test the pointer. It points into the parsed document.
    const Json* member(const char* name) {
        if (!ok()) return nullptr;
        auto it = j_.find(name);
        if (it == j_.end()) {
            fail(std::string("no \"") + name + "\"");
            return nullptr;
        }
        return &*it;
    }

    // Both limits are included. The value stays a long long until it has been checked, so
    // 3000000000 is reported as out of range instead of wrapping to a negative int. After a fault
    // the answer is 0, even where lo is above 0.
    int integer(const char* name, long long lo, long long hi) {
        const Json* v = member(name);
        long long n = 0;
        if (v && !asInteger(*v, n)) fail(std::string("\"") + name + "\" is not an integer");
        else if (v && (n < lo || n > hi))
            fail(std::string("\"") + name + "\" = " + std::to_string(n) + " is outside " + std::to_string(lo) + " to " +
                 std::to_string(hi));
        return ok() ? static_cast<int>(n) : 0;
    }

    bool boolean(const char* name) {
        const Json* v = member(name);
        if (v && !v->is_boolean()) fail(std::string("\"") + name + "\" is not true or false");
        // ok() also guards the pointer: member gives null only when a fault is on record.
        return ok() && v->get<bool>();
    }

    float fraction(const char* name, float lo, float hi) {
        const Json* v = member(name);
        if (v && !v->is_number()) fail(std::string("\"") + name + "\" is not a number");
        if (!ok()) return lo;
        const double d = v->get<double>();
        // Put as a negated test so that a NaN, which fails every comparison, is refused too. The
        // limits are floats widened to double, just as the saved value was, so a value saved
        // exactly at a limit passes.
        if (!(d >= lo && d <= hi)) fail(std::string("\"") + name + "\" is outside " + std::to_string(lo) + " to " + std::to_string(hi));
        return static_cast<float>(d);
    }

    // Records no fault itself, so that callers can name the place in their own message. A number
    // written as 5.0 is a floating-point value in JSON terms here and is refused.
    static bool asInteger(const Json& v, long long& out) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<unsigned long long>();
            // The parser keeps numbers without a minus sign as unsigned, and one above LLONG_MAX
            // would not fit the signed result.
            if (u > static_cast<unsigned long long>(LLONG_MAX)) return false;
            out = static_cast<long long>(u);
            return true;
        }
        if (!v.is_number_integer()) return false;
        out = v.get<long long>();
        return true;
    }

private:
    // Only a reference: the parsed document must outlive the Reader and the pointers member hands
    // out.
    const Json& j_;
    std::string why_;
};

Grid readNumbers(Reader& r) {
    Grid g{};
    const Json* rows = r.member("numbers");
    if (!rows) return g;
    // The size is checked before any indexing, because indexing a const JSON array past its end is
    // undefined. The same holds for each row below.
    if (!rows->is_array() || rows->size() != BOARD_SIZE_Y) {
        r.fail("\"numbers\" is not 5 rows");
        return g;
    }
    // The break in the inner loop leaves only that row; the r.ok() test here is what ends the
    // outer loop after a fault.
    for (int row = 0; row < BOARD_SIZE_Y && r.ok(); ++row) {
        const Json& cells = (*rows)[static_cast<size_t>(row)];
        if (!cells.is_array() || cells.size() != BOARD_SIZE_X) {
            r.fail("row " + std::to_string(row) + " of \"numbers\" is not 5 places");
            break;
        }
        for (int col = 0; col < BOARD_SIZE_X; ++col) {
            long long n = 0;
            if (!Reader::asInteger(cells[static_cast<size_t>(col)], n) || !isCellNumber(n)) {
                r.fail("the place " + std::to_string(row) + "," + std::to_string(col) + " holds no tile number");
                break;
            }
            g[row][col] = static_cast<int>(n);
        }
    }
    return g;
}

// The order of reads matters: score sets the lower limit of bestScore, and currentReached sets the
// limits of currentSpawnRange.
BoardState readState(Reader& r) {
    BoardState s;
    s.score = r.integer("score", INT_MIN, INT_MAX);  // a cash tile in a merge scores its negative marker
    // A score of 500 needs a best of at least 500, while a negative score still needs a best of at
    // least 0.
    s.bestScore = r.integer("bestScore", std::max(s.score, 0), INT_MAX);
    s.scoreMultiplier = r.integer("scoreMultiplier", 1, INT_MAX);
    s.swapCountToResetMultiplier = r.integer("swapCountToResetMultiplier", 0, MAX_SWAPCOUNT_TO_RESET_MULTIPLIER);
    s.life = r.integer("life", 1, FULL_LIFE);  // a game with no life left is over, never saved
    s.currentReached = r.integer("currentReached", INITIAL_CURRENT_REACH, MAX_CELL_NUMBER);
    // The rules set the range from the record, and a rainbow blast deep in a chain may widen it
    // up to its own cap.
    const int range = spawnRangeFor(s.currentReached);
    // The std::max keeps the upper limit from falling below the lower one when the range from the
    // rules already exceeds the cap. After an earlier fault spawnRangeFor has been called with 0,
    // and the limits here no longer count.
    s.currentSpawnRange = r.integer("currentSpawnRange", range, std::max(range, RAINBOW_BONUS_MAX_SPAWN_RANGE));
    s.durationMultiply = r.fraction("durationMultiply", MIN_DURATION_MULTIPLY, 1.f);
    s.swapCount = r.integer("swapCount", 0, INT_MAX);
    s.chainMergeCount = r.integer("chainMergeCount", 0, INT_MAX);
    s.mergeStreak = r.integer("mergeStreak", 0, INT_MAX);
    s.swapCountToCreateRainbowBlast = r.integer("swapCountToCreateRainbowBlast", 0, RAINBOW_BLAST_COOLDOWN);
    s.feedbackSoundIndex = r.integer("feedbackSoundIndex", 0, INT_MAX);
    s.willShowComboCardReward = r.boolean("willShowComboCardReward");
    s.willShowMergeCardReward = r.boolean("willShowMergeCardReward");
    return s;
}

TurnEnd readTurnEnd(Reader& r) {
    const Json* v = r.member("turnEnd");
    if (!v) return TurnEnd::None;
    // The match is exact, capitals included, and the index found is the enum value.
    for (size_t i = 0; i < std::size(kTurnEndNames); ++i)
        if (v->is_string() && v->get<std::string>() == kTurnEndNames[i]) return static_cast<TurnEnd>(i);
    r.fail("\"turnEnd\" is not None, Swap or Booster");
    return TurnEnd::None;
}

engine::Random::State readRandom(Reader& r) {
    engine::Random::State st{};
    const Json* v = r.member("random");
    if (!v) return st;
    bool ok = v->is_array() && v->size() == st.size();
    // The loop stops at the first word that does not parse, so the all-zero test below only looks
    // at a state that was read in full.
    for (size_t i = 0; ok && i < st.size(); ++i) ok = (*v)[i].is_string() && parseHex64((*v)[i].get<std::string>(), st[i]);
    if (!ok) r.fail("\"random\" is not four 16-digit hexadecimal words");
    else if ((st[0] | st[1] | st[2] | st[3]) == 0) r.fail("\"random\" is the all-zero state");
    return st;
}

std::vector<int> readQueuedDrops(Reader& r) {
    std::vector<int> drops;
    const Json* v = r.member("queuedDrops");
    if (!v) return drops;
    if (!v->is_array() || v->size() > MAX_SAVED_QUEUED_DROPS) {
        r.fail("\"queuedDrops\" is not a list of at most " + std::to_string(MAX_SAVED_QUEUED_DROPS) + " numbers");
        return drops;
    }
    for (const Json& d : *v) {
        long long n = 0;
        // Unlike the places of the grid, a queued drop cannot be a cash tile: -11 fails the lower
        // limit. An empty list is fine.
        if (!Reader::asInteger(d, n) || n < 1 || n > MAX_CELL_NUMBER) {
            r.fail("\"queuedDrops\" holds something that is not a tile number");
            break;
        }
        drops.push_back(static_cast<int>(n));
    }
    return drops;
}

// May be null, so each caller tests it before use.
platform::PrefStore* encryptedStore() { return platform::services().encrypted; }
bool resumeOn() { return platform::services().settings.resumeGame; }

}  // namespace

// Checks nothing: a state outside the limits is written as it stands and refused when read. The
// ordered JSON type keeps the members in the order set here.
std::string writeSavedGame(const SavedGame& game) {
    const BoardState& s = game.state;
    Json j;
    j["version"] = SAVED_GAME_VERSION;
    Json rows = Json::array();
    for (const auto& row : game.numbers) rows.push_back(Json(row));
    j["numbers"] = std::move(rows);
    j["score"] = s.score;
    j["bestScore"] = s.bestScore;
    j["scoreMultiplier"] = s.scoreMultiplier;
    j["swapCountToResetMultiplier"] = s.swapCountToResetMultiplier;
    j["life"] = s.life;
    j["currentReached"] = s.currentReached;
    j["currentSpawnRange"] = s.currentSpawnRange;
    j["durationMultiply"] = s.durationMultiply;
    j["swapCount"] = s.swapCount;
    j["chainMergeCount"] = s.chainMergeCount;
    j["mergeStreak"] = s.mergeStreak;
    j["swapCountToCreateRainbowBlast"] = s.swapCountToCreateRainbowBlast;
    j["feedbackSoundIndex"] = s.feedbackSoundIndex;
    j["willShowComboCardReward"] = s.willShowComboCardReward;
    j["willShowMergeCardReward"] = s.willShowMergeCardReward;
    j["turnEnd"] = kTurnEndNames[static_cast<size_t>(game.turnEnd)];
    Json random = Json::array();
    for (uint64_t w : game.random) random.push_back(hex64(w));
    j["random"] = std::move(random);
    j["queuedDrops"] = game.queuedDrops;
    return j.dump();
}

std::optional<SavedGame> readSavedGame(std::string_view text, std::string* why) {
    auto answer = [why](std::string reason) -> std::optional<SavedGame> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // With exceptions off, malformed text gives a discarded value instead of a throw, and the next
    // line turns that into an answer.
    const Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return answer("not a JSON object");
    Reader r(j);
    // The version is settled before the other members are read, so a record of another version is
    // reported as such and not as one with a missing or wrong member.
    const Json* version = r.member("version");
    long long v = 0;
    if (!version || !Reader::asInteger(*version, v)) return answer("no version number");
    if (v != SAVED_GAME_VERSION)
        return answer("version " + std::to_string(v) + ", this build reads version " + std::to_string(SAVED_GAME_VERSION));

    SavedGame game;
    game.numbers = readNumbers(r);
    game.state = readState(r);
    game.turnEnd = readTurnEnd(r);
    game.random = readRandom(r);
    game.queuedDrops = readQueuedDrops(r);
    // After a fault the helpers have filled game with defaults or half-read lists, so it must not
    // be returned before this check.
    if (!r.ok()) return answer(r.why());
    return game;
}

bool storeSavedGame(platform::PrefStore& store, const SavedGame& game) {
    store.setString(PrefKeys::SAVED_GAME, writeSavedGame(game));
    return store.save();
}

std::optional<SavedGame> loadSavedGame(const platform::PrefStore& store) {
    // Having no record is the normal case and is not logged, unlike one that is refused.
    if (!store.hasKey(PrefKeys::SAVED_GAME)) return std::nullopt;
    std::string why;
    auto game = readSavedGame(store.getString(PrefKeys::SAVED_GAME), &why);
    if (!game) platform::log::warn("saved game ignored (" + why + "); a new game is dealt");
    return game;
}

void clearSavedGame(platform::PrefStore& store) {
    if (!store.hasKey(PrefKeys::SAVED_GAME)) return;
    store.deleteKey(PrefKeys::SAVED_GAME);
    store.save();
}

bool saveGameInProgress(const SavedGame& game) {
    platform::PrefStore* store = encryptedStore();
    // The order counts: the store is tested before it is used, and nothing is written while
    // resuming is off. False can mean either of these or a failed save.
    return store && resumeOn() && storeSavedGame(*store, game);
}

std::optional<SavedGame> loadGameInProgress() {
    const platform::PrefStore* store = encryptedStore();
    if (!store || !resumeOn()) return std::nullopt;
    return loadSavedGame(*store);
}

void clearGameInProgress() {
    // The resume setting is not asked, so a record from before it was turned off cannot come back
    // once it is on again.
    if (platform::PrefStore* store = encryptedStore()) clearSavedGame(*store);
}

void dropGameInProgress() {
    if (platform::PrefStore* store = encryptedStore()) store->deleteKey(PrefKeys::SAVED_GAME);
}

}  // namespace board
