/*
 * Turns integer arrays into tagged Base64 text and back, and keeps that text in the encrypted
 * store. SetIntArray only hands the text to the store; Save is a separate call, so several writes
 * can share one. A failed decode is logged and reaches the caller of GetIntArray as an empty
 * array, the same result as for a missing key.
 */
#include "app/PlayerPrefsX.h"

#include <cstdint>

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/store/Base64.h"

namespace Vantor {

std::string PlayerPrefsX::encodeIntArray(const std::vector<int>& values) {
    std::vector<uint8_t> bytes;
    bytes.reserve(1 + 4 * values.size());
    bytes.push_back(static_cast<uint8_t>(ArrayType::Int32));
    for (int v : values) {
        // Shifting the unsigned form gives the same bytes on any host and keeps negative values
        // intact: 258 is stored as 02 01 00 00 and -2 as FE FF FF FF.
        const auto u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>((u >> (8 * k)) & 0xFF));
    }
    return platform::base64Encode(bytes);
}

std::optional<std::vector<int>> PlayerPrefsX::decodeIntArray(std::string_view text, std::string_view key) {
    const auto bytes = platform::base64Decode(text);
    // An empty text decodes to no bytes at all: not even the tag, so it is as corrupt as bad Base64.
    if (!bytes || bytes->empty() || (bytes->size() - 1) % 4 != 0) {
        platform::log::error(std::string("Corrupt preference file for ").append(key));
        return std::nullopt;
    }
    if ((*bytes)[0] != static_cast<uint8_t>(ArrayType::Int32)) {
        platform::log::error(std::string(key).append(" is not a Int32 array"));
        return std::nullopt;
    }
    std::vector<int> out;
    out.reserve((bytes->size() - 1) / 4);
    for (size_t i = 1; i + 4 <= bytes->size(); i += 4) {
        uint32_t u = 0;
        // Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or
        // more would be shifted into the sign bit.
        for (int k = 0; k < 4; ++k) u |= uint32_t{(*bytes)[i + k]} << (8 * k);
        out.push_back(static_cast<int>(u));
    }
    return out;
}

bool PlayerPrefsX::SetIntArray(const std::string& key, const std::vector<int>& values) {
    auto* store = platform::services().encrypted;
    if (!store) {
        platform::log::error("PlayerPrefsX: no encrypted store for " + key);
        return false;
    }
    store->setString(key, encodeIntArray(values));
    return true;
}

std::vector<int> PlayerPrefsX::GetIntArray(const std::string& key) {
    auto* store = platform::services().encrypted;
    if (!store || !store->hasKey(key)) return {};
    auto values = decodeIntArray(store->getString(key), key);
    return values ? std::move(*values) : std::vector<int>{};
}

std::vector<int> PlayerPrefsX::GetIntArray(const std::string& key, int defaultValue, int defaultSize) {
    auto* store = platform::services().encrypted;
    // The defaults stand in for a missing key only; an existing value that fails to decode still
    // gives an empty array.
    if (store && store->hasKey(key)) return GetIntArray(key);
    return std::vector<int>(defaultSize > 0 ? static_cast<size_t>(defaultSize) : 0, defaultValue);
}

void PlayerPrefsX::Save() {
    if (auto* store = platform::services().encrypted) store->save();
}

}  // namespace Vantor
