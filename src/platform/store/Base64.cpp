/*
 * Converts between bytes and Base64 text. Encoding packs three bytes into a 24-bit word and cuts
 * it into four 6-bit digits; decoding reverses this with a lookup table. Both public decoders
 * share one template, differing only in the container filled, so they accept exactly the same
 * texts.
 */
#include "platform/store/Base64.h"

#include <array>

namespace platform {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Evaluated at compile time. Characters outside the alphabet, '=' included, keep -1, while 'A'
// maps to 0 and '/' to 63.
constexpr std::array<int8_t, 256> makeReverse() {
    std::array<int8_t, 256> r{};
    for (auto& v : r) v = -1;
    for (int i = 0; i < 64; ++i) r[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return r;
}
constexpr std::array<int8_t, 256> kReverse = makeReverse();

template <class Out>
bool decodeInto(std::string_view text, Out& out) {
    if (text.size() % 4 != 0) return false;
    size_t pad = 0;
    if (!text.empty() && text.back() == '=') {
        pad = 1;
        // A non-empty text has at least four characters by now, so this index is in range.
        if (text[text.size() - 2] == '=') pad = 2;
    }
    // The exact decoded size: 8 characters with one '=' give 8 / 4 * 3 - 1 = 5 bytes.
    out.reserve(text.size() / 4 * 3 - pad);
    const size_t n = text.size();
    for (size_t i = 0; i < n; i += 4) {
        const bool last = i + 4 == n;
        const size_t valid = last ? 4 - pad : 4;
        uint32_t acc = 0;
        for (size_t k = 0; k < 4; ++k) {
            uint32_t v = 0;
            // Padding positions shift in zeros, so the word is always 24 bits wide and the byte
            // positions below hold.
            if (k < valid) {
                const int8_t d = kReverse[static_cast<unsigned char>(text[i + k])];
                if (d < 0) return false;  // includes a stray '=' before the final padding
                v = static_cast<uint32_t>(d);
            }
            acc = (acc << 6) | v;
        }
        // Non-zero bits under the padding mean the text was not produced by an encoder.
        if (last && pad == 1 && (acc & 0xFF) != 0) return false;
        // "QQ==" gives 0x410000 and decodes to 0x41; "QR==" gives 0x411000 and is refused.
        if (last && pad == 2 && (acc & 0xFFFF) != 0) return false;
        out.push_back(static_cast<typename Out::value_type>((acc >> 16) & 0xFF));
        if (valid >= 3) out.push_back(static_cast<typename Out::value_type>((acc >> 8) & 0xFF));
        if (valid >= 4) out.push_back(static_cast<typename Out::value_type>(acc & 0xFF));
    }
    return true;
}

}  // namespace

std::string base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        // One byte spans two digits, the second ending in four zero bits: 0x41 becomes "QQ==".
        const uint32_t v = uint32_t{bytes[i]} << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::string base64Encode(std::string_view bytes) {
    return base64Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
    std::vector<uint8_t> out;
    // Bytes decoded before the bad group are dropped with the local buffer.
    if (!decodeInto(text, out)) return std::nullopt;
    return out;
}

std::optional<std::string> base64DecodeToString(std::string_view text) {
    std::string out;
    if (!decodeInto(text, out)) return std::nullopt;
    return out;
}

}  // namespace platform
