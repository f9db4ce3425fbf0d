/*
 * Loads a table of typed preferences from SQLite into a map, serves reads from that map, and
 * writes changed keys back in one transaction. Opening runs through attach() and openDb(), which
 * check the file and return its rows; those are then decoded directly or unsealed with
 * AES-256-GCM. Setters and deletes change values_ and record the key in dirty_ or raise cleared_,
 * and save() hands these to writeDirty(). A null db_ means memory only. In the encrypted case the
 * key file must be read or created before any row is decoded, because key_ serves both reading and
 * writing.
 */
#include "platform/store/SqlitePrefStore.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/Log.h"
#include "platform/store/PrefRead.h"

namespace platform {

namespace {

// One table row as read, before any decoding. The storage field holds the SQLite storage class of
// the value column and tells which of i, d and bytes was filled; for NULL none of them is.
struct Row {
    std::string key;
    long long type = 0;
    int storage = SQLITE_NULL;
    long long i = 0;
    double d = 0;
    std::string bytes;
};

// Plain rows carry their PrefType (0..3) in the type column; sealed rows carry this marker and
// keep the real type inside the ciphertext.
constexpr long long kSealedType = 16;
// Only another process could hold the lock; the game must not stall long on it.
constexpr int kBusyTimeoutMs = 250;
// AES-256 takes a 32-byte key, and the key file must hold exactly this many bytes.
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// First byte of each sealed blob. unseal() refuses a blob that starts with another value, so a
// change of layout needs a new number here.
constexpr unsigned char kSealVersion = 1;
// 1 + 12 + 16 = 29 bytes added to each payload. A sealed integer has a 9-byte payload and so takes
// 38 bytes.
constexpr size_t kSealOverhead = 1 + kNonceSize + kTagSize;
// Domain prefix of the associated data; the key name follows it.
constexpr char kAadPrefix[] = "quintile.pref.v1";

using Key = std::array<uint8_t, kKeySize>;

std::string errnoText(int e) { return std::strerror(e); }

// Finalizes its statement on scope exit, so the early error returns need no cleanup. Finalizing a
// null pointer does nothing, which covers a failed prepare.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

// Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267
// & 0xff gives 11, SQLITE_CORRUPT. Codes such as SQLITE_BUSY do not count, so a database that is
// merely locked is not moved aside.
bool meansCorrupt(int rc) {
    const int p = rc & 0xff;
    return p == SQLITE_CORRUPT || p == SQLITE_NOTADB || p == SQLITE_FORMAT;
}

// A bare file name has no parent, so "prefs.db" gives "." while "/data/prefs.db" gives "/data".
// The result can therefore be opened as a directory in both cases.
std::string dirOf(const std::string& path) {
    std::string d = std::filesystem::path(path).parent_path().string();
    return d.empty() ? std::string(".") : d;
}

// Makes a rename or a new directory entry durable.
void fsyncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Loops because write() may take only part of the data: if 20 of 32 bytes go out, the next round
// offers the remaining 12. A signal restarts the call; other errors return false with errno still
// set for the caller's message.
bool writeAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Outcome of an open: db is set on success. Otherwise why holds the reason, and corrupt tells
// attach() whether the file may be moved aside.
struct OpenResult {
    sqlite3* db = nullptr;
    bool corrupt = false;
    std::string why;
};

// Opens and checks the database, reading every row. On failure nothing stays open.
OpenResult openDb(const std::string& path, std::vector<Row>* rows) {
    OpenResult r;
    sqlite3* db = nullptr;
    // A missing database is a normal first start, hence the CREATE flag. A failed open can still
    // hand back a handle, so this error also goes through fail(), which closes it.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Common exit for all errors. The message is copied before the close because it belongs to the
    // handle, and rows is emptied so that a caller never sees half a table. sqlite3_close_v2
    // tolerates a statement that is still open, such as sel below, and frees the connection once
    // that statement is finalized.
    auto fail = [&](int code, bool corrupt, std::string why) {
        r.why = why.empty() ? std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)) : std::move(why);
        r.corrupt = corrupt || meansCorrupt(code);
        sqlite3_close_v2(db);
        rows->clear();
        return r;
    };
    if (rc != SQLITE_OK) return fail(rc, false, {});
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Defensive mode stops SQL on this connection from using features that can deliberately
    // corrupt the file, such as direct writes to the schema table.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);

