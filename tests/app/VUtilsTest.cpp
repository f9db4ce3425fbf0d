/*
 * Pins the exact results of the VUtils helpers for timers, shortened amounts, float truncation,
 * text cutting, URL escaping and hex. The expected values are literals, so a change in rounding,
 * padding or separators fails here. The table-driven tests stream the input into the failure
 * message to identify the broken row. The tests share no state and can run in any order.
 */
#include "app/VUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Vantor::VUtils;

constexpr int64_t DAY = 86400, HOUR = 3600, MINUTE = 60;

struct TimerCase {
    int64_t seconds;
    const char* expected;
};

TEST(VUtilsTimers, FormatTimerPicksTheTwoLargestUnits) {
    // The rows sit on both sides of the unit boundaries: 3599 s still reads 59m 59s, while 3600 s
    // drops the seconds and reads 1h 0m. Smaller units are cut off, not rounded, so 90061 s (1
    // day, 1 hour, 1 minute, 1 second) gives 1d 1h. Negative input reads as zero.
    const TimerCase cases[] = {
        {-5, "0m 0s"},
        {0, "0m 0s"},
        {59, "0m 59s"},
        {MINUTE, "1m 0s"},
        {HOUR - 1, "59m 59s"},
        {HOUR, "1h 0m"},
        {DAY - 1, "23h 59m"},
        {DAY, "1d 0h"},
        {DAY + HOUR + MINUTE + 1, "1d 1h"},
        {3 * DAY + 23 * HOUR + 59 * MINUTE, "3d 23h"},
    };
    for (const auto& c : cases) EXPECT_EQ(VUtils::formatTimer(c.seconds), c.expected) << c.seconds;
}

TEST(VUtilsTimers, FormatTimerHoursDoesNotWrapAtADay) {
    const char* colon = "{0:00}:{1:00}:{2:00}";
    const char* units = "{0:00}h {1:00}m {2:00}s";
    // 90061 s is 25 whole hours with 61 s left, hence 01:01. The 00 in the pattern is a minimum
    // width, so 100 hours keeps its three digits.
    EXPECT_EQ(VUtils::formatTimerHours(DAY + HOUR + MINUTE + 1, colon), "25:01:01");
    EXPECT_EQ(VUtils::formatTimerHours(100 * HOUR, colon), "100:00:00");
    EXPECT_EQ(VUtils::formatTimerHours(5, colon), "00:00:05");
    EXPECT_EQ(VUtils::formatTimerHours(-1, colon), "00:00:00");
    EXPECT_EQ(VUtils::formatTimerHours(HOUR + 2 * MINUTE + 5, units), "01h 02m 05s");
}

TEST(VUtilsTimers, FormatTimerMinsDoesNotWrapAtAnHour) {
    // Here {0} is the minutes, not the hours: 3725 s is 62 minutes and 5 seconds.
    EXPECT_EQ(VUtils::formatTimerMins(HOUR + 2 * MINUTE + 5, "{0:00}:{1:00}"), "62:05");
    EXPECT_EQ(VUtils::formatTimerMins(59, "{0:00}:{1:00}"), "00:59");
    EXPECT_EQ(VUtils::formatTimerMins(-3, "{0:00}:{1:00}"), "00:00");
}

struct AmountCase {
    int64_t amount;
    const char* format;
    const char* expected;
};

TEST(VUtilsAmounts, ShortenCurrencyAmount) {
    // The unrounded amount picks the suffix, and the format then rounds the quotient: 1234567
    // becomes 1.234567 and reads 1.23M. B is also used for 2.5 trillion, which therefore needs the
    // group separator in 2,500B.
    const AmountCase cases[] = {
        {0, "#,##0.##", "0"},
        {999, "#,##0.##", "999"},
        {1000, "#,##0.##", "1K"},
        {1500, "#,##0.##", "1.5K"},
        {1000, "#,##0.#0", "1.00K"},
        {999999, "#,##0.##", "1,000K"},  // 999.999 rounds up before the M threshold applies
        {1000000, "#,##0.##", "1M"},
        {1234567, "#,##0.##", "1.23M"},
        {999999999, "#,##0.##", "1,000M"},
        {1000000000, "#,##0.##", "1B"},
        {1500000000, "#,##0.##", "1.5B"},
        {int64_t{2500000000000}, "#,##0.##", "2,500B"},
        {-5000, "#,##0.##", "-5,000"},  // below 1000: grouped whole number
    };
    for (const auto& c : cases) EXPECT_EQ(VUtils::shortenCurrencyAmount(c.amount, c.format), c.expected) << c.amount;
}

