#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/Format.h"

namespace Vantor {

// Shared formatters. One implementation for every countdown and amount label, so the same
// value reads the same everywhere.
class VUtils {
public:
    // "0m 0s" below zero; else "{d}d {h}h", "{h}h {m}m" or "{m}m {s}s" by the largest unit.
    static std::string formatTimer(int64_t seconds);
    // Three slots: hours (not wrapped at 24), minutes, seconds; below zero 0, 0, 0.
    // E.g. format "{0:00}:{1:00}:{2:00}".
    static std::string formatTimerHours(int64_t seconds, std::string_view format);
    // Two slots: minutes (not wrapped), seconds; below zero 0, 0.
    static std::string formatTimerMins(int64_t seconds, std::string_view format);
    // Below 1000 grouped ("#,##0"); else thousands, millions or thousand millions formatted
    // with decimalFormat (e.g. "#,##0.##") and suffixed K, M or B.
    static std::string shortenCurrencyAmount(int64_t amount, std::string_view decimalFormat);

    // f truncated toward zero to 1, 2 or 3 decimals.
    static float GetFloat1(float f);
    static float GetFloat2(float f);
    static float GetFloat3(float f);

    // text itself when it has at most maxLength characters (UTF-8 code points); otherwise its
    // first maxLength - 3 characters and "...". A maxLength below 3 leaves no room for the
    // dots: the first maxLength characters are returned ("" when maxLength <= 0).
    static std::string CutString(std::string_view text, int maxLength);

    // Composite formatting (app::formatString). Each call builds its own text, so unlike a
    // shared builder it needs no lock and may be called from any thread.
    template <class... A>
    static std::string FormatString(std::string_view format, const A&... args) {
        return app::formatString(format, args...);
    }
    // The default texts of the arguments, concatenated.
    template <class... A>
    static std::string GetString(const A&... args) {
        std::string out;
        (out.append(app::formatValue(app::FormatArg(args))), ...);
        return out;
    }

    // Percent-encoding of every byte but the unreserved A-Z a-z 0-9 - . _ ~, so a space
    // becomes "%20".
    static std::string escapeStringToUrl(std::string_view text);
    // Upper-case hexadecimal, two digits per byte.
    static std::string ToHexString(std::span<const uint8_t> bytes);
    // Spaces removed, a "0" inserted before the last digit of an odd count, then one byte per
    // digit pair. Empty when a non-hexadecimal character remains.
    static std::vector<uint8_t> strToHexByte(std::string_view hex);
    // Most significant byte first.
    static std::array<uint8_t, 8> UlongToByte(uint64_t value);
};

}  // namespace Vantor