    // The synchronous setting belongs to the connection and must be set at each open. FULL also
    // syncs the write-ahead log at every commit; in WAL mode a lower level could lose the latest
    // commits on power loss, and with them a save() that had answered true.
    for (const char* sql : {"PRAGMA synchronous=FULL",
                            "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                            "value BLOB) WITHOUT ROWID"}) {
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, false, {});
    }
    {
        // The inner scope finalizes the check statement before the table is read.
        Stmt q;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &q.s, nullptr);
        if (rc != SQLITE_OK) return fail(rc, false, {});
        rc = sqlite3_step(q.s);
        if (rc != SQLITE_ROW) return fail(rc, false, {});
        // quick_check returns a single row "ok" for a sound file and otherwise rows describing the
        // damage, so the first row is enough to decide.
        const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
        if (!verdict || std::strcmp(verdict, "ok") != 0)
            return fail(SQLITE_CORRUPT, true, std::string("integrity check failed: ") + (verdict ? verdict : "?"));
    }
    Stmt sel;
    rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &sel.s, nullptr);
    // A prefs table of another shape: not ours, so treat it like a damaged file.
    if (rc != SQLITE_OK) return fail(rc, (rc & 0xff) == SQLITE_ERROR, {});
    while ((rc = sqlite3_step(sel.s)) == SQLITE_ROW) {
        // A new Row for each step, so that no field of the previous row lingers where the current
        // storage class fills nothing.
        Row row;
        if (const unsigned char* k = sqlite3_column_text(sel.s, 0))
            row.key.assign(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(sel.s, 0)));
        row.type = sqlite3_column_int64(sel.s, 1);
        // The storage class has to be asked before the value is fetched, since a converting fetch
        // leaves the reported type undefined.
        row.storage = sqlite3_column_type(sel.s, 2);
        switch (row.storage) {
            case SQLITE_INTEGER: row.i = sqlite3_column_int64(sel.s, 2); break;
            case SQLITE_FLOAT: row.d = sqlite3_column_double(sel.s, 2); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                // Fetch the pointer first and the length second, the order SQLite documents as
                // safe. An empty blob comes back as a null pointer, which leaves bytes empty.
                const void* b = sqlite3_column_blob(sel.s, 2);
                const int n = sqlite3_column_bytes(sel.s, 2);
                if (b && n > 0) row.bytes.assign(static_cast<const char*>(b), static_cast<size_t>(n));
                break;
            }
            default: break;
        }
        rows->push_back(std::move(row));
    }
    // The loop also ends on errors. Anything but SQLITE_DONE means the table was read only in
    // part, and the whole open fails.
    if (rc != SQLITE_DONE) return fail(rc, false, {});
    // The journal mode cannot be changed while a read is still active, so the statement goes
    // first. Clearing the pointer keeps the destructor from finalizing it twice.
    sqlite3_finalize(sel.s);
    sel.s = nullptr;
    // A write-ahead log makes a commit one sync instead of four; switched on only once the file
    // has proved to be ours, so a damaged or foreign file goes aside exactly as it was found.
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, false, {});
    r.db = db;
    return r;
}

// Renames a damaged database (and any journal beside it) to the first free "<path>.corrupt-<n>".
bool moveAside(const std::string& path, std::string* moved, std::string* why) {
    // Takes the first number whose name is unused: if "<path>.corrupt-1" exists, the file becomes
    // "<path>.corrupt-2", and earlier damaged copies are kept.
    for (int n = 1; n < 10000; ++n) {
        const std::string cand = path + ".corrupt-" + std::to_string(n);
        struct stat st;
        // lstat does not follow links, so a dangling symlink counts as taken. Any error but ENOENT
        // also skips the name, as it does not prove the name is free.
        if (::lstat(cand.c_str(), &st) == 0 || errno != ENOENT) continue;
        // Sidecars first: a journal left beside the fresh database would be replayed into it.
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const std::string side = path + suffix;
            // A missing sidecar is normal. Those that exist keep their suffix behind the new name,
            // so SQLite still finds them beside the moved database.
            if (::rename(side.c_str(), (cand + suffix).c_str()) != 0 && errno != ENOENT) {
                *why = "cannot move " + side + ": " + errnoText(errno);
                return false;
            }
        }
        if (::rename(path.c_str(), cand.c_str()) != 0) {
            *why = "cannot move " + path + ": " + errnoText(errno);
            return false;
        }
        fsyncDir(dirOf(path));
        *moved = cand;
        return true;
    }
    *why = "no free name to move " + path + " aside";
    return false;
}

