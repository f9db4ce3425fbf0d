/*
 * Reads and writes named values in the plain preference store and keeps an index of the keys
 * written. A setter stores the value under StoredKey(name) and then records key and kind through
 * RecordKey; GetAll walks that index to list the values. The setters do not call Save, so the
 * caller does it after its changes. With no store, getters return the default and writes do
 * nothing.
 */
#include "reward_engine/RdmStore.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "platform/Services.h"
#include "reward_engine/RdmBase.h"

namespace {

platform::PrefStore* store() { return platform::services().plain; }

// Calls f(piece) for each ","-separated piece of the index, empty ones included.
template <class F>
void forEachEntry(std::string_view index, F&& f) {
    size_t start = 0;
    while (start <= index.size()) {
        size_t comma = index.find(',', start);
        if (comma == std::string_view::npos) comma = index.size();
        // True from f ends the walk. For "a#1,b#2," the pieces are "a#1", "b#2" and a last empty
        // one.
        if (f(index.substr(start, comma - start))) return;
        start = comma + 1;
    }
}

}  // namespace

std::string RdmStore::GetString(const std::string& name, const std::string& defaultValue) {
    auto* s = store();
    return s ? s->getString(StoredKey(name), defaultValue) : defaultValue;
}

int RdmStore::GetInt(const std::string& name, int defaultValue) {
    auto* s = store();
    return s ? s->getInt(StoredKey(name), defaultValue) : defaultValue;
}

double RdmStore::GetDouble(const std::string& name, double defaultValue) {
    auto* s = store();
    if (!s) return defaultValue;
    // Doubles are stored as text. An absent value and an empty text both give the default;
    // unreadable text gives it too, with a log line.
    std::string text = s->getString(StoredKey(name), "");
    if (text.empty()) return defaultValue;
    auto v = RdmBase::ParseDouble(text);
    if (!v) {
        RdmBase::LogAlways("stored value of " + name + " is not a number");
        return defaultValue;
    }
    return *v;
}

void RdmStore::SetString(const std::string& name, const std::string& value) {
    auto* s = store();
    if (!s) return;
    std::string key = StoredKey(name);
    s->setString(key, value);
    RecordKey(key, KIND_STRING);
}

void RdmStore::SetInt(const std::string& name, int value) {
    auto* s = store();
    if (!s) return;
    std::string key = StoredKey(name);
    s->setInt(key, value);
    RecordKey(key, KIND_INT);
}

void RdmStore::AddInt(const std::string& name, int value) {
    // The sum is made in 64 bits and clamped: 2147483647 plus 1 stays 2147483647, where an int
    // addition would overflow.
    const long long sum = static_cast<long long>(GetInt(name, 0)) + value;
    SetInt(name, static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

void RdmStore::SetDouble(const std::string& name, double value) {
    auto* s = store();
    if (!s) return;
    std::string key = StoredKey(name);
    s->setString(key, RdmBase::DoubleToString(value));
    RecordKey(key, KIND_DOUBLE);
}

void RdmStore::RecordKey(const std::string& key, int type) {
    auto* s = store();
    if (!s) return;
    RdmBase::Log("add key " + key);
    // The kind is part of the entry, so a key written under two kinds gets two entries, while
    // writing it again under the same kind adds none.
    std::string entry = key + "#" + std::to_string(type);
    std::string index = s->getString(ALL_KEYS, "");
    bool found = false;
    forEachEntry(index, [&](std::string_view piece) { return found = piece == entry; });
    if (found) return;
    index += entry;
    index += ',';
    RdmBase::Log(std::string("save ") + ALL_KEYS + " " + index);
    s->setString(ALL_KEYS, index);
}

void RdmStore::Save() {
    if (auto* s = store()) s->save();
}

std::vector<std::pair<std::string, std::string>> RdmStore::GetAll() {
    std::vector<std::pair<std::string, std::string>> all;
    auto* s = store();
    if (!s) return all;
    std::string index = s->getString(ALL_KEYS, "");
    // False from this function means go on with the next piece. Pieces that are empty, lack a # or
    // have an unreadable or unknown kind are left out.
    forEachEntry(index, [&](std::string_view piece) {
        if (piece.empty()) return false;
        size_t hash = piece.find('#');
        if (hash == std::string_view::npos) return false;
        std::string key(piece.substr(0, hash));
        auto kind = RdmBase::ParseInt32(piece.substr(hash + 1));
        if (!kind) return false;
        std::string value;
        switch (*kind) {
            case KIND_INT: value = std::to_string(s->getInt(key, 0)); break;
            case KIND_STRING: value = s->getString(key, ""); break;
            case KIND_FLOAT: value = RdmBase::FloatToString(s->getFloat(key, 0)); break;
            // Read as text, the way SetDouble wrote it.
            case KIND_DOUBLE: value = s->getString(key, "0"); break;
            default: return false;
        }
        // The value is replaced in place, so a key keeps the position of its first entry.
        for (auto& [k, v] : all)
            if (k == key) {  // one key listed under two kinds: the later entry wins
                v = std::move(value);
                return false;
            }
        all.emplace_back(std::move(key), std::move(value));
        return false;
    });
    return all;
}
