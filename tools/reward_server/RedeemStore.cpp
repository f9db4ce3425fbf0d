/*
 * Keeps redeem requests in one SQLite table and makes adding one idempotent by request id. open()
 * sets up the connection, the table and the unique index before it hands out a store, so add() and
 * all() can rely on the schema. add() does its lookup, insert and review id update in one
 * transaction under the store's mutex, and all() takes the same mutex, so the two never interleave
 * on the shared connection. Rows are read through one column list and one mapping function, whose
 * orders must agree.
 */
#include "RedeemStore.h"

#include <sqlite3.h>

namespace rewardserver {
namespace {

// Owns one prepared statement and finalizes it at the end of its scope. When the SQL does not
// compile, s stays null and the bool conversion is false, so callers test it before they bind or
// step.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so v may change or go away
    // before the step. Parameters count from 1, the columns of columnText() from 0.
    void text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    std::string columnText(int i) const {
        const auto* p = sqlite3_column_text(s, i);
        // A NULL column, such as the review id of a refused row, reads as an empty string. The
        // explicit length keeps zero bytes inside a text.
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s, i))) : std::string();
    }
};

// review_id may be NULL because it is derived from the row id, which exists only after the insert.
// request_id gets its unique index in migrate(), so new and old tables end up alike.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS redeem_requests ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " received_at INTEGER NOT NULL,"
    " item_currency TEXT NOT NULL,"
    " item_name TEXT NOT NULL,"
    " item_value REAL NOT NULL,"
    " amount REAL NOT NULL,"
    " account TEXT NOT NULL,"
    " email TEXT NOT NULL,"
    " body TEXT NOT NULL,"
    " accepted INTEGER NOT NULL,"
    " review_id TEXT UNIQUE,"
    " message TEXT NOT NULL,"
    " answer_fault TEXT NOT NULL,"
    " request_id TEXT)";

// rowOf() reads these by position: a column added or moved here must be added or moved there too.
constexpr const char* kColumns =
    "id, received_at, item_currency, item_name, item_value, amount, account, email, body, accepted, review_id, message,"
    " answer_fault, request_id";

RedeemRecord rowOf(const Statement& q) {
    RedeemRecord r;
    r.id = sqlite3_column_int64(q.s, 0);
    r.receivedAt = sqlite3_column_int64(q.s, 1);
    r.itemCurrency = q.columnText(2);
    r.itemName = q.columnText(3);
    r.itemValue = sqlite3_column_double(q.s, 4);
    r.amount = sqlite3_column_double(q.s, 5);
    r.account = q.columnText(6);
    r.email = q.columnText(7);
    r.body = q.columnText(8);
    r.accepted = sqlite3_column_int(q.s, 9) != 0;
    r.reviewId = q.columnText(10);
    r.message = q.columnText(11);
    r.answerFault = q.columnText(12);
    r.requestId = q.columnText(13);
    return r;
}

}  // namespace

std::unique_ptr<RedeemStore> RedeemStore::open(const std::string& path, std::string* error) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The message lives in the handle, so it is copied before the close. A failed open usually
        // still yields a handle that must be closed; closing a null one does nothing.
        if (error) *error = std::string("cannot open the database: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    // From here the store owns db, and its destructor closes it on the failure path below.
    std::unique_ptr<RedeemStore> store(new RedeemStore(db));
    if (!store->exec(kSchema) || !store->migrate()) {
        if (error) *error = std::string("cannot create the table: ") + sqlite3_errmsg(db);
        return nullptr;
    }
    return store;
}