// --- Sealing --------------------------------------------------------------------------------

std::string aadFor(const std::string& name) {
    // sizeof counts the terminating NUL, so the 16 characters of the prefix contribute 17 bytes.
    // For the key "volume" the associated data is 23 bytes long.
    std::string aad(kAadPrefix, sizeof kAadPrefix);  // with its NUL, so no name can extend the prefix
    aad += name;
    return aad;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Builds version (1), nonce (12), ciphertext (as long as plain) and tag (16) in one string. The
// same name must be given to unseal(), because it enters the tag without being stored in the blob.
// Returns nullopt on any failure, and the caller must then write nothing for this key.
std::optional<std::string> seal(const Key& key, const std::string& name, const std::string& plain) {
    // The EVP calls and the SQLite bind take int lengths, so the finished blob has to fit into an
    // int.
    if (plain.size() > static_cast<size_t>(INT_MAX) - kSealOverhead) return std::nullopt;
    std::string out(kSealOverhead + plain.size(), '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    unsigned char* nonce = o + 1;
    unsigned char* ct = nonce + kNonceSize;
    unsigned char* tag = ct + plain.size();
    o[0] = kSealVersion;
    // The nonce must be new for each call: GCM loses both secrecy and authenticity when a nonce
    // repeats under one key.
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    const std::string aad = aadFor(name);
    int len = 0, fin = 0;
    // The order matters: cipher, nonce length, then key and nonce, since the length cannot change
    // once the nonce is in. The update with a null output feeds the associated data and has to
    // precede the plaintext. The tag exists only after the final call, which for GCM adds no
    // bytes, hence fin == 0.
    const bool ok =
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) == 1 &&
        EVP_EncryptUpdate(ctx.get(), ct, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1 &&
        static_cast<size_t>(len) == plain.size() && EVP_EncryptFinal_ex(ctx.get(), ct + len, &fin) == 1 &&
        fin == 0 && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
    if (!ok) return std::nullopt;
    return out;
}

// Reverses seal(). Returns nullopt for a blob that is too short, has another version byte, or
// whose tag does not match the key, the name and the contents.
std::optional<std::string> unseal(const Key& key, const std::string& name, const std::string& blob) {
    if (blob.size() < kSealOverhead || blob.size() > static_cast<size_t>(INT_MAX) ||
        static_cast<unsigned char>(blob[0]) != kSealVersion)
        return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(blob.data());
    const unsigned char* nonce = b + 1;
    const unsigned char* ct = nonce + kNonceSize;
    // Cannot wrap below zero, because the size was checked against the overhead above. A 38-byte
    // blob leaves 9 bytes of ciphertext.
    const size_t ctLen = blob.size() - kSealOverhead;
    unsigned char tag[kTagSize];
    // The control call takes a non-const pointer, so the tag is copied out of the const blob.
    std::memcpy(tag, ct + ctLen, kTagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    std::string plain(ctLen, '\0');
    const std::string aad = aadFor(name);
    unsigned char scratch[16];
    int len = 0;
    // DecryptUpdate already writes plaintext before anything has been verified; only the final
    // call compares the tag. The tag must therefore be set before it, and plain must not be used
    // unless the whole chain succeeds.
    const bool ok =
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, ct,
                          static_cast<int>(ctLen)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), scratch, &len) > 0;
    // Wipes the unverified plaintext instead of leaving it in freed memory.
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

// Sealed payload: one type byte, then 8 little-endian bytes (Int, or the double's bits) or the
// string's bytes.
std::string encodeValue(const PrefValue& v) {
    // The type travels inside the payload, so it is authenticated together with the value and does
    // not show in the type column.
    std::string out(1, static_cast<char>(v.type));
    uint64_t bits = 0;
    switch (v.type) {
        case PrefType::String: out += v.s; return out;
        case PrefType::Int: bits = static_cast<uint64_t>(v.i); break;
        // Float and Double both keep their value in d. Copying the bits preserves NaN and negative
        // zero exactly.
        case PrefType::Float:
        case PrefType::Double: std::memcpy(&bits, &v.d, sizeof bits); break;
    }
    // Writes the lowest byte first whatever the machine's byte order: 258 gives 02 01 and six zero
    // bytes, and -1 gives eight ff bytes.
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<char>((bits >> (8 * k)) & 0xff));
    return out;
}

// Inverse of encodeValue(); an unknown type byte or a wrong length gives nullopt, and the caller
// then treats the row as unreadable.
std::optional<PrefValue> decodeValue(const std::string& p) {
    if (p.empty()) return std::nullopt;
    PrefValue v;
    const int t = static_cast<unsigned char>(p[0]);
    // Strings are handled before the length check because they may have any length; a payload of
    // the type byte alone is the empty string.
    if (t == static_cast<int>(PrefType::String)) {
        v.type = PrefType::String;
        v.s = p.substr(1);
        return v;
    }
    // Numbers are exactly one type byte plus eight value bytes.
    if (p.size() != 9) return std::nullopt;
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= static_cast<uint64_t>(static_cast<unsigned char>(p[1 + k])) << (8 * k);
    if (t == static_cast<int>(PrefType::Int)) {
        v.type = PrefType::Int;
        v.i = static_cast<long long>(bits);
    } else if (t == static_cast<int>(PrefType::Float) || t == static_cast<int>(PrefType::Double)) {
        v.type = static_cast<PrefType>(t);
        std::memcpy(&v.d, &bits, sizeof bits);
    } else {
        return std::nullopt;
    }
    return v;
}

// Accepts a row only if its storage class suits its declared type. The sealed marker 16 falls to
// the default case, so rows of an encrypted store read as absent when opened through open().
std::optional<PrefValue> decodePlainRow(const Row& row) {
    PrefValue v;
    switch (row.type) {
        case static_cast<long long>(PrefType::Int):
            if (row.storage != SQLITE_INTEGER) return std::nullopt;
            v.type = PrefType::Int;
            v.i = row.i;
            return v;
        case static_cast<long long>(PrefType::Float):
        case static_cast<long long>(PrefType::Double):
            v.type = static_cast<PrefType>(row.type);
            if (row.storage == SQLITE_FLOAT)
                v.d = row.d;
            else if (row.storage == SQLITE_NULL)  // SQLite stores a bound NaN as NULL
                v.d = std::numeric_limits<double>::quiet_NaN();
            else if (row.storage == SQLITE_INTEGER)
                v.d = static_cast<double>(row.i);
            else
                return std::nullopt;
            return v;
        case static_cast<long long>(PrefType::String):
            if (row.storage != SQLITE_TEXT && row.storage != SQLITE_BLOB) return std::nullopt;
            v.type = PrefType::String;
            v.s = row.bytes;
            return v;
        default: return std::nullopt;
    }
}

// --- Key file -------------------------------------------------------------------------------

enum class KeyState { Ok, Missing, WrongSize, Unreadable };

// Fills *key completely only when it returns Ok; a short read can leave part of it written, so
// callers must check the state. *why is left alone for Missing, which callers word themselves.
KeyState readKeyFile(const std::string& path, Key* key, std::string* why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return KeyState::Missing;
        *why = errnoText(errno);
        return KeyState::Unreadable;
    }
    struct stat st;
    KeyState state = KeyState::Ok;
    // Type, size and mode are taken from the open descriptor, so they describe the very file that
    // is read below.
    if (::fstat(fd, &st) != 0) {
        *why = errnoText(errno);
        state = KeyState::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        state = KeyState::Unreadable;
    } else if (st.st_size != static_cast<off_t>(kKeySize)) {
        *why = "holds " + std::to_string(st.st_size) + " bytes instead of " + std::to_string(kKeySize);
        state = KeyState::WrongSize;
    } else {
        // The mask picks the group and other bits: 0644 & 077 is 044, so the mode is tightened,
        // while 0600 & 077 is 0.
        if ((st.st_mode & 077) != 0) {
            log::warn("key file " + path + " was open to other users; restricting it to 0600");
            ::fchmod(fd, 0600);
        }
        size_t got = 0;
        while (got < kKeySize) {
            ssize_t n = ::read(fd, key->data() + got, kKeySize - got);
            if (n < 0 && errno == EINTR) continue;
            // Zero means end of file, which can still come early if the file shrank after its size
            // was taken.
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got != kKeySize) {
            *why = "short read";
            state = KeyState::WrongSize;
        }
    }
    ::close(fd);
    return state;
}

