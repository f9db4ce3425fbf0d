/*
 * Checks the preference store's contract on real files: typed reads, what outlives a reopen, how
 * damage is handled, and values sealed with a key file. The parameterized suites repeat their
 * bodies over the memory, plain and encrypted kinds, while the encryption tests work on sealed
 * stores. The usual path is to open, set, save and drop a store, then open the same path again and
 * compare. Between the two opens a test may edit rows through raw SQLite or overwrite the files,
 * so scopes and reset() matter: they decide when a store lets go of its database.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PlatformTestUtil.h"
#include "platform/PrefStore.h"
#include "platform/store/SqlitePrefStore.h"

namespace {

using platform::MemoryPrefStore;
using platform::PrefStore;
using platform::PrefType;
using platform::PrefValue;
using platform::SqlitePrefStore;
using platformtest::contains;
using platformtest::fileExists;
using platformtest::fileMode;
using platformtest::writeFile;
using testsupport::readFile;

enum class Kind { Memory, Plain, Encrypted };

// The result becomes the last part of the test name, as in Stores/AnyStore.<test>/Memory.
// GoogleTest accepts letters, digits and underscores there, so a new Kind needs a case here rather
// than the "?" fallback.
std::string kindName(const testing::TestParamInfo<Kind>& info) {
    switch (info.param) {
        case Kind::Memory: return "Memory";
        case Kind::Plain: return "Plain";
        case Kind::Encrypted: return "Encrypted";
    }
    return "?";
}

// Direct access to a store's database, for what the game itself never does.
class RawDb {
public:
    // Opens or creates the file with SQLite's defaults, apart from any store object, so it acts as
    // a second connection with its own locks.
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    // Hands back SQLite's result code and leaves the checking to the caller; the lock test asserts
    // on it, the setup calls ignore it.
    int exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    // Returns the stored bytes exactly as they lie in the row, still sealed in an encrypted store.
    // A missing row and an empty value both come back as an empty string.
    std::string blob(const std::string& key) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr);
        // SQLite counts parameters from 1 but result columns from 0, hence index 1 here and column
        // 0 below.
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        std::string out;
        if (sqlite3_step(st) == SQLITE_ROW) {
            const void* b = sqlite3_column_blob(st, 0);
            // The column pointer belongs to the statement and dies with it, so the bytes are
            // copied out before the finalize.
            out.assign(static_cast<const char*>(b), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        }
        sqlite3_finalize(st);
        return out;
    }
    // Changes the value column alone and leaves the row's type as it was. Being an UPDATE, it adds
    // no row: for an unknown key it changes nothing and still ends in SQLITE_DONE.
    void setBlob(const std::string& key, const std::string& value) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "UPDATE prefs SET value = ?2 WHERE key = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // An empty std::string still has a non-null data pointer, so it is bound as a zero-length
        // blob and not as SQL NULL.
        sqlite3_bind_blob(st, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    // Counts rows without going through a store, so values that a store cannot unseal are counted
    // too. Answers -1 if the query gives no row, for example when there is no prefs table.
    int rows() {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT count(*) FROM prefs", -1, &st, nullptr);
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }

private:
    sqlite3* db_ = nullptr;
};

// Has no GoogleTest base of its own, so a suite can combine it with either testing::Test or
// TestWithParam. GoogleTest builds a new fixture object for each test, so a test finds its own
// files again on reopen but none from another test.
class StoreFixture {
protected:
    testsupport::TempDir dir;
    std::string dbPath() const { return dir.path + "/prefs.db"; }
    std::string keyPath() const { return dir.path + "/prefs.key"; }
    // Repeated calls name the same two files, which is what makes a second call a reopen. The key
    // path matters for the encrypted kind alone.
    std::unique_ptr<SqlitePrefStore> openSql(Kind kind, std::string* error = nullptr) const {
        std::string ignored;
        // A caller that does not care about the message still lets the factory write one; it lands
        // in the local string and is dropped.
        if (!error) error = &ignored;
        return kind == Kind::Encrypted ? SqlitePrefStore::openEncrypted(dbPath(), keyPath(), error)
                                       : SqlitePrefStore::open(dbPath(), error);
    }
};

// The assertions return from this helper only, so a caller looping over many keys goes on to the
// next one after a mismatch. The type is checked first because it decides which field of the value
// is compared.
void expectSameValue(const PrefValue& want, const std::optional<PrefValue>& got, const std::string& key) {
    ASSERT_TRUE(got.has_value()) << "key '" << key << "'";
    ASSERT_EQ(got->type, want.type) << key;
    switch (want.type) {
        case PrefType::Int: EXPECT_EQ(got->i, want.i) << key; break;
        case PrefType::Float:
        case PrefType::Double:
            // NaN is unequal to itself, so it needs its own test; its exact bits are left open.
            // Other values are compared byte by byte, because == would accept 0.0 where -0.0 was
            // stored.
            if (std::isnan(want.d))
                EXPECT_TRUE(std::isnan(got->d)) << key;
            else
                EXPECT_EQ(std::memcmp(&got->d, &want.d, sizeof want.d), 0) << key << ": " << got->d << " vs " << want.d;
            break;
        case PrefType::String: EXPECT_EQ(got->s, want.s) << key; break;
    }
}

// --- Semantics every store shares --------------------------------------------------------------

class AnyStore : public StoreFixture, public testing::TestWithParam<Kind> {
protected:
    // Returns the base interface, so the shared tests can use nothing that the memory store lacks,
    // such as persistent() or an error text.
    std::unique_ptr<PrefStore> openStore() const {
        if (GetParam() == Kind::Memory) return std::make_unique<MemoryPrefStore>();
        return openSql(GetParam());
    }
    // The memory store cannot be reopened; the others are, to check what was saved.
    void reopen(std::unique_ptr<PrefStore>& s) const {
        // The new store is opened before the assignment destroys the old one, so for a moment both
        // hold the same database. Values that were not saved by then are missing from the new
        // store.
        if (GetParam() != Kind::Memory) s = openStore();
    }
};

// A read with the wrong type must not fail or convert silently: an int asked for as a float gives
// the caller's default. Float and double are the one pair that convert into each other.
TEST_P(AnyStore, TypedReadsAnswerDefaultOnMismatchAndConvertOnlyBetweenFloatAndDouble) {
    auto s = openStore();
    s->setInt("i", 42);
    s->setFloat("f", 1.5f);
    s->setDouble("d", 0.1);
    s->setDouble("huge", 1e300);
    s->setString("s", "text");
    ASSERT_TRUE(s->save());
    reopen(s);

    // One row per key, listing what the four getters must answer when their defaults are 7, 7.f,
    // 7.0 and "def". A 7 or "def" in the table therefore means that the read was refused.
    struct Read {
        const char* key;
        int asInt;
        float asFloat;
        double asDouble;
        const char* asString;
    };
    // 1e300 is far beyond the range of float, so reading it as a float yields infinity and not the
    // default.
    const float inf = std::numeric_limits<float>::infinity();
    const Read reads[] = {
        {"i", 42, 7.f, 7.0, "def"},
        {"f", 7, 1.5f, 1.5, "def"},
        {"d", 7, static_cast<float>(0.1), 0.1, "def"},
        {"huge", 7, inf, 1e300, "def"},
        {"s", 7, 7.f, 7.0, "text"},
        {"missing", 7, 7.f, 7.0, "def"},
    };
    // All four getters run on each key, so a read of the wrong type is also shown to leave the
    // value intact for the next getter.
    for (const Read& r : reads) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(s->getInt(r.key, 7), r.asInt);
        EXPECT_EQ(s->getFloat(r.key, 7.f), r.asFloat);
        EXPECT_EQ(s->getDouble(r.key, 7.0), r.asDouble);
        EXPECT_EQ(s->getString(r.key, "def"), r.asString);
    }
}

// A key has one value of one type: setting "k" as a string removes the int, so getInt falls back
// to -1. Deleting a key that was never set must not make the save fail.
TEST_P(AnyStore, OverwriteReplacesTypeAndDeletesAreKept) {
    auto s = openStore();
    s->setInt("k", 1);
    s->setString("k", "now a string");
    s->setInt("b", 2);
    s->setInt("a", 3);
    s->setInt("c", 4);
    s->deleteKey("c");
    s->deleteKey("never-set");
    ASSERT_TRUE(s->save());
    reopen(s);
    EXPECT_EQ(s->get("k")->type, PrefType::String);
    EXPECT_EQ(s->getInt("k", -1), -1);
    // The keys went in as k, b, a and come back sorted, also from the memory store.
    EXPECT_EQ(s->keys(), (std::vector<std::string>{"a", "b", "k"}));
    EXPECT_FALSE(s->hasKey("c"));
    EXPECT_FALSE(s->get("c").has_value());

    // Both changes go into one save, and their order counts: "fresh" is set after the wipe and has
    // to survive it, while a, b and k disappear.
    s->deleteAll();
    s->setInt("fresh", 5);
    ASSERT_TRUE(s->save());
    reopen(s);
    EXPECT_EQ(s->keys(), std::vector<std::string>{"fresh"});
}

INSTANTIATE_TEST_SUITE_P(Stores, AnyStore, testing::Values(Kind::Memory, Kind::Plain, Kind::Encrypted), kindName);

// --- Persistence ---------------------------------------------------------------------------------

class SqlStore : public StoreFixture, public testing::TestWithParam<Kind> {
protected:
    // Returns the concrete type, since these tests need persistent(), dirty() and startedFresh().
    std::unique_ptr<SqlitePrefStore> open(std::string* error = nullptr) const { return openSql(GetParam(), error); }
};

// Writes values at the limits of each type, closes the store and compares them after a reopen, so
// what is checked comes from the file and not from memory.
TEST_P(SqlStore, EdgeValuesSurviveReopenExactly) {
    // Fills all the fields, used or not; expectSameValue looks at just the one that belongs to the
    // type.
    auto make = [](PrefType t, long long i, double d, std::string s) {
        PrefValue v;
        v.type = t;
        v.i = i;
        v.d = d;
        v.s = std::move(s);
        return v;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The keys are all different, so the number of keys after the reopen must equal the number of
    // cases. The string with a NUL is built with an explicit length of 3, since a plain literal
    // would end after the "a". The float third is computed as a float and then widened, so
    // narrowing it again in setFloat loses nothing.
    const std::vector<std::pair<std::string, PrefValue>> cases = {
        {"int.max", make(PrefType::Int, std::numeric_limits<int>::max(), 0, "")},
        {"int.min", make(PrefType::Int, std::numeric_limits<int>::min(), 0, "")},
        {"int.zero", make(PrefType::Int, 0, 0, "")},
        {"float.third", make(PrefType::Float, 0, static_cast<double>(1.f / 3.f), "")},
        {"float.nan", make(PrefType::Float, 0, std::numeric_limits<double>::quiet_NaN(), "")},
        {"double.negzero", make(PrefType::Double, 0, -0.0, "")},
        {"double.inf", make(PrefType::Double, 0, -inf, "")},
        {"double.denorm", make(PrefType::Double, 0, std::numeric_limits<double>::denorm_min(), "")},
        {"double.nan", make(PrefType::Double, 0, std::numeric_limits<double>::quiet_NaN(), "")},
        {"string.empty", make(PrefType::String, 0, 0, "")},
        {"string.nul", make(PrefType::String, 0, 0, std::string("a\0b", 3))},
        {"string.utf8", make(PrefType::String, 0, 0, "Grüße, 世界 🎲")},
        {"string.large", make(PrefType::String, 0, 0, std::string(200000, 'x') + "end")},
        {"", make(PrefType::Int, 0, 0, "")},  // the empty key name is a key too
        {"key with spaces/and 'quotes'", make(PrefType::Int, 99, 0, "")},
    };
    {
        // This store lives in its own block, so it is destroyed before the second open reads the
        // file.
        auto s = open();
        for (const auto& [key, v] : cases) {
            switch (v.type) {
                case PrefType::Int: s->setInt(key, static_cast<int>(v.i)); break;
                case PrefType::Float: s->setFloat(key, static_cast<float>(v.d)); break;
                case PrefType::Double: s->setDouble(key, v.d); break;
                case PrefType::String: s->setString(key, v.s); break;
            }
        }
        ASSERT_TRUE(s->save());
    }
    std::string error;
    auto s = open(&error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(s->keys().size(), cases.size());
    for (const auto& [key, v] : cases) expectSameValue(v, s->get(key), key);
}

// Three kinds of pending change are dropped here: an overwrite, a delete and a new key. The
// destructor must not save them, so a=1 and b=2 come back and c does not exist.
TEST_P(SqlStore, OnlySavedChangesSurviveReopen) {
    {
        auto s = open();
        s->setInt("a", 1);
        s->setInt("b", 2);
        ASSERT_TRUE(s->save());
        s->setInt("a", 3);
        s->deleteKey("b");
        s->setInt("c", 4);
        EXPECT_TRUE(s->dirty());
    }  // dropped without saving, like a crash
    {
        auto s = open();
        EXPECT_EQ(s->getInt("a"), 1);
        EXPECT_EQ(s->getInt("b"), 2);
        EXPECT_FALSE(s->hasKey("c"));
        s->deleteAll();
    }  // an unsaved deleteAll is lost as well
    auto s = open();
    EXPECT_EQ(s->keys(), (std::vector<std::string>{"a", "b"}));
}

// A save that cannot get the database must lose nothing: the changes stay pending, reads go on
// showing them, and the next save writes them without a new set call.
TEST_P(SqlStore, FailedSaveKeepsChangesAndLaterSaveCommitsThem) {
    auto s = open();
    s->setInt("before", 1);
    ASSERT_TRUE(s->save());
    {
        // A second connection in this process is enough for SQLite's locking to shut out the
        // store's own connection.
        RawDb other(dbPath());
        ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);  // another process holds the database
        s->setInt("during", 2);
        s->deleteKey("before");
        EXPECT_FALSE(s->save());
        EXPECT_TRUE(s->dirty());
        EXPECT_EQ(s->getInt("during"), 2);
        other.exec("COMMIT");
    }
    // Nothing was set again since the failure, so this save has to carry both the new key and the
    // deletion left over from it.
    EXPECT_TRUE(s->save());
    EXPECT_FALSE(s->dirty());
    auto again = open();
    EXPECT_EQ(again->getInt("during"), 2);
    EXPECT_FALSE(again->hasKey("before"));
}

// The factory still returns a store when the path cannot be used. It reports an error, says it is
// not persistent, serves values from memory and answers false to save().
TEST_P(SqlStore, UnusablePathRunsFromMemory) {
    // One path lacks its parent folder, the other is itself a directory. The key file path is
    // usable in both cases, so in the encrypted run the failure comes from the database path.
    const std::string paths[] = {dir.path + "/no/such/folder/prefs.db", dir.path};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string error;
        auto s = GetParam() == Kind::Encrypted ? SqlitePrefStore::openEncrypted(path, keyPath(), &error)
                                               : SqlitePrefStore::open(path, &error);
        ASSERT_NE(s, nullptr);
        EXPECT_NE(error, "");
        EXPECT_FALSE(s->persistent());
        s->setString("k", "v");
        EXPECT_EQ(s->getString("k"), "v");
        EXPECT_FALSE(s->save());
    }
}

// Each damage is applied to a store that held a value; the store must come up empty and usable,
// with the damaged file kept aside byte for byte.
struct Damage {
    // Goes into the trace, so a failure names the damage.
    const char* name;
    // Receives the path after the store has been closed, and changes the file on disk directly.
    std::function<void(const std::string& db)> apply;
};

// Ordered from a file that is no database at all to a valid one whose prefs table has other
// columns. All of them run one after another on the same path.
const Damage kDamages[] = {
    {"text instead of a database", [](const std::string& db) { writeFile(db, std::string(3000, 'Q')); }},
    {"truncated inside the data",
     [](const std::string& db) { std::filesystem::resize_file(db, std::filesystem::file_size(db) / 3); }},
    {"header intact, pages scrambled",
     [](const std::string& db) {
         // The first 100 bytes are SQLite's file header and stay as they were, so a check of the
         // header alone would pass. The rest gets a fixed pattern, the same on each run: byte 100
         // becomes 13107 modulo 256, which is 51.
         std::string bytes = readFile(db);
         for (size_t k = 100; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 131 + 7);
         writeFile(db, bytes);
     }},
    {"a foreign database",
     [](const std::string& db) {
         // Without the removal the file would still hold the store's own prefs table and the
         // CREATE TABLE would fail. The RawDb is closed when the lambda ends, before the test
         // reads the file back.
         std::filesystem::remove(db);
         RawDb other(db);
         other.exec("CREATE TABLE prefs(name TEXT, score REAL)");
         other.exec("INSERT INTO prefs VALUES('x', 1.0)");
     }},
};

// All damages share one path, so each round starts from the store that the round before left
// behind. The files set aside add up as .corrupt-1, .corrupt-2 and so on, and none replaces an
// earlier one.
TEST_P(SqlStore, DamagedDatabaseIsMovedAsideAndStoreStartsEmpty) {
    int n = 0;
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        {
            auto s = open();
            // A value of 20000 bytes makes the file large enough that cutting it to a third goes
            // through stored data.
            s->setString("big", std::string(20000, 'b'));
            s->setInt("progress", 12);
            ASSERT_TRUE(s->save());
        }
        damage.apply(dbPath());
        // Taken after the damage and before the open, since the open moves the file away.
        const std::string damaged = readFile(dbPath());
        std::string error;
        auto s = open(&error);
        ASSERT_NE(s, nullptr);
        EXPECT_NE(error, "");
        EXPECT_TRUE(s->persistent());
        EXPECT_EQ(s->keys(), std::vector<std::string>{});
        const std::string aside = dbPath() + ".corrupt-" + std::to_string(++n);
        ASSERT_TRUE(fileExists(aside));
        EXPECT_TRUE(readFile(aside) == damaged);

        s->setInt("after", 5);
        ASSERT_TRUE(s->save());
        // Closed first, so the next open reads what reached the file.
        s.reset();
        // The string still holds the message from the damaged open, so a successful open has to
        // clear it.
        auto again = open(&error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(again->getInt("after"), 5);
    }
}

// SQLite itself takes a zero-length file for a new database, so the store must tell that case from
// a path where no file exists. A first creation does not count as startedFresh(); losing a file
// that was there does.
TEST_P(SqlStore, AnEmptyFileIsDamageNotAFreshDatabase) {
    {
        auto s = open();
        s->setInt("balance", 40);
        ASSERT_TRUE(s->save());
        EXPECT_FALSE(s->startedFresh());
    }
    std::filesystem::resize_file(dbPath(), 0);  // what a failing disk or a careless copy leaves
    // Set up before the open, because the message is written while opening.
    platformtest::LogCapture log(dir.path);
    std::string error;
    auto s = open(&error);
    EXPECT_NE(error, "");
    EXPECT_TRUE(s->startedFresh());
    EXPECT_TRUE(s->persistent());
    EXPECT_TRUE(fileExists(dbPath() + ".corrupt-1"));
    EXPECT_TRUE(contains(log.text(), "the file is empty")) << log.text();
    s->setInt("k", 1);
    EXPECT_TRUE(s->save());
    s.reset();
    // The flag describes one open and is not remembered: once the new file has been saved and
    // reopened it is false again.
    EXPECT_FALSE(open()->startedFresh());
}

INSTANTIATE_TEST_SUITE_P(Stores, SqlStore, testing::Values(Kind::Plain, Kind::Encrypted), kindName);

// --- Encryption ----------------------------------------------------------------------------------

class EncryptedStore : public StoreFixture, public testing::Test {
protected:
    std::unique_ptr<SqlitePrefStore> open(std::string* error = nullptr) const {
        return openSql(Kind::Encrypted, error);
    }
};

// The same values go into an encrypted and a plain store. The plain file is the control: finding a
// text there shows that the search works, so its absence from the encrypted file means something.
// Key names stay readable in both.
TEST_F(EncryptedStore, FileHoldsKeyNamesButNoValueInTheClear) {
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"account.email", "player.one@example.org"},
        {"reward.token", "TOKEN-7f3a9c21-distinctive"},
        {"nickname", "Zebulon the Quick"},
        {"long.note", std::string(5000, 'N') + "TAIL-MARKER"},
    };
    // Four distinctive bytes; a small number would turn up in the file by chance.
    const int secretInt = 0x5A17C0DE;
    auto fill = [&](PrefStore& s) {
        for (const auto& [k, v] : strings) s.setString(k, v);
        s.setInt("coins", secretInt);
        ASSERT_TRUE(s.save());
        s.setString("nickname", "Zebulon the Second");  // a second transaction through the journal
        ASSERT_TRUE(s.save());
    };
    std::string encBytes, plainBytes;
    {
        auto enc = open();
        fill(*enc);
        auto plain = SqlitePrefStore::open(dir.path + "/plain.db", nullptr);
        fill(*plain);
    }
    // Read after the block has closed both stores, so the bytes are those of the finished files.
    encBytes = readFile(dbPath());
    plainBytes = readFile(dir.path + "/plain.db");
    ASSERT_FALSE(encBytes.empty());
    // What a plain file shows contiguously (a long value spans pages; an overwritten one may be gone).
    const std::string shown[] = {"player.one@example.org", "TOKEN-7f3a9c21-distinctive", "Zebulon the Second",
                                 "TAIL-MARKER", std::string(200, 'N')};
    for (const std::string& v : shown) {
        EXPECT_FALSE(contains(encBytes, v)) << "encrypted file holds '" << v.substr(0, 40) << "'";
        EXPECT_TRUE(contains(plainBytes, v)) << "plain file lacks '" << v.substr(0, 40) << "'";
    }
    EXPECT_FALSE(contains(encBytes, "Zebulon the Quick"));
    // The bytes of 0x5A17C0DE with the lowest first, as a little-endian machine keeps the int in
    // memory.
    const std::string intLe("\xDE\xC0\x17\x5A", 4);
    EXPECT_FALSE(contains(encBytes, intLe));
    EXPECT_FALSE(contains(encBytes, readFile(keyPath())));
    for (const auto& [k, v] : strings) EXPECT_TRUE(contains(encBytes, k)) << k;

    auto again = open();
    for (const auto& [k, v] : strings) EXPECT_EQ(again->getString(k), k == "nickname" ? "Zebulon the Second" : v);
    EXPECT_EQ(again->getInt("coins"), secretInt);
}

// Equal text under two keys, and the same text saved twice under one key, must each be sealed with
// a new nonce. So setting an unchanged value still has to rewrite the row.
TEST_F(EncryptedStore, EveryWriteUsesAFreshNonce) {
    auto s = open();
    s->setString("a", "same");
    s->setString("b", "same");
    ASSERT_TRUE(s->save());
    RawDb raw(dbPath());
    const std::string a1 = raw.blob("a"), b1 = raw.blob("b");
    s->setString("a", "same");
    ASSERT_TRUE(s->save());
    const std::string a2 = raw.blob("a");
    ASSERT_EQ(a1.size(), a2.size());
    // Byte 0 is the version and bytes 1 to 12 are the nonce, hence substr(1, 12).
    EXPECT_NE(a1.substr(1, 12), a2.substr(1, 12));
    EXPECT_NE(a1.substr(1, 12), b1.substr(1, 12));
    EXPECT_NE(a1, b1);
}

// Each bad row must read as absent without taking the others with it. The untouched "control" row
// matters: it still opens under the key, whereas a store in which no value opens is moved aside as
// a whole, as a later test shows.
TEST_F(EncryptedStore, TamperedOrMovedValuesReadAbsentAndAreLoggedOnce) {
    struct Tamper {
        const char* key;
        std::function<void(RawDb&, const std::string& key)> apply;
    };
    // Builds a change that flips the lowest bit of one byte. A negative offset counts from the
    // end, so -1 in a 40-byte blob is byte 39.
    auto flipAt = [](long offset) {
        return [offset](RawDb& raw, const std::string& key) {
            std::string b = raw.blob(key);
            const size_t at = offset >= 0 ? static_cast<size_t>(offset) : b.size() - static_cast<size_t>(-offset);
            b[at] = static_cast<char>(b[at] ^ 0x01);
            raw.setBlob(key, b);
        };
    };
    // Offset 14 lies past the version byte and the 12 nonce bytes. The moved case copies a
    // properly sealed blob under another key name, so a value has to be tied to its key to be
    // refused. The last case puts readable text in place of a sealed blob, which must not be taken
    // as a value.
    const Tamper tampers[] = {
        {"t.version", flipAt(0)},
        {"t.nonce", flipAt(1)},
        {"t.ciphertext", flipAt(14)},
        {"t.tag", flipAt(-1)},
        {"t.truncated", [](RawDb& raw, const std::string& key) { raw.setBlob(key, raw.blob(key).substr(0, 20)); }},
        {"t.empty", [](RawDb& raw, const std::string& key) { raw.setBlob(key, ""); }},
        {"t.moved", [](RawDb& raw, const std::string& key) { raw.setBlob(key, raw.blob("control")); }},
        {"t.plainrow",
         [](RawDb& raw, const std::string& key) {
             raw.exec("UPDATE prefs SET type = 3, value = 'forged' WHERE key = '" + key + "'");
         }},
    };
    {
        auto s = open();
        s->setString("control", "control value");
        for (const Tamper& t : tampers) s->setString(t.key, std::string("secret of ") + t.key);
        ASSERT_TRUE(s->save());
    }
    {
        RawDb raw(dbPath());
        for (const Tamper& t : tampers) t.apply(raw, t.key);
    }
    platformtest::LogCapture log(dir.path);
    std::string error;
    auto s = open(&error);
    EXPECT_NE(error, "");
    EXPECT_EQ(s->getString("control"), "control value");
    for (const Tamper& t : tampers) {
        EXPECT_FALSE(s->hasKey(t.key)) << t.key;
        EXPECT_EQ(s->getString(t.key, "absent"), "absent") << t.key;
    }
    EXPECT_EQ(s->keys(), std::vector<std::string>{"control"});
    const std::string logged = log.text();
    size_t lines = 0;
    // Steps one character past each hit, so every occurrence is counted; eight bad rows must share
    // one message.
    for (size_t p = 0; (p = logged.find("failed authentication", p)) != std::string::npos; ++p) ++lines;
    EXPECT_EQ(lines, 1u) << logged;
    EXPECT_FALSE(contains(logged, "secret of")) << logged;
    EXPECT_FALSE(contains(logged, "control value")) << logged;

    // Writing a tampered key again replaces the bad row.
    s->setString("t.tag", "fresh");
    // The set and save have to work although the old row cannot be read, and the result is checked
    // through a second store.
    ASSERT_TRUE(s->save());
    EXPECT_EQ(open()->getString("t.tag"), "fresh");
}

// The umask is cleared so that the mode seen is the one the store asked for; a strict umask could
// hide a key file created with wider rights.
TEST_F(EncryptedStore, KeyFileIsCreatedPrivateAndKept) {
    platformtest::UmaskScope umask(0);
    {
        auto s = open();
        s->setInt("k", 1);
        ASSERT_TRUE(s->save());
    }
    EXPECT_EQ(fileMode(keyPath()), 0600);
    const std::string key = readFile(keyPath());
    EXPECT_EQ(key.size(), 32u);
    // No helper file with a copy of the key may stay behind next to it.
    EXPECT_FALSE(fileExists(keyPath() + ".new"));

    ::chmod(keyPath().c_str(), 0644);  // loosened by someone: tightened again on open
    auto s = open();
    EXPECT_EQ(s->getInt("k"), 1);
    // Tightening the mode must leave the key itself alone, or the saved values could no longer be
    // opened.
    EXPECT_EQ(readFile(keyPath()), key);
    EXPECT_EQ(fileMode(keyPath()), 0600);
}

// The database path is usable here and only the key's folder is missing. Without a stored key the
// store keeps its values in memory and refuses to save them.
TEST_F(EncryptedStore, KeyFileThatCannotBeWrittenLeavesStoreInMemory) {
    std::string error;
    auto s = SqlitePrefStore::openEncrypted(dbPath(), dir.path + "/no/such/folder/prefs.key", &error);
    EXPECT_NE(error, "");
    EXPECT_FALSE(s->persistent());
    s->setInt("k", 1);
    EXPECT_EQ(s->getInt("k"), 1);
    EXPECT_FALSE(s->save());
}

// A key of the wrong length may be replaced while nothing is sealed yet. Once a value exists, a
// new key would make it unreadable for good, so the store goes to memory and leaves both files as
// they are.
TEST_F(EncryptedStore, BadKeyFileIsReplacedOnlyWhileStoreIsEmpty) {
    platformtest::UmaskScope umask(0);
    writeFile(keyPath(), "too short");
    {
        std::string error;
        auto s = open(&error);
        EXPECT_NE(error, "");
        EXPECT_TRUE(s->persistent());
        EXPECT_EQ(readFile(keyPath()).size(), 32u);
        EXPECT_EQ(fileMode(keyPath()), 0600);
        s->setString("k", "kept");
        ASSERT_TRUE(s->save());
    }
    const std::string goodKey = readFile(keyPath());

    // Lengths 31 and 33 lie just beside the valid 32, so a check for a minimum or a maximum alone
    // would let one of them pass.
    struct Case {
        const char* name;
        std::function<void(const std::string& keyPath)> damage;
        bool persistent;
    };
    const Case cases[] = {
        {"too short", [](const std::string& p) { writeFile(p, std::string(31, 'k')); }, false},
        {"too long", [](const std::string& p) { writeFile(p, std::string(33, 'k')); }, false},
        {"missing", [](const std::string& p) { std::filesystem::remove(p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage(keyPath());
        // Taken after the damage, so for the missing key it is false and the check below demands
        // that no new key file has appeared.
        const bool existed = fileExists(keyPath());
        const std::string damagedKey = existed ? readFile(keyPath()) : "";
        std::string error;
        auto s = open(&error);
        EXPECT_NE(error, "");
        EXPECT_EQ(s->persistent(), c.persistent);
        EXPECT_FALSE(s->hasKey("k"));
        EXPECT_EQ(fileExists(keyPath()), existed);
        if (existed) {
            EXPECT_EQ(readFile(keyPath()), damagedKey);
        }
        s.reset();
        // Asks the database directly, since the store in memory cannot show whether the sealed row
        // is still there.
        EXPECT_EQ(RawDb(dbPath()).rows(), 1);

        writeFile(keyPath(), goodKey);  // the real key comes back: so does the value
        EXPECT_EQ(open()->getString("k"), "kept");
    }
}

// A key of the right length that opens nothing differs from a broken key file: the old database is
// set aside whole and a new, persistent one is started, so values under two keys do not mix in one
// file.
TEST_F(EncryptedStore, AKeyThatOpensNoValueMovesTheStoreAsideAndNothingIsSealedUnderTwoKeys) {
    {
        auto s = open();
        s->setString("wallet", "12.50");
        s->setInt("stage", 3);
        ASSERT_TRUE(s->save());
    }
    const std::string rightKey = readFile(keyPath());
    // Exactly 32 bytes, so the length check passes and only unsealing a value can show that it is
    // the wrong key.
    writeFile(keyPath(), std::string(32, 'w'));  // a key file from elsewhere

    {
        platformtest::LogCapture log(dir.path);
        std::string error;
        auto s = open(&error);
        EXPECT_NE(error, "");
        EXPECT_TRUE(s->startedFresh());
        EXPECT_TRUE(s->persistent());
        EXPECT_EQ(s->keys(), std::vector<std::string>{});
        EXPECT_TRUE(contains(log.text(), "moved it to " + dbPath() + ".corrupt-1")) << log.text();
        s->setString("wallet", "0.10");  // written on under the wrong key: into the fresh file only
        ASSERT_TRUE(s->save());
    }
    EXPECT_EQ(readFile(keyPath()), std::string(32, 'w')) << "the key file is not rewritten";

    // The right key comes back: the values sealed under it are all there, in the file set aside.
    writeFile(keyPath(), rightKey);
    std::string error;
    auto aside = SqlitePrefStore::openEncrypted(dbPath() + ".corrupt-1", keyPath(), &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(aside->getString("wallet"), "12.50");
    EXPECT_EQ(aside->getInt("stage"), 3);
    // And the store under the right key sets the wrong-key file aside in its turn.
    auto s = open(&error);
    EXPECT_TRUE(s->startedFresh());
    EXPECT_TRUE(fileExists(dbPath() + ".corrupt-2"));
}

// The saved values are out of reach, so startedFresh() is true as it is with a wrong key, but here
// the store also stays in memory and does not write.
TEST_F(EncryptedStore, AMissingKeyWithSavedValuesIsAFreshStart) {
    {
        auto s = open();
        s->setInt("stage", 3);
        ASSERT_TRUE(s->save());
    }
    std::filesystem::remove(keyPath());
    auto s = open();
    EXPECT_TRUE(s->startedFresh());
    EXPECT_FALSE(s->persistent());
}

}  // namespace
