/*
 * Pins the exact text that the formatting helpers produce for numbers, enums, dates and composite
 * strings with numbered items. Tables pair a value and a pattern with the expected text and call
 * formatValue or formatDate, while the composite tests call formatString, which applies the same
 * kinds of pattern to its arguments. Results are compared character for character, so a change in
 * rounding, padding or escaping shows up here.
 */
#include "app/Format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "app/Events.h"

namespace {

using app::formatString;
using app::formatValue;

struct NumberCase {
    // The argument keeps its original type, and the result can depend on it: with "X", -1 as an
    // int gives eight digits and as an int64_t sixteen.
    app::FormatArg value;
    const char* format;
    const char* expected;
};

TEST(FormatCustomNumber, FormatsTheGameLabels) {
    // A 0 forces a digit and a # shows one only when needed. So 1234.5 gives 1,234.50 with ".#0",
    // where the last 0 forces both places, but 1,234.5 with ".##". A percent sign multiplies by
    // 100, and a trailing comma divides by 1000, taking 1234567 to 1234.567 and then 1235.
    // INT64_MIN is included because its magnitude does not fit in an int64_t.
    const NumberCase cases[] = {
        // grouping
        {0, "#,##0", "0"},
        {999, "#,##0", "999"},
        {1000, "#,##0", "1,000"},
        {1234567, "#,##0", "1,234,567"},
        {999999999, "#,##0", "999,999,999"},
        {-1234, "#,##0", "-1,234"},
        {int64_t{9223372036854775807}, "#,##0", "9,223,372,036,854,775,807"},
        {INT64_MIN, "#,##0", "-9,223,372,036,854,775,808"},
        {1234.5, "#,##0", "1,235"},
        // money: always two decimals
        {1234.5, "#,##0.#0", "1,234.50"},
        {0.0, "#,##0.#0", "0.00"},
        {0.1, "#,##0.#0", "0.10"},
        {12.345, "#,##0.#0", "12.35"},
        {1000000.0, "#,##0.#0", "1,000,000.00"},
        // money: up to two decimals
        {1234.5, "#,##0.##", "1,234.5"},
        {1.0, "#,##0.##", "1"},
        {0.004, "#,##0.##", "0"},
        {1.5f, "#,##0.##", "1.5"},
        // zero-padded counters
        {5, "00", "05"},
        {0, "00", "00"},
        {123, "00", "123"},
        {-5, "00", "-05"},
        {3.14159, "0.##", "3.14"},
        {3.0, "0.##", "3"},
        {1.0, "0.0#", "1.0"},
        // literals around the number
        {12345, "Best: #,##0", "Best: 12,345"},
        {7, "'#'0", "#7"},
        {7, "\\#0", "#7"},
        {0.25, "0%", "25%"},
        {1234567, "0,", "1235"},
        {0.5, "#.##", ".5"},
        {0, "#", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatValue(c.value, c.format), c.expected) << c.format << " -> " << c.expected;
}

TEST(FormatCustomNumber, RoundsHalfAwayFromZeroAfterFifteenDigits) {
    // Rounding happens twice: first to 15 significant digits, then to the pattern's places. 2.675
    // is stored slightly below that value, becomes 2.67500000000000 in the first step and 2.68 in
    // the second. The sign is decided after rounding, and a carry may add a digit, as when 9.999
    // becomes 10.
    const NumberCase cases[] = {
        {2.5, "0", "3"},
        {3.5, "0", "4"},
        {-2.5, "0", "-3"},
        {0.125, "0.00", "0.13"},
        {1.005, "0.00", "1.01"},  // 1.00499999999999989... reads as 1.00500000000000
        {2.675, "0.00", "2.68"},
        {0.995, "0.00", "1.00"},
        {9.999, "#,##0.##", "10"},
        {999.999f, "#,##0.##", "1,000"},
        {-0.001, "0.00", "0.00"},  // no sign on a value that rounds to zero
        {0.006, "0.00", "0.01"},
        {0.0004, "0.00", "0.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatValue(c.value, c.format), c.expected) << c.expected;
}

TEST(FormatStandardNumber, Specifiers) {
    // A letter with an optional precision; N and F default to two decimals. D pads the digits
    // without counting the sign, so -7 becomes -007. The case of X sets the case of the hex
    // digits. G counts significant digits, so 12345 with G3 becomes 1.23E+04.
    const NumberCase cases[] = {
        {1234.5, "N0", "1,235"},
        {1234.567, "N2", "1,234.57"},
        {1234.5, "N", "1,234.50"},
        {0.05, "F1", "0.1"},
        {2.0, "F", "2.00"},
        {7, "D3", "007"},
        {-7, "D3", "-007"},
        {255, "X", "FF"},
        {255, "x4", "00ff"},
        {-1, "X", "FFFFFFFF"},
        {int64_t{-1}, "X", "FFFFFFFFFFFFFFFF"},
        {1e20, "G", "1E+20"},
        {0.30000000000000004, "R", "0.30000000000000004"},
        {0.1f, "R", "0.1"},
        {12345.0, "G3", "1.23E+04"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatValue(c.value, c.format), c.expected) << c.format << " -> " << c.expected;
}

TEST(FormatStandardNumber, LongPrecisionsKeepEveryDigitAndTheExponent) {
    // The exact digits of 1e300 and 0.1, as many as asked for, with the exponent intact.
    const std::string e300 = formatValue(1e300, "G60");
    EXPECT_EQ(e300, "1.00000000000000005250476025520442024870446858110815915491585E+300");
    // The double nearest to 0.1 has exactly 55 significant digits, so this prints its full value.
    EXPECT_EQ(formatValue(0.1, "G55"), "0.1000000000000000055511151231257827021181583404541015625");
    const std::string neg = formatValue(-1e300, "G99");
    EXPECT_EQ(neg.size(), 1u + 1u + 99u + 5u) << neg;  // sign, point, 99 digits, "E+300"
    EXPECT_EQ(neg.substr(0, 20), "-1.00000000000000005") << neg;
    EXPECT_EQ(neg.substr(neg.size() - 5), "E+300") << neg;
    const std::string tiny = formatValue(1.5e-300, "G70");
    EXPECT_EQ(tiny.substr(tiny.size() - 5), "E-300") << tiny;
    // 1e300 has 301 digits before the point; the point and two decimals add 3. Text this long must
    // not be cut by a fixed-size buffer.
    EXPECT_EQ(formatValue(1e300, "F2").size(), 301u + 3u);
}

TEST(FormatDefaultText, MatchesTheRuntimeDefaults) {
    EXPECT_EQ(formatValue(42), "42");
    EXPECT_EQ(formatValue(uint64_t{18446744073709551615ull}), "18446744073709551615");
    // The sum is really 0.30000000000000004, which the "R" format shows and the default text
    // rounds away.
    EXPECT_EQ(formatValue(0.1 + 0.2), "0.3");  // 15 significant digits
    EXPECT_EQ(formatValue(1.0 / 3), "0.333333333333333");
    // A float is shown with 7 significant digits, not 15.
    EXPECT_EQ(formatValue(1.0f / 3), "0.3333333");
    EXPECT_EQ(formatValue(1234.5), "1234.5");
    // This and the next line mark the boundary: 0.0001 is still written out, while smaller
    // magnitudes switch to an exponent of at least two digits.
    EXPECT_EQ(formatValue(0.00001), "1E-05");
    EXPECT_EQ(formatValue(0.0001), "0.0001");
    EXPECT_EQ(formatValue(123456789012345678.0), "1.23456789012346E+17");
    EXPECT_EQ(formatValue(-0.5), "-0.5");
    EXPECT_EQ(formatValue(0.0), "0");
    EXPECT_EQ(formatValue(1.0 / 0.0), "Infinity");
    EXPECT_EQ(formatValue(-1.0 / 0.0), "-Infinity");
    EXPECT_EQ(formatValue(true), "True");
    EXPECT_EQ(formatValue('x'), "x");
    EXPECT_EQ(formatValue(BoosterType::NumberUp), "NumberUp");
    EXPECT_EQ(formatValue(static_cast<BoosterType>(9)), "9");  // not a member: its number
    EXPECT_EQ(formatValue(AdActionEvent::AdAction::Hide), "Hide");
}

TEST(FormatComposite, ItemsAlignmentAndEscapes) {
    // The second argument is an int, yet the pattern still gives it two decimals.
    EXPECT_EQ(formatString("${0:#,##0.#0} / ${1:#,##0.#0}", 12.5, 100), "$12.50 / $100.00");
    EXPECT_EQ(formatString("booster_{0}", BoosterType::Hammer), "booster_Hammer");
    EXPECT_EQ(formatString("{0:00}:{1:00}:{2:00}", 1, 2, 3), "01:02:03");
    // Items may repeat and appear in any order, and a string literal and a std::string can be
    // mixed.
    EXPECT_EQ(formatString("{1}{0}{1}", "a", std::string("b")), "bab");
    EXPECT_EQ(formatString("{{0}} {0}", 5), "{0} 5");
    EXPECT_EQ(formatString("a}}b", 5), "a}b");
    EXPECT_EQ(formatString("[{0,5}]", 42), "[   42]");
    EXPECT_EQ(formatString("[{0,-5}]", 42), "[42   ]");
    // The value is formatted before it is padded: 1.25 becomes 1.3, and three spaces bring it to
    // width 6.
    EXPECT_EQ(formatString("[{0,6:0.0}]", 1.25), "[   1.3]");
    // This character takes two bytes in UTF-8 but counts as one, so two spaces are added.
    EXPECT_EQ(formatString("[{0,3}]", "\xC3\xA9"), "[  \xC3\xA9]");  // width counts characters
    EXPECT_EQ(formatString("<size=50>$ </size>{0:#,##0.#0}", 7.0), "<size=50>$ </size>7.00");
    EXPECT_EQ(formatString("no items"), "no items");
}

TEST(FormatComposite, MalformedItemsAreCopiedNotThrown) {
    // An item that cannot be resolved stays in the output as written, so a bad template remains
    // visible and does not stop the caller.
    EXPECT_EQ(formatString("x{1}y", 5), "x{1}y");  // no such argument
    EXPECT_EQ(formatString("x{a}y", 5), "x{a}y");
    EXPECT_EQ(formatString("x{0", 5), "x{0");
    EXPECT_EQ(formatString("x{", 5), "x{");
    EXPECT_EQ(formatString("x{}y", 5), "x{}y");
    EXPECT_EQ(formatString("x{0,}y", 5), "x{0,}y");
}

// Sets the date and time fields only. The UTC offset keeps its default, and a test that needs one
// assigns it afterwards.
engine::LocalDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    engine::LocalDateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.millisecond = ms;
    return t;
}

struct DateCase {
    engine::LocalDateTime t;
    const char* format;
    const char* expected;
};

TEST(FormatDate, CustomAndStandardPatterns) {
    // The parts differ from one another, so mixing up month 03 and minute 07, or hour 14 and its
    // 12-hour form 2, changes the text.
    const auto t = at(2024, 3, 5, 14, 7, 9, 45);
    // A single letter selects a standard pattern, so "d" gives the whole date, while "%d" forces
    // the custom meaning and gives 5. Fractions are cut, not rounded: 45 ms with "FF" gives .04.
    // On the 12-hour clock, hours 0 and 12 both show as 12.
    const DateCase cases[] = {
        {t, "h:mm tt MMM dd, yyyy", "2:07 PM Mar 05, 2024"},
        {at(2024, 12, 31, 0, 5, 0), "h:mm tt MMM dd, yyyy", "12:05 AM Dec 31, 2024"},
        {at(2024, 1, 1, 12, 0, 0), "hh:mm tt", "12:00 PM"},
        {at(2024, 1, 1, 11, 59, 0), "h t", "11 A"},
        {t, "dd/MM/yyyy", "05/03/2024"},
        {t, "MM/dd/yyyy", "03/05/2024"},
        {t, "HH:mm", "14:07"},
        {t, "yyyy-MM-dd", "2024-03-05"},
        {t, "d/M/yy", "5/3/24"},
        {t, "dddd, MMMM d", "Tuesday, March 5"},  // weekday from the date itself
        {at(1970, 1, 1, 0, 0, 0), "ddd", "Thu"},
        {at(2000, 2, 29, 0, 0, 0), "ddd", "Tue"},
        {t, "HH:mm:ss.fff", "14:07:09.045"},
        {t, "ss.FF", "09.04"},
        {t, "'at' HH 'o''clock'", "at 14 oclock"},
        {t, "\\h H", "h 14"},
        {t, "%d", "5"},
        {t, "d", "03/05/2024"},
        {t, "s", "2024-03-05T14:07:09"},
        {t, "t", "14:07"},
        {t, "T", "14:07:09"},
        {t, "G", "03/05/2024 14:07:09"},
        {at(7, 1, 2, 3, 4, 5), "yyyy", "0007"},
    };
    for (const auto& c : cases) EXPECT_EQ(app::formatDate(c.t, c.format), c.expected) << c.format;
}

TEST(FormatDate, AsCompositeArgument) {
    const auto t = at(2024, 3, 5, 14, 7, 9);
    // Only the first colon in an item separates index from pattern; the one in "HH:mm" belongs to
    // the pattern.
    EXPECT_EQ(formatString("Order {0:MM/dd/yyyy} at {0:HH:mm}", t), "Order 03/05/2024 at 14:07");
    // Without a pattern a date reads the same as with "G".
    EXPECT_EQ(formatString("{0}", t), "03/05/2024 14:07:09");
}

TEST(FormatDate, UtcOffset) {
    auto t = at(2024, 3, 5, 14, 7, 9);
    // That is -19800 seconds. The sign covers hours and minutes together, and the shorter patterns
    // drop the 30 minutes instead of rounding to 6 hours.
    t.utcOffsetSeconds = -(5 * 3600 + 30 * 60);
    EXPECT_EQ(app::formatDate(t, "zzz"), "-05:30");
    EXPECT_EQ(app::formatDate(t, "zz"), "-05");
    EXPECT_EQ(app::formatDate(t, "z"), "-5");
}

}  // namespace