// Exists is kept apart from Failed because another process has then supplied a key, which the
// caller should read instead of giving up.
enum class CreateResult { Created, Exists, Failed };

// Writes a fresh key to "<path>.new" and only then links (or, replacing, renames) it into place,
// so the key file is never seen half written, even after a kill mid-way.
CreateResult createKeyFile(const std::string& path, bool replace, Key* key, std::string* why) {
    const std::string tmp = path + ".new";
    ::unlink(tmp.c_str());  // left by an interrupted run
    // O_EXCL makes the call fail if the name exists again after the unlink, so the key goes only
    // into a file created here.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = "cannot create " + tmp + ": " + errnoText(errno);
        return CreateResult::Failed;
    }
    ::fchmod(fd, 0600);  // independent of the umask
    // The caller's key is filled before the file is in place. On Exists or Failed it holds bytes
    // that match no key file and must not be used.
    bool ok = RAND_bytes(key->data(), static_cast<int>(kKeySize)) == 1;
    if (!ok) *why = "no random bytes for a key";
    // The sync comes before the link or rename, so that the final name cannot survive a crash
    // while its contents do not.
    if (ok && !(ok = writeAll(fd, key->data(), kKeySize) && ::fsync(fd) == 0)) *why = "cannot write " + tmp + ": " + errnoText(errno);
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        return CreateResult::Failed;
    }
    if (!replace) {
        // link() refuses an existing target where rename() would overwrite it. That keeps two
        // processes starting together from replacing each other's key.
        if (::link(tmp.c_str(), path.c_str()) == 0) {
            ::unlink(tmp.c_str());
            fsyncDir(dirOf(path));
            return CreateResult::Created;
        }
        if (errno == EEXIST) {
            ::unlink(tmp.c_str());
            return CreateResult::Exists;
        }
        // A filesystem without hard links: fall through to a rename.
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        *why = "cannot move " + tmp + " into place: " + errnoText(errno);
        ::unlink(tmp.c_str());
        return CreateResult::Failed;
    }
    fsyncDir(dirOf(path));
    return CreateResult::Created;
}

