#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace rewardserver {

// One redeem request as received, with the server's answer.
struct RedeemRecord {
    int64_t id = 0;
    std::string requestId;   // the client's Idempotency-Key: one row per id
    int64_t receivedAt = 0;  // server clock, seconds
    std::string itemCurrency, itemName, account, email;
    double itemValue = 0, amount = 0;
    std::string body;         // the decrypted request document
    bool accepted = false;
    std::string reviewId;     // set when accepted
    std::string message;      // the refusal text when refused
    std::string answerFault;  // fault injected into the answer ("" for none)
};

// Redeem requests in SQLite, one row per request id (a unique column). Statements are
// prepared with bound parameters only. Safe to call from several server threads.
class RedeemStore {
public:
    static std::unique_ptr<RedeemStore> open(const std::string& path, std::string* error);
    ~RedeemStore();
    RedeemStore(const RedeemStore&) = delete;
    RedeemStore& operator=(const RedeemStore&) = delete;

    // Stores the request and answers its row. An accepted request gets the review id "rv" +
    // row id, written in the same transaction. When a row with the same request id exists,
    // nothing is written and that first row is answered, with *replayed set.
    std::optional<RedeemRecord> add(RedeemRecord record, bool* replayed = nullptr);
    std::vector<RedeemRecord> all() const;

private:
    explicit RedeemStore(sqlite3* db) : db_(db) {}
    bool exec(const char* sql) const;
    bool migrate();
    std::optional<RedeemRecord> findByRequestId(const std::string& requestId) const;

    sqlite3* db_;
    mutable std::mutex mutex_;
};

}  // namespace rewardserver
