/*
 * Keeps preferences in a vector ordered by key, so lookups, writes and deletes share one kind of
 * binary search. The typed getters pass what find() returns, null included, to prefread together
 * with the caller's default, and the typed setters wrap their value there before put() stores it.
 * Nothing here reaches a disk.
 */
#include "platform/PrefStore.h"

#include <algorithm>

#include "platform/store/PrefRead.h"

namespace platform {

namespace {
// Compares an entry with a bare key, so the search needs no dummy entry.
bool keyLess(const std::pair<std::string, PrefValue>& e, const std::string& k) { return e.first < k; }
}  // namespace

// The pointer leads into the vector, so a later insert or erase can leave it dangling; use it at
// once.
const PrefValue* MemoryPrefStore::find(const std::string& key) const {
    auto it = std::lower_bound(values_.begin(), values_.end(), key, keyLess);
    return it != values_.end() && it->first == key ? &it->second : nullptr;
}

void MemoryPrefStore::put(const std::string& key, PrefValue v) {
    // The search gives the match or the place where the key belongs, so inserting there keeps the
    // order: with a and c stored, b goes in before c. A match is replaced whole, type included.
    auto it = std::lower_bound(values_.begin(), values_.end(), key, keyLess);
    if (it != values_.end() && it->first == key)
        it->second = std::move(v);
    else
        values_.insert(it, {key, std::move(v)});
}

int MemoryPrefStore::getInt(const std::string& key, int def) const { return prefread::asInt(find(key), def); }
long long MemoryPrefStore::getLong(const std::string& key, long long def) const { return prefread::asLong(find(key), def); }
float MemoryPrefStore::getFloat(const std::string& key, float def) const { return prefread::asFloat(find(key), def); }
double MemoryPrefStore::getDouble(const std::string& key, double def) const { return prefread::asDouble(find(key), def); }
std::string MemoryPrefStore::getString(const std::string& key, const std::string& def) const {
    return prefread::asString(find(key), def);
}

void MemoryPrefStore::setInt(const std::string& key, int v) { put(key, prefread::makeInt(v)); }
// Makes the same entry type as setInt, so getInt and getLong both read it.
void MemoryPrefStore::setLong(const std::string& key, long long v) { put(key, prefread::makeInt(v)); }
void MemoryPrefStore::setFloat(const std::string& key, float v) { put(key, prefread::makeFloat(v)); }
void MemoryPrefStore::setDouble(const std::string& key, double v) { put(key, prefread::makeDouble(v)); }
void MemoryPrefStore::setString(const std::string& key, const std::string& v) { put(key, prefread::makeString(v)); }

bool MemoryPrefStore::hasKey(const std::string& key) const { return find(key) != nullptr; }

void MemoryPrefStore::deleteKey(const std::string& key) {
    auto it = std::lower_bound(values_.begin(), values_.end(), key, keyLess);
    if (it != values_.end() && it->first == key) values_.erase(it);
}

void MemoryPrefStore::deleteAll() { values_.clear(); }

// Returns a copy, which stays valid after later writes.
std::optional<PrefValue> MemoryPrefStore::get(const std::string& key) const {
    const PrefValue* v = find(key);
    if (!v) return std::nullopt;
    return *v;
}

std::vector<std::string> MemoryPrefStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& e : values_) out.push_back(e.first);
    return out;
}

}  // namespace platform