// Caps the log text at eight names: ten names give eight quoted ones followed by " and 2 more".
std::string listNames(const std::vector<std::string>& names) {
    std::string out;
    const size_t shown = std::min<size_t>(names.size(), 8);
    for (size_t k = 0; k < shown; ++k) out += (k ? ", '" : "'") + names[k] + "'";
    if (names.size() > shown) out += " and " + std::to_string(names.size() - shown) + " more";
    return out;
}

// Joins messages with "; ", so an empty string keeps meaning that the open had no problems.
void addProblem(std::string* problems, const std::string& text) {
    if (!problems->empty()) *problems += "; ";
    *problems += text;
}

// An existing file of no bytes: SQLite would take it as a new empty database, but the game
// never leaves one behind (its first commit writes the header), so its values were lost.
bool isEmptyFile(const std::string& path) {
    struct stat st;
    // A missing file gives false and goes on to openDb(), which creates it.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// Moves the damaged database aside and opens a fresh one in its place. *fresh tells whether
// the old file was moved.
OpenResult restartAside(const std::string& dbPath, const std::string& damage, std::string* problems,
                        std::vector<Row>* rows, bool* fresh) {
    // If the move fails, no new database is opened, since that would mean working on the damaged
    // file. The result then has a null db and a reason naming both the damage and the failed move.
    std::string moved, why;
    if (!moveAside(dbPath, &moved, &why)) {
        OpenResult r;
        r.why = damage + "; " + why;
        return r;
    }
    const std::string text = "store " + dbPath + " was damaged (" + damage + "); moved it to " + moved + " and started empty";
    log::error(text);
    addProblem(problems, text);
    *fresh = true;
    return openDb(dbPath, rows);
}

// Opens the database, moving a damaged one aside; nullptr when no file can be used.
sqlite3* attach(const std::string& dbPath, std::string* problems, std::vector<Row>* rows, bool* fresh) {
    OpenResult r;
    // Must be tested before openDb(), whose CREATE TABLE would fill the empty file and hide the
    // loss.
    if (isEmptyFile(dbPath)) {
        r = restartAside(dbPath, "the file is empty", problems, rows, fresh);
    } else {
        r = openDb(dbPath, rows);
        // Only damage leads to a restart. A lock, missing permission or full disk leaves the file
        // where it is, and the store runs from memory.
        if (!r.db && r.corrupt) r = restartAside(dbPath, r.why, problems, rows, fresh);
    }
    if (!r.db) {
        const std::string text = "store " + dbPath + " cannot be used (" + r.why + "); keeping values in memory only";
        log::error(text);
        addProblem(problems, text);
        rows->clear();
    }
    return r.db;
}

}  // namespace