// Tables made before request ids existed get the column; their rows keep no id (NULLs do not
// collide in a unique index).
bool RedeemStore::migrate() {
    bool hasColumn = false;
    {
        // The inner scope finalizes this query before the table is altered. Column 1 of table_info
        // is the column's name.
        Statement q(db_, "PRAGMA table_info(redeem_requests)");
        if (!q) return false;
        while (sqlite3_step(q.s) == SQLITE_ROW)
            if (q.columnText(1) == "request_id") hasColumn = true;
    }
    if (!hasColumn && !exec("ALTER TABLE redeem_requests ADD COLUMN request_id TEXT")) return false;
    return exec("CREATE UNIQUE INDEX IF NOT EXISTS redeem_requests_request_id ON redeem_requests (request_id)");
}

// Takes no lock: add() calls it with mutex_ held and its transaction open.
std::optional<RedeemRecord> RedeemStore::findByRequestId(const std::string& requestId) const {
    Statement q(db_, (std::string("SELECT ") + kColumns + " FROM redeem_requests WHERE request_id = ?1").c_str());
    if (!q) return std::nullopt;
    q.text(1, requestId);
    if (sqlite3_step(q.s) != SQLITE_ROW) return std::nullopt;
    return rowOf(q);
}

RedeemStore::~RedeemStore() { sqlite3_close(db_); }

bool RedeemStore::exec(const char* sql) const { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::optional<RedeemRecord> RedeemStore::add(RedeemRecord r, bool* replayed) {
    std::lock_guard lock(mutex_);
    if (replayed) *replayed = false;
    // IMMEDIATE takes the write lock before the lookup, so another connection cannot insert the
    // same id between the lookup and the insert.
    if (!exec("BEGIN IMMEDIATE")) return std::nullopt;
    // The lookup and the insert are one transaction: two copies of a request never make two rows.
    if (auto first = findByRequestId(r.requestId)) {
        exec("COMMIT");
        if (replayed) *replayed = true;
        return first;
    }
    bool ok = false;
    {
        Statement insert(db_,
                         "INSERT INTO redeem_requests (received_at, item_currency, item_name, item_value, amount, account,"
                         " email, body, accepted, review_id, message, answer_fault, request_id)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, NULL, ?10, ?11, ?12)");
        if (insert) {
            sqlite3_bind_int64(insert.s, 1, r.receivedAt);
            insert.text(2, r.itemCurrency);
            insert.text(3, r.itemName);
            sqlite3_bind_double(insert.s, 4, r.itemValue);
            sqlite3_bind_double(insert.s, 5, r.amount);
            insert.text(6, r.account);
            insert.text(7, r.email);
            insert.text(8, r.body);
            sqlite3_bind_int(insert.s, 9, r.accepted ? 1 : 0);
            insert.text(10, r.message);
            insert.text(11, r.answerFault);
            insert.text(12, r.requestId);
            ok = sqlite3_step(insert.s) == SQLITE_DONE;
        }
    }
    if (ok) {
        // The review id needs the row id, hence the second statement: accepted row 7 gets "rv7".
        r.id = sqlite3_last_insert_rowid(db_);
        if (r.accepted) {
            r.reviewId = "rv" + std::to_string(r.id);
            Statement update(db_, "UPDATE redeem_requests SET review_id = ?1 WHERE id = ?2");
            ok = static_cast<bool>(update);
            if (ok) {
                update.text(1, r.reviewId);
                sqlite3_bind_int64(update.s, 2, r.id);
                ok = sqlite3_step(update.s) == SQLITE_DONE;
            }
        }
    }
    if (!ok) {
        exec("ROLLBACK");
        return std::nullopt;
    }
    if (!exec("COMMIT")) {
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
        exec("ROLLBACK");
        return std::nullopt;
    }
    return r;
}

std::vector<RedeemRecord> RedeemStore::all() const {
    std::lock_guard lock(mutex_);
    std::vector<RedeemRecord> out;
    Statement q(db_, (std::string("SELECT ") + kColumns + " FROM redeem_requests ORDER BY id").c_str());
    if (!q) return out;
    while (sqlite3_step(q.s) == SQLITE_ROW) out.push_back(rowOf(q));
    return out;
}

}  // namespace rewardserver
