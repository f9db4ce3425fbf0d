/*
 * Turns durations, amounts and bytes into text, cuts strings and decimals, and parses hex back
 * into bytes. The functions keep no state between calls and report bad input through their result,
 * such as a zero timer or an empty vector. String cutting counts UTF-8 characters, not bytes:
 * characterCount and prefixBytes both step with sequenceLength, so they agree on where a character
 * ends.
 */
#include "app/VUtils.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

// Shows the two largest units that apply: 90061 gives "1d 1h", 3725 gives "1h 2m" and 59 gives "0m
// 59s".
std::string VUtils::formatTimer(int64_t seconds) {
    if (seconds < 0) return "0m 0s";
    // Single precision, as the countdown labels always computed it.
    const float s = static_cast<float>(seconds);
    const auto days = static_cast<int64_t>(s / 86400.f);
    const auto hours = static_cast<int64_t>(s / 3600.f) % 24;
    const auto minutes = static_cast<int64_t>(s / 60.f) % 60;
    if (days > 0) return app::formatString("{0}d {1}h", days, hours);
    if (hours > 0) return app::formatString("{0}h {1}m", hours, minutes);
    return app::formatString("{0}m {1}s", minutes, seconds % 60);
}

std::string VUtils::formatTimerHours(int64_t seconds, std::string_view format) {
    if (seconds < 0) return app::formatString(format, 0, 0, 0);
    // Hours are not folded into days: 90061 fills the slots with 25, 1 and 1.
    return app::formatString(format, seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

std::string VUtils::formatTimerMins(int64_t seconds, std::string_view format) {
    if (seconds < 0) return app::formatString(format, 0, 0);
    // Minutes run past 59 here: 3725 fills the slots with 62 and 5.
    return app::formatString(format, seconds / 60, seconds % 60);
}

std::string VUtils::shortenCurrencyAmount(int64_t amount, std::string_view decimalFormat) {
    const float a = static_cast<float>(amount);
    // The unit is chosen from the exact integer, not the rounded float. 1500 is formatted as 1.5
    // followed by K, while negative amounts take the branch below 1000 and are written in full.
    if (amount > 999999999) return app::formatValue(a / 1e9f, decimalFormat) + "B";
    if (amount > 999999) return app::formatValue(a / 1e6f, decimalFormat) + "M";
    if (amount < 1000) return app::formatValue(amount, "#,##0");
    return app::formatValue(a / 1e3f, decimalFormat) + "K";
}

namespace {
float truncateTo(float f, float factor) {
    const float scaled = f * factor;
    // Out of the integer range (or NaN) there are no decimals left to cut.
    if (!(std::fabs(scaled) < 9.2e18f)) return f;
    return static_cast<float>(static_cast<int64_t>(scaled)) / factor;
}

// Byte length of the UTF-8 sequence starting with b; a stray byte counts as one character.
size_t sequenceLength(unsigned char b) {
    if (b < 0x80) return 1;
    // The high bits of the lead byte give the length; 0xC3, for example, starts with 110 and so
    // opens a sequence of two bytes.
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

// Byte offset after the first `count` characters (or text.size()).
size_t prefixBytes(std::string_view text, size_t count) {
    size_t pos = 0;
    for (size_t n = 0; n < count && pos < text.size(); ++n) pos += sequenceLength(static_cast<unsigned char>(text[pos]));
    // A sequence broken off at the end of the text can carry pos past it, hence the clamp.
    return std::min(pos, text.size());
}

size_t characterCount(std::string_view text) {
    size_t n = 0;
    for (size_t pos = 0; pos < text.size(); ++n) pos += sequenceLength(static_cast<unsigned char>(text[pos]));
    return n;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

float VUtils::GetFloat1(float f) { return truncateTo(f, 10.f); }
float VUtils::GetFloat2(float f) { return truncateTo(f, 100.f); }
float VUtils::GetFloat3(float f) { return truncateTo(f, 1000.f); }

std::string VUtils::CutString(std::string_view text, int maxLength) {
    if (maxLength <= 0) return {};
    const auto max = static_cast<size_t>(maxLength);
    if (characterCount(text) <= max) return std::string(text);
    // Below 3 there is no room for the dots, so the text is simply cut.
    if (max < 3) return std::string(text.substr(0, prefixBytes(text, max)));
    // The dots count towards the limit: "Quintile" cut to 6 gives "Qui...", and a limit of 3
    // leaves the dots alone.
    return app::formatString("{0}...", text.substr(0, prefixBytes(text, max - 3)));
}

std::string VUtils::escapeStringToUrl(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Works on bytes, so a character stored as C3 A9 becomes "%C3%A9". The unsigned type matters:
    // a negative char would give a negative index into hex.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string VUtils::ToHexString(std::span<const uint8_t> bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::vector<uint8_t> VUtils::strToHexByte(std::string_view hex) {
    std::string s;
    s.reserve(hex.size() + 1);
    for (char c : hex)
        if (c != ' ') s += c;
    // An odd digit count is padded before the last digit, not at the front: "ABC" becomes "AB0C"
    // and yields AB 0C.
    if (s.size() % 2 != 0) s.insert(s.size() - 1, 1, '0');
    std::vector<uint8_t> out;
    out.reserve(s.size() / 2);
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        // One invalid digit discards the whole result, so an empty vector can mean bad input as
        // well as empty input.
        if (hi < 0 || lo < 0) return {};
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

std::array<uint8_t, 8> VUtils::UlongToByte(uint64_t value) {
    std::array<uint8_t, 8> out{};
    // Fills from the last index down, taking the lowest byte first, so the result is big-endian:
    // 258 ends in 01 02.
    for (int i = 7; i >= 0; --i) {
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
    return out;
}

}  // namespace Vantor