// --- Store ----------------------------------------------------------------------------------

SqlitePrefStore::SqlitePrefStore(std::string path, bool encrypted) : path_(std::move(path)), encrypted_(encrypted) {}

// OPENSSL_cleanse is used because a plain memset just before destruction may be optimized away.
SqlitePrefStore::~SqlitePrefStore() {
    closeDb();
    OPENSSL_cleanse(key_.data(), key_.size());
}

// May be called repeatedly. The null pointer left behind is what persistent() and save() test.
void SqlitePrefStore::closeDb() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}


// Even a failed attach() yields a usable store: db_ is then null, rows is empty, and the values
// start out empty.
std::unique_ptr<SqlitePrefStore> SqlitePrefStore::open(const std::string& dbPath, std::string* error) {
    std::unique_ptr<SqlitePrefStore> s(new SqlitePrefStore(dbPath, false));
    std::string problems;
    std::vector<Row> rows;
    s->db_ = attach(dbPath, &problems, &rows, &s->startedFresh_);
    std::vector<std::string> bad;
    for (const Row& row : rows) {
        if (auto v = decodePlainRow(row))
            s->values_[row.key] = std::move(*v);
        else
            bad.push_back(row.key);
    }
    // Unreadable rows are reported but not marked dirty, so they stay in the table until their key
    // is set or deleted, or deleteAll() is saved.
    if (!bad.empty()) {
        const std::string text =
            "store " + dbPath + ": " + std::to_string(bad.size()) + " unreadable entries read as absent: " + listNames(bad);
        log::warn(text);
        addProblem(&problems, text);
    }
    if (error) *error = problems;
    return s;
}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::openEncrypted(const std::string& dbPath, const std::string& keyPath,
                                                                std::string* error) {
    std::unique_ptr<SqlitePrefStore> s(new SqlitePrefStore(dbPath, true));
    std::string problems;
    std::vector<Row> rows;
    s->db_ = attach(dbPath, &problems, &rows, &s->startedFresh_);
    if (s->db_) {
        std::string why;
        // The key is read only once a database is attached, since whether a bad key file may be
        // replaced depends on the table being empty.
        KeyState state = readKeyFile(keyPath, &s->key_, &why);
        bool haveKey = state == KeyState::Ok;
        if (!haveKey && rows.empty()) {
            // Nothing was ever sealed under the old key (if any), so a new one loses nothing.
            for (int attempt = 0; attempt < 2 && !haveKey; ++attempt) {
                // Two rounds cover a race: the first finds no key file, another process creates
                // one meanwhile, and if that one is unusable the second round replaces it. A
                // missing file is the normal first run and is not reported as a problem.
                if (state != KeyState::Missing) {
                    const std::string text = "key file " + keyPath + " " + why + "; the store is empty, so it is replaced";
                    log::warn(text);
                    addProblem(&problems, text);
                }
                std::string cwhy;
                // Replacing is allowed only when an unusable key file was seen; for a missing one,
                // createKeyFile() must not overwrite a key that has appeared since.
                const CreateResult c = createKeyFile(keyPath, state != KeyState::Missing, &s->key_, &cwhy);
                if (c == CreateResult::Created) {
                    haveKey = true;
                } else if (c == CreateResult::Exists) {
                    state = readKeyFile(keyPath, &s->key_, &why);  // another process was first
                    haveKey = state == KeyState::Ok;
                } else {
                    why = cwhy;
                    break;
                }
            }
        }
        if (!haveKey) {
            const std::string text =
                rows.empty() ? "no key file " + keyPath + " (" + why + "); keeping values in memory only"
                             : "key file " + keyPath + " " + (state == KeyState::Missing ? "is missing" : why) +
                                   "; the " + std::to_string(rows.size()) + " values in " + dbPath +
                                   " cannot be read and are left untouched; keeping values in memory only";
            log::error(text);
            addProblem(&problems, text);
            // With db_ null, save() answers false from here on, so the existing rows are not
            // overwritten under some other key.
            s->closeDb();
            s->startedFresh_ = !rows.empty();
            rows.clear();
        }
    }
    std::vector<std::string> bad;
    for (const Row& row : rows) {
        std::optional<PrefValue> v;
        // A row without the sealed marker counts as bad in an encrypted store, so an unsealed
        // value put into the table is not accepted.
        if (row.type == kSealedType && row.storage == SQLITE_BLOB) {
            if (auto plain = unseal(s->key_, row.key, row.bytes)) {
                v = decodeValue(*plain);
                // The decoded copy lives on in values_; the intermediate payload is wiped before
                // its memory is released.
                OPENSSL_cleanse(plain->data(), plain->size());
            }
        }
        if (v)
            s->values_[row.key] = std::move(*v);
        else
            bad.push_back(row.key);
    }
    // One good row is enough to keep the file: with 3 rows and 2 bad ones the store goes on, with
    // 3 of 3 it is moved aside. A store holding a single row is moved when that row fails.
    // Unsealed rows count as failures too, so a plain database opened here also goes aside.
    if (!rows.empty() && bad.size() == rows.size()) {
        // Not one value opens: the key file is not this store's key. Writing on under it would
        // mix two keys in one file, and the values sealed under the right one would be lost
        // with the first save; so the whole file goes aside, for the right key to open later.
        const std::string damage = "none of its " + std::to_string(rows.size()) + " values opens with the key in " + keyPath;
        // Closed before the rename, so that no connection still refers to the file under its old
        // name. The bad list is dropped because the message about the move already covers these
        // rows.
        s->closeDb();
        bad.clear();
        rows.clear();
        OpenResult r = restartAside(dbPath, damage, &problems, &rows, &s->startedFresh_);
        s->db_ = r.db;
        if (!r.db) {
            const std::string text = "store " + dbPath + " cannot be used (" + r.why + "); keeping values in memory only";
            log::error(text);
            addProblem(&problems, text);
            // restartAside() sets the flag only after a successful move, but the saved values are
            // unavailable in this run either way.
            s->startedFresh_ = true;
        }
        rows.clear();
    }
    if (!bad.empty()) {
        const std::string text = "encrypted store " + dbPath + ": " + std::to_string(bad.size()) +
                                 " values failed authentication and read as absent: " + listNames(bad);
        log::error(text);
        addProblem(&problems, text);
    }
    if (error) *error = problems;
    return s;
}

