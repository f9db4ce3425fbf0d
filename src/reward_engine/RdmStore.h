#pragma once
#include <string>
#include <utility>
#include <vector>

// The reward engine's key-value store over the platform's plain preference store: every key
// gets the prefix "RDM_", and the index "RDM_all_keys" lists each key written, as
// "key#kind," in order of first write (kinds: 1 int, 2 text, 3 float, 4 double), so the whole
// set reads back as one snapshot. Doubles are stored as general-format text (15 digits).
class RdmStore {
public:
    static constexpr const char* keyPrefix = "RDM_";
    static constexpr const char* ALL_KEYS = "RDM_all_keys";
    enum Kind { KIND_INT = 1, KIND_STRING = 2, KIND_FLOAT = 3, KIND_DOUBLE = 4 };

    static std::string StoredKey(const std::string& name) { return keyPrefix + name; }

    static std::string GetString(const std::string& name, const std::string& defaultValue = "");
    static int GetInt(const std::string& name, int defaultValue = 0);
    static double GetDouble(const std::string& name, double defaultValue = 0);
    static void SetString(const std::string& name, const std::string& value);
    static void SetInt(const std::string& name, int value);
    static void SetDouble(const std::string& name, double value);
    // Counters stop at the ends of int instead of wrapping.
    static void AddInt(const std::string& name, int value);
    static void AddDouble(const std::string& name, double value) { SetDouble(name, GetDouble(name, 0) + value); }
    // Adds "key#kind," to the index unless that exact entry is already there.
    static void RecordKey(const std::string& key, int type);
    static void Save();
    // Stored key -> value text, in index order.
    static std::vector<std::pair<std::string, std::string>> GetAll();
};
