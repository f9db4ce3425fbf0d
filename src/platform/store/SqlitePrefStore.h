#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/PrefStore.h"

struct sqlite3;

namespace platform {

// A PrefStore kept in one SQLite database file, table prefs(key TEXT PRIMARY KEY, type INTEGER,
// value BLOB). All values live in memory; set/delete only mark keys dirty and save() writes the
// dirty ones in a single transaction. The database runs with journal_mode=DELETE and
// synchronous=FULL: a commit returns only after the rollback journal and the database are on
// disk, so a SIGKILL (or power loss) at any instant leaves either the old or the new state, and
// a save() that returned true is never lost. DELETE rather than WAL keeps the store in one file
// between transactions, which is what gets moved aside when it is damaged.
//
// The encrypted variant seals every value (with its type) with AES-256-GCM under a 32-byte key
// read from a key file (created 0600 on first run). Each write gets a fresh random 12-byte
// nonce and the key name is bound as associated data, so a value copied to another key, or any
// flipped byte, fails authentication. Key names stay in the clear. A value that fails
// authentication reads as absent and is logged once, when the store opens. When not one value
// opens, the key is not this store's: the file is moved aside whole, as a damaged one is, so
// nothing is ever written under a second key.
//
// The factories never fail: a database that cannot be used is logged, a corrupt one (or an
// existing file of no bytes) is moved aside as "<path>.corrupt-<n>" and a fresh one started; if no file can be used at all the store
// runs from memory (persistent() is false and save() answers false). *error (when given) is
// left empty on a clean open and describes what went wrong otherwise.
//
// Not thread-safe: the game calls it from the main thread. Destroying the store does not save.
class SqlitePrefStore : public PrefStore {
public:
    static std::unique_ptr<SqlitePrefStore> open(const std::string& dbPath, std::string* error);
    // keyPath: the 32 raw key bytes. A missing key file is created when the database holds no
    // entries, and so is a key file of the wrong size (replaced). Otherwise the files are left
    // untouched for repair: every value reads absent and the store runs from memory.
    static std::unique_ptr<SqlitePrefStore> openEncrypted(const std::string& dbPath, const std::string& keyPath,
                                                          std::string* error);
    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    int getInt(const std::string& key, int def = 0) const override;
    long long getLong(const std::string& key, long long def = 0) const override;
    float getFloat(const std::string& key, float def = 0) const override;
    double getDouble(const std::string& key, double def = 0) const override;
    std::string getString(const std::string& key, const std::string& def = {}) const override;
    void setInt(const std::string& key, int v) override;
    void setLong(const std::string& key, long long v) override;
    void setFloat(const std::string& key, float v) override;
    void setDouble(const std::string& key, double v) override;
    void setString(const std::string& key, const std::string& v) override;
    bool hasKey(const std::string& key) const override;
    void deleteKey(const std::string& key) override;
    void deleteAll() override;
    bool save() override;
    std::optional<PrefValue> get(const std::string& key) const override;
    std::vector<std::string> keys() const override;

    bool encrypted() const { return encrypted_; }
    // The saved values could not be read and this run starts without them: the file was moved
    // aside (damaged, empty, or sealed under another key) or its key is missing.
    bool startedFresh() const { return startedFresh_; }
    bool persistent() const { return db_ != nullptr; }  // false: running from memory only
    bool dirty() const { return cleared_ || !dirty_.empty(); }
    const std::string& path() const { return path_; }

private:
    SqlitePrefStore(std::string path, bool encrypted);
    void put(const std::string& key, PrefValue v);
    const PrefValue* find(const std::string& key) const;
    bool writeDirty();
    void closeDb();

    std::string path_;
    bool encrypted_ = false;
    sqlite3* db_ = nullptr;
    std::array<uint8_t, 32> key_{};
    std::map<std::string, PrefValue> values_;
    std::set<std::string> dirty_;  // keys to upsert (present in values_) or delete (absent)
    bool cleared_ = false;         // deleteAll() since the last save: wipe the table first
    bool saveFailing_ = false;     // log a failing save once, not every frame
    bool startedFresh_ = false;
};

}  // namespace platform