// The pointer refers into values_ and holds until that key is deleted or the map is cleared; a
// later put() on the key changes the value behind it.
const PrefValue* SqlitePrefStore::find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// Marks the key even when the value is unchanged, so the next save() writes it again.
void SqlitePrefStore::put(const std::string& key, PrefValue v) {
    values_[key] = std::move(v);
    dirty_.insert(key);
}

// The getters share find() and leave defaults and type conversion to prefread; an absent key
// reaches it as a null pointer.
int SqlitePrefStore::getInt(const std::string& key, int def) const { return prefread::asInt(find(key), def); }
long long SqlitePrefStore::getLong(const std::string& key, long long def) const { return prefread::asLong(find(key), def); }
float SqlitePrefStore::getFloat(const std::string& key, float def) const { return prefread::asFloat(find(key), def); }
double SqlitePrefStore::getDouble(const std::string& key, double def) const { return prefread::asDouble(find(key), def); }
std::string SqlitePrefStore::getString(const std::string& key, const std::string& def) const {
    return prefread::asString(find(key), def);
}

// Both integer setters use makeInt(), so int and long long values end up in the same form.
void SqlitePrefStore::setInt(const std::string& key, int v) { put(key, prefread::makeInt(v)); }
void SqlitePrefStore::setLong(const std::string& key, long long v) { put(key, prefread::makeInt(v)); }
void SqlitePrefStore::setFloat(const std::string& key, float v) { put(key, prefread::makeFloat(v)); }
void SqlitePrefStore::setDouble(const std::string& key, double v) { put(key, prefread::makeDouble(v)); }
void SqlitePrefStore::setString(const std::string& key, const std::string& v) { put(key, prefread::makeString(v)); }

bool SqlitePrefStore::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void SqlitePrefStore::deleteKey(const std::string& key) {
    // Marked even when absent in memory: the row may hold a value that failed authentication.
    values_.erase(key);
    dirty_.insert(key);
}

