#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class PrefType { Int, Float, Double, String };

struct PrefValue {
    PrefType type = PrefType::Int;
    long long i = 0;
    double d = 0;  // Float and Double
    std::string s;
};

// A typed key-value preference store. Writes change memory; save() commits them all at once,
// so a crash loses at most the writes since the last save. Reading a key stored under another
// type answers the caller's default.
// Int and String are distinct from everything; Float and Double share one numeric field, so a
// Float key read with getDouble widens exactly and a Double key read with getFloat rounds
// (overflowing to infinity).
class PrefStore {
public:
    virtual ~PrefStore() = default;
    virtual int getInt(const std::string& key, int def = 0) const = 0;
    // The same Int entries in 64 bits (getInt clamps what does not fit an int).
    virtual long long getLong(const std::string& key, long long def = 0) const = 0;
    virtual float getFloat(const std::string& key, float def = 0) const = 0;
    virtual double getDouble(const std::string& key, double def = 0) const = 0;
    virtual std::string getString(const std::string& key, const std::string& def = {}) const = 0;
    virtual void setInt(const std::string& key, int v) = 0;
    virtual void setLong(const std::string& key, long long v) = 0;
    virtual void setFloat(const std::string& key, float v) = 0;
    virtual void setDouble(const std::string& key, double v) = 0;
    virtual void setString(const std::string& key, const std::string& v) = 0;
    virtual bool hasKey(const std::string& key) const = 0;
    virtual void deleteKey(const std::string& key) = 0;
    virtual void deleteAll() = 0;
    virtual bool save() = 0;  // false when the commit failed (logged); memory keeps the values
    virtual std::optional<PrefValue> get(const std::string& key) const = 0;
    virtual std::vector<std::string> keys() const = 0;  // sorted
};

// In-memory store for tests and tools.
class MemoryPrefStore : public PrefStore {
public:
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
    bool save() override { ++saves; return true; }
    std::optional<PrefValue> get(const std::string& key) const override;
    std::vector<std::string> keys() const override;
    int saves = 0;

private:
    std::vector<std::pair<std::string, PrefValue>> values_;  // sorted by key
    const PrefValue* find(const std::string& key) const;
    void put(const std::string& key, PrefValue v);
};

}  // namespace platform