TEST(VUtilsAmounts, GetFloatTruncatesTowardZero) {
    // Rounding would give 1.3 here and flooring would give -1.3 on the next line; both must lose
    // their digits toward zero.
    EXPECT_FLOAT_EQ(VUtils::GetFloat1(1.29f), 1.2f);
    EXPECT_FLOAT_EQ(VUtils::GetFloat1(-1.29f), -1.2f);
    EXPECT_FLOAT_EQ(VUtils::GetFloat2(1.239f), 1.23f);
    // 1.15f is stored as about 1.14999998. Times 100 in float it rounds to exactly 115, but in
    // double it would stay just below and be cut to 1.14.
    EXPECT_FLOAT_EQ(VUtils::GetFloat2(1.15f), 1.15f);  // the product is taken in single precision
    EXPECT_FLOAT_EQ(VUtils::GetFloat3(2.0005f), 2.0f);
    EXPECT_FLOAT_EQ(VUtils::GetFloat3(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(VUtils::GetFloat1(3e30f), 3e30f);  // beyond the integer range: unchanged
}

struct CutCase {
    const char* text;
    int maxLength;
    const char* expected;
};

TEST(VUtilsText, CutString) {
    // The three dots count towards maxLength, so "abcdef" cut to 5 keeps two characters, and
    // "abcd" cut to 3 keeps none. Text that fits exactly stays whole. Some literals are split
    // after a hex escape because the escape would otherwise swallow a following letter such as the
    // a of "and".
    const CutCase cases[] = {
        {"abcdef", 5, "ab..."},
        {"abc", 3, "abc"},
        {"abcd", 3, "..."},
        {"abcdef", 6, "abcdef"},
        {"abcdef", 100, "abcdef"},
        {"", 0, ""},
        // Below 3 there is no room for the dots: the first maxLength characters.
        {"abcdef", 2, "ab"},
        {"abcdef", 1, "a"},
        {"abcdef", 0, ""},
        {"abcdef", -4, ""},
        // Characters are code points, not bytes.
        {"\xC3\xB1"
         "and\xC3\xBA",
         5, "\xC3\xB1"
            "and\xC3\xBA"},
        {"h\xC3\xA9llo w\xC3\xB6rld", 8, "h\xC3\xA9llo..."},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88", 5,
         "\xE6\x97\xA5\xE6\x9C\xAC..."},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(VUtils::CutString(c.text, c.maxLength), c.expected) << c.text << " " << c.maxLength;
}

TEST(VUtilsText, FormatAndConcatenate) {
    EXPECT_EQ(VUtils::FormatString("{0} / {1}", 3, 10), "3 / 10");
    // The parts are joined without separators; a char stays a character instead of becoming its
    // code, and a bool reads True with a capital.
    EXPECT_EQ(VUtils::GetString("level ", 3, ' ', 1.5, true), "level 3 1.5True");
    EXPECT_EQ(VUtils::GetString(), "");
}

TEST(VUtilsText, EscapeStringToUrlKeepsOnlyUnreserved) {
    EXPECT_EQ(VUtils::escapeStringToUrl("AZaz09-._~"), "AZaz09-._~");
    // A space becomes %20, not the plus sign of form encoding, so a real plus has to be escaped as
    // %2B.
    EXPECT_EQ(VUtils::escapeStringToUrl("a b+c&d=e/f?g"), "a%20b%2Bc%26d%3De%2Ff%3Fg");
    EXPECT_EQ(VUtils::escapeStringToUrl("jo@example.com"), "jo%40example.com");
    EXPECT_EQ(VUtils::escapeStringToUrl("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(VUtils::escapeStringToUrl(""), "");
}

TEST(VUtilsHex, ToHexAndBack) {
    EXPECT_EQ(VUtils::ToHexString(std::vector<uint8_t>{0x00, 0xAB, 0x0F, 0xFF}), "00AB0FFF");
    EXPECT_EQ(VUtils::ToHexString({}), "");
    EXPECT_EQ(VUtils::strToHexByte("0A b1"), (std::vector<uint8_t>{0x0A, 0xB1}));
    EXPECT_EQ(VUtils::strToHexByte("ABC"), (std::vector<uint8_t>{0xAB, 0x0C}));  // odd: "0" before the last digit
    EXPECT_EQ(VUtils::strToHexByte("F"), (std::vector<uint8_t>{0x0F}));
    EXPECT_EQ(VUtils::strToHexByte("  "), std::vector<uint8_t>{});
    EXPECT_EQ(VUtils::strToHexByte("zz"), std::vector<uint8_t>{});
    // One bad digit discards the whole result; the valid pair 12 is not kept.
    EXPECT_EQ(VUtils::strToHexByte("0G12"), std::vector<uint8_t>{});
}

TEST(VUtilsHex, UlongToByteIsBigEndian) {
    // Eight different bytes make any swap visible. The most significant comes first, and zero
    // still fills all eight bytes.
    const auto bytes = VUtils::UlongToByte(0x0102030405060708ull);
    EXPECT_EQ(VUtils::ToHexString(bytes), "0102030405060708");
    EXPECT_EQ(VUtils::ToHexString(VUtils::UlongToByte(0)), "0000000000000000");
    EXPECT_EQ(VUtils::ToHexString(VUtils::UlongToByte(~0ull)), "FFFFFFFFFFFFFFFF");
}

}  // namespace