// Pending changes can be dropped because wiping the table covers them. Keys set afterwards become
// dirty again: set a, deleteAll, set b makes the next save empty the table and insert only b.
void SqlitePrefStore::deleteAll() {
    values_.clear();
    dirty_.clear();
    cleared_ = true;
}

// Returns a copy, so unlike the pointer from find() it stays valid after later changes.
std::optional<PrefValue> SqlitePrefStore::get(const std::string& key) const {
    const PrefValue* v = find(key);
    if (!v) return std::nullopt;
    return *v;
}

// Names come out in the map's sorted order and include changes not yet saved.
std::vector<std::string> SqlitePrefStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& e : values_) out.push_back(e.first);
    return out;
}

bool SqlitePrefStore::save() {
    if (!db_) return false;  // memory only; said so when opening
    if (!dirty()) return true;
    if (!writeDirty()) return false;
    // The marks are cleared only after the commit. A failed save keeps them all, including
    // cleared_, so the next call retries the complete set of changes.
    dirty_.clear();
    cleared_ = false;
    if (saveFailing_) {
        log::info("store " + path_ + ": saving works again");
        saveFailing_ = false;
    }
    return true;
}

// Writes all pending changes in one transaction and leaves dirty_ and cleared_ to save(). On a
// false return the transaction has been given up and the changes are still pending.
bool SqlitePrefStore::writeDirty() {
    std::string why;
    // Every error leaves through here. The message is taken before the rollback, which would
    // replace it. SQLITE_OK as the argument stands for a failed seal(), where SQLite has no error
    // to report. The autocommit test skips the rollback when BEGIN failed or SQLite has already
    // rolled back by itself.
    auto failed = [&](int rc) {
        if (why.empty()) why = rc == SQLITE_OK ? "sealing failed" : sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!saveFailing_) log::error("store " + path_ + ": save failed (" + why + "); the changes stay in memory");
        saveFailing_ = true;
        return false;
    };
    // IMMEDIATE takes the write lock now, so a competing writer shows up here, after the busy
    // timeout, and not halfway through the changes.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    // The wipe must precede the upserts, or it would remove the values set since deleteAll().
    // Being in the same transaction, it is undone if a later step fails.
    if (cleared_ && (rc = sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return failed(rc);
    Stmt up, del;
    if ((rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", -1, &up.s,
                                 nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &del.s, nullptr)) != SQLITE_OK)
        return failed(rc);
    for (const std::string& key : dirty_) {
        auto it = values_.find(key);
        // The map decides what a dirty key means: present is an upsert, absent a delete. Deleting
        // a row that does not exist still ends in SQLITE_DONE.
        sqlite3_stmt* st = it == values_.end() ? del.s : up.s;
        // A statement that has been stepped must be reset before it accepts new bindings.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (it != values_.end()) {
            const PrefValue& v = it->second;
            if (encrypted_) {
                std::string plain = encodeValue(v);
                std::optional<std::string> sealed = seal(key_, key, plain);
                OPENSSL_cleanse(plain.data(), plain.size());
                if (!sealed) return failed(SQLITE_OK);
                sqlite3_bind_int64(st, 2, kSealedType);
                // SQLITE_TRANSIENT makes SQLite take its own copy, needed because sealed is
                // destroyed at the end of this block, before the step below.
                sqlite3_bind_blob(st, 3, sealed->data(), static_cast<int>(sealed->size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(st, 2, static_cast<long long>(v.type));
                switch (v.type) {
                    case PrefType::Int: sqlite3_bind_int64(st, 3, v.i); break;
                    case PrefType::Float:
                    case PrefType::Double: sqlite3_bind_double(st, 3, v.d); break;
                    case PrefType::String:
                        sqlite3_bind_text(st, 3, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
                        break;
                }
            }
        }
        if ((rc = sqlite3_step(st)) != SQLITE_DONE) return failed(rc);
    }
    // Neither statement may still be active at COMMIT, which SQLite refuses while a write is
    // pending.
    sqlite3_reset(up.s);
    sqlite3_reset(del.s);
    // A commit can fail too, for instance on a full disk; failed() then rolls back if the
    // transaction is still open, so the next save can begin a new one.
    if ((rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc);
    return true;
}

}  // namespace platform
