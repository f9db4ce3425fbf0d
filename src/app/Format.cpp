/*
 * Turns numbers, dates and text into strings by .NET-style format strings. formatComposite finds
 * items such as {0,8:F2} and passes each argument with its format to formatValue, which sends
 * dates to formatDate and turns numbers into a Decimal. Rounding and layout then work on decimal
 * digits instead of binary floating point. No function keeps state between calls, and malformed
 * items are copied to the output instead of raising an error.
 */
#include "app/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace app {
namespace {

// A decimal number 0.d1d2d3... x 10^scale. digits has no leading or trailing zeros; zero
// has no digits.
struct Decimal {
    // Stays set when rounding leaves zero, so the functions that print a sign also test isZero.
    bool negative = false;
    std::string digits;
    // 123.45 is digits "12345" with scale 3; 0.00123 is "123" with scale -2.
    int scale = 0;

    bool isZero() const { return digits.empty(); }
};

// Restores the rule that digits has no outer zeros. Dropping a leading zero lowers scale, dropping
// a trailing one does not: "00120" with scale 5 becomes "12" with scale 3, still 120.
void normalize(Decimal& d) {
    size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
    if (lead) {
        d.digits.erase(0, lead);
        d.scale -= static_cast<int>(lead);
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.scale = 0;
}

Decimal fromUnsigned(uint64_t mag, bool negative) {
    Decimal d;
    d.negative = negative;
    d.digits = std::to_string(mag);
    // Taken before normalize strips zeros: 1200 ends as "12" with scale 4.
    d.scale = static_cast<int>(d.digits.size());
    normalize(d);
    return d;
}

Decimal fromSigned(int64_t v) {
    const bool neg = v < 0;
    // Negating as unsigned avoids signed overflow for the smallest int64_t, whose magnitude has no
    // int64_t form.
    const uint64_t mag = neg ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return fromUnsigned(mag, neg);
}

// Parses "d.ddde[+-]x" (scientific output of printf or to_chars).
Decimal fromScientific(std::string_view s, bool negative) {
    Decimal d;
    d.negative = negative;
    const size_t e = s.find_first_of("eE");
    const std::string_view mant = s.substr(0, e);
    // Taking digits only skips the decimal separator whatever it is, so the C locale's choice of
    // it in snprintf has no effect.
    for (char c : mant)
        if (c >= '0' && c <= '9') d.digits += c;
    int exp = 0;
    if (e != std::string_view::npos) exp = std::atoi(std::string(s.substr(e + 1)).c_str());
    // The text has one digit before the point and Decimal has none: "1.25e+03" gives digits "125"
    // and scale 4.
    d.scale = exp + 1;
    normalize(d);
    return d;
}

// Correctly rounded to `precision` significant digits.
Decimal fromDouble(double v, int precision) {
    // "d." + (precision - 1) digits + "e+308" + NUL: sized from the precision, never cut short.
    std::string buf(static_cast<size_t>(std::max(precision, 1)) + 16, '\0');
    // %e counts the digits after the point, hence precision - 1. The sign is taken separately
    // through signbit.
    const int n = std::snprintf(buf.data(), buf.size(), "%.*e", std::max(precision, 1) - 1, std::fabs(v));
    // Cuts the buffer to the text written, without the terminator. A failed snprintf leaves it
    // empty, which parses as zero.
    buf.resize(n > 0 ? std::min(static_cast<size_t>(n), buf.size() - 1) : 0);
    return fromScientific(buf, std::signbit(v));
}

// The shortest digits that read back as the same value.
Decimal shortest(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    return fromScientific(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), std::signbit(v));
}
// Needs its own overload: as a float, 0.1f gives the digit "1", while widened to double it would
// give 0.10000000149011612.
Decimal shortest(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    return fromScientific(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), std::signbit(v));
}

// Keeps `pos` digits from the front, rounding half away from zero.
void roundAt(Decimal& d, int pos) {
    if (d.isZero()) return;
    // The value is less than a tenth of the last kept unit, so it rounds to zero. With pos 0 it
    // can still round up: 0.06 to one decimal becomes 0.1.
    if (pos < 0) {
        d.digits.clear();
        d.scale = 0;
        return;
    }
    const size_t p = static_cast<size_t>(pos);
    if (p >= d.digits.size()) return;
    // The first dropped digit alone decides, because an exact half also goes up.
    const bool up = d.digits[p] >= '5';
    d.digits.resize(p);
    if (up) {
        // Carries through nines. 1.296 at pos 3 keeps "129", drops the 9 and raises the 2, giving
        // 1.3. In 9.996 at pos 3 every kept digit is a nine, so digits becomes "1" and scale grows
        // by one, giving 10.
        size_t i = p;
        while (i > 0 && d.digits[i - 1] == '9') --i;
        if (i == 0) {
            d.digits = "1";
            ++d.scale;
        } else {
            d.digits.resize(i);
            ++d.digits[i - 1];
        }
    }
    normalize(d);
}

// Integer digits of d (empty when |d| < 1).
std::string integerDigits(const Decimal& d) {
    if (d.scale <= 0) return {};
    std::string s = d.digits.substr(0, std::min(d.digits.size(), static_cast<size_t>(d.scale)));
    // Puts back the zeros that normalize removed: "12" with scale 4 gives "1200".
    s.append(static_cast<size_t>(d.scale) - s.size(), '0');
    return s;
}

// The first `count` fraction digits of d, zero-padded.
std::string fractionDigits(const Decimal& d, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        // Negative for the zeros right after the point: 0.05 has scale -1, so the first digit is
        // '0' and the second '5'.
        const int idx = d.scale + i;  // index into digits
        s += (idx >= 0 && idx < static_cast<int>(d.digits.size())) ? d.digits[static_cast<size_t>(idx)] : '0';
    }
    return s;
}

// Puts a comma after a digit when a non-zero multiple of three digits follows: 1234567 gives
// 1,234,567.
void appendGrouped(std::string& out, const std::string& intDigits) {
    const size_t n = intDigits.size();
    for (size_t i = 0; i < n; ++i) {
        out += intDigits[i];
        const size_t fromRight = n - 1 - i;
        if (fromRight > 0 && fromRight % 3 == 0) out += ',';
    }
}

// Fixed-point text with `decimals` digits (F and N).
std::string fixedText(Decimal d, int decimals, bool grouping) {
    // scale + decimals is the number of digits up to the last decimal shown. For 2.345 with two
    // decimals that is 3, and the result is 2.35.
    roundAt(d, d.scale + decimals);
    std::string out;
    // Tested after rounding, so -0.001 with two decimals prints 0.00 without a minus.
    if (d.negative && !d.isZero()) out += '-';
    std::string intDigits = integerDigits(d);
    if (intDigits.empty()) intDigits = "0";
    if (grouping)
        appendGrouped(out, intDigits);
    else
        out += intDigits;
    if (decimals > 0) {
        out += '.';
        out += fractionDigits(d, decimals);
    }
    return out;
}

// General text: fixed notation while the exponent lies in [-5, threshold), else scientific.
std::string generalText(const Decimal& d, int threshold) {
    if (d.isZero()) return "0";
    std::string out;
    if (d.negative) out += '-';
    const int exp = d.scale - 1;
    // 0.0001 has exp -4 and stays in fixed notation; 0.00001 has exp -5 and prints as 1E-05.
    if (exp > -5 && exp < threshold) {
        if (d.scale <= 0) {
            out += "0.";
            // For 0.0012 scale is -2, which puts two zeros between the point and "12".
            out.append(static_cast<size_t>(-d.scale), '0');
            out += d.digits;
        } else {
            out += integerDigits(d);
            if (static_cast<int>(d.digits.size()) > d.scale) {
                out += '.';
                out += d.digits.substr(static_cast<size_t>(d.scale));
            }
        }
    } else {
        out += d.digits[0];
        if (d.digits.size() > 1) {
            out += '.';
            out += d.digits.substr(1);
        }
        out += 'E';
        out += exp < 0 ? '-' : '+';
        const int a = std::abs(exp);
        // The exponent has at least two digits, as in 1E+05, and grows when needed, as in 1E+100.
        if (a < 10) out += '0';
        out += std::to_string(a);
    }
    return out;
}

// Accepts one letter with up to two digits, such as "N" or "F2"; anything else is left to the
// custom format. precision is -1 when no digits are given, which differs from an explicit 0.
// Unknown letters pass too, and formatValue gives them the default text. Read the outputs only
// after true.
bool parseStandard(std::string_view f, char& letter, int& precision) {
    if (f.empty() || f.size() > 3) return false;
    const char c = f[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    precision = -1;
    if (f.size() > 1) {
        precision = 0;
        for (size_t i = 1; i < f.size(); ++i) {
            if (f[i] < '0' || f[i] > '9') return false;
            precision = precision * 10 + (f[i] - '0');
        }
    }
    letter = c;
    return true;
}

// Custom numeric format applied to d (not yet rounded).
std::string customNumber(Decimal d, std::string_view f) {
    // Pass 1: layout of the placeholders.
    int digitCount = 0, decimalPos = -1, firstZeroInt = -1, lastZeroFrac = -1;
    int thousandPos = -1, thousandCount = 0, scaleAdjust = 0;
    bool thousandSeps = false;
    for (size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        switch (c) {
            case '#': ++digitCount; break;
            case '0':
                if (decimalPos < 0) {
                    if (firstZeroInt < 0) firstZeroInt = digitCount;
                } else {
                    lastZeroFrac = digitCount - decimalPos + 1;
                }
                ++digitCount;
                break;
            case '.':
                if (decimalPos < 0) decimalPos = digitCount;
                break;
            case ',':
                // Commas before the first placeholder or after the point have no effect.
                if (digitCount > 0 && decimalPos < 0) {
                    if (thousandPos >= 0) {
                        if (thousandPos == digitCount) {
                            ++thousandCount;
                            break;
                        }
                        // A comma at a later position shows that the earlier one stood between
                        // digits, so it meant grouping.
                        thousandSeps = true;
                    }
                    thousandPos = digitCount;
                    thousandCount = 1;
                }
                break;
            // Multiplies by 100 wherever the sign stands: 0.256 with "0%" prints 26%.
            case '%': scaleAdjust += 2; break;
            // Escaped and quoted characters must be passed over here just as the second pass does,
            // or placeholder counts would disagree.
            case '\\': ++i; break;
            case '\'':
            case '"':
                while (i + 1 < f.size() && f[i + 1] != c) ++i;
                ++i;
                break;
            default: break;
        }
    }
    if (decimalPos < 0) decimalPos = digitCount;
    if (thousandPos >= 0) {
        // Commas directly before the point, or at the end of the placeholders, each divide by
        // 1000: 1234567890 with "0,," prints 1235.
        if (thousandPos == decimalPos)
            scaleAdjust -= 3 * thousandCount;
        else
            thousandSeps = true;
    }
    const int intPlaceholders = decimalPos;
    const int fracPlaceholders = digitCount - decimalPos;
    // Integer places from the first '0' to the point are filled even when the number is shorter: 5
    // with "0##" prints 005.
    const int minInt = firstZeroInt < 0 ? 0 : intPlaceholders - firstZeroInt;
    // Stays -1 when the fraction has no '0', and then every trailing zero is trimmed below.
    const int minFrac = lastZeroFrac;  // count of fraction digits always shown

    // Scaling comes before rounding, so the digits kept are those of the scaled number. Zero must
    // keep scale 0, or integerDigits would produce zeros for it.
    if (!d.isZero()) d.scale += scaleAdjust;
    roundAt(d, d.scale + fracPlaceholders);

    const std::string intDigits = integerDigits(d);
    std::string frac = fractionDigits(d, fracPlaceholders);
    while (static_cast<int>(frac.size()) > minFrac && !frac.empty() && frac.back() == '0') frac.pop_back();
    const int n = static_cast<int>(intDigits.size());

    // Pass 2: output.
    std::string out;
    // The sign goes ahead of literal text too: -5 with "$0" prints -$5.
    if (d.negative && !d.isZero()) out += '-';
    int placeholder = 0;  // index over all placeholders
    bool pastPoint = false;
    auto emitIntDigit = [&](char digit, int fromRight) {
        out += digit;
        if (thousandSeps && fromRight > 0 && fromRight % 3 == 0) out += ',';
    };
    for (size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        switch (c) {
            case '#':
            case '0': {
                if (!pastPoint && placeholder < intPlaceholders) {
                    // Digits are matched to placeholders from the point leftwards, so a short
                    // number leaves the first placeholders without a digit.
                    const int fromRight = intPlaceholders - 1 - placeholder;
                    // The first placeholder also prints the digits that exceed the layout: 12345
                    // with "##0" emits "12" here, then one digit per placeholder.
                    if (placeholder == 0 && n > intPlaceholders) {
                        for (int k = 0; k < n - intPlaceholders; ++k)
                            emitIntDigit(intDigits[static_cast<size_t>(k)], n - 1 - k);
                    }
                    const int idx = n - 1 - fromRight;
                    // A negative idx means that the number has no digit for this place; it prints
                    // '0' within minInt and nothing otherwise.
                    if (idx >= 0)
                        emitIntDigit(intDigits[static_cast<size_t>(idx)], fromRight);
                    else if (fromRight < minInt)
                        emitIntDigit('0', fromRight);
                } else {
                    const int j = placeholder - intPlaceholders;
                    // Places past the trimmed fraction print nothing.
                    if (j < static_cast<int>(frac.size())) out += frac[static_cast<size_t>(j)];
                }
                ++placeholder;
                break;
            }
            case '.':
                if (!pastPoint) {
                    pastPoint = true;
                    // Integer digits beyond a format without integer placeholders ("#.00", ".00").
                    if (intPlaceholders == 0 && n > 0)
                        for (int k = 0; k < n; ++k) emitIntDigit(intDigits[static_cast<size_t>(k)], n - 1 - k);
                    // The point goes away with the last fraction digit: 3 with "0.##" prints 3.
                    if (!frac.empty()) out += '.';
                }
                break;
            case ',': break;
            case '%': out += '%'; break;
            case '\\':
                if (i + 1 < f.size()) out += f[++i];
                break;
            case '\'':
            case '"': {
                size_t j = i + 1;
                while (j < f.size() && f[j] != c) out += f[j++];
                i = j;
                break;
            }
            default: out += c; break;
        }
    }
    // A format with no placeholder at all still shows nothing of the number, as the runtime does.
    return out;
}

std::string hexText(uint64_t bits, bool upper, int precision) {
    static const char* lower = "0123456789abcdef";
    static const char* upperDigits = "0123456789ABCDEF";
    const char* digits = upper ? upperDigits : lower;
    std::string s;
    // Runs at least once, so zero gives "0". Digits come out lowest first and are therefore
    // inserted at the front.
    do {
        s.insert(s.begin(), digits[bits & 15]);
        bits >>= 4;
    } while (bits);
    if (precision > static_cast<int>(s.size())) s.insert(0, static_cast<size_t>(precision) - s.size(), '0');
    return s;
}

// ---- dates ----

constexpr const char* kMonthAbbr[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonthFull[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayAbbr[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kDayFull[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// 0 = Sunday; from the calendar date itself so that hand-built values format correctly.
int weekday(int y, int m, int d) {
    // Counts years from March, which puts the leap day at the very end of a year and keeps the
    // month arithmetic regular.
    y -= m <= 2;
    // Rounds down for negative years as well, so yoe stays within 0 to 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(m > 2 ? m - 3 : m + 9);
    // The first term is the number of days before the month, counted from March: April has mp 1
    // and gives 31.
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Days since 1970-01-01; a 400-year era has 146097 days, and 719468 moves the origin from
    // 0000-03-01.
    const long long days = static_cast<long long>(era) * 146097 + static_cast<long long>(doe) - 719468;
    const long long w = (days + 4) % 7;  // 1970-01-01 was a Thursday
    // % keeps the sign of the dividend, so dates before 1970 can give a negative w.
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// width counts digits without the minus: -5 at width 2 gives -05. Longer numbers are never cut.
std::string pad(long long v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

// Seconds beyond the whole minute are dropped, and styles 1 and 2 drop the minutes too: -19800
// gives -5, -05 or -05:30.
std::string offsetText(int seconds, int style) {  // style 1 "+9", 2 "+09", 3 "+09:00"
    const char sign = seconds < 0 ? '-' : '+';
    const int a = std::abs(seconds);
    const int h = a / 3600, m = (a / 60) % 60;
    std::string s(1, sign);
    s += style == 1 ? std::to_string(h) : pad(h, 2);
    if (style == 3) s += ":" + pad(m, 2);
    return s;
}

// Case matters: 'd' is the short date and 'D' the long one. An empty result tells formatDate to
// read the letter as a custom pattern.
std::string_view standardDatePattern(char c) {
    switch (c) {
        case 'd': return "MM/dd/yyyy";
        case 'D': return "dddd, dd MMMM yyyy";
        case 'f': return "dddd, dd MMMM yyyy HH:mm";
        case 'F': return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'g': return "MM/dd/yyyy HH:mm";
        case 'G': return "MM/dd/yyyy HH:mm:ss";
        case 'M':
        case 'm': return "MMMM dd";
        case 'O':
        case 'o': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
        case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case 't': return "HH:mm";
        case 'T': return "HH:mm:ss";
        case 'u': return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case 'Y':
        case 'y': return "yyyy MMMM";
        default: return {};
    }
}

size_t runLength(std::string_view f, size_t i) {
    size_t j = i;
    while (j < f.size() && f[j] == f[i]) ++j;
    return j - i;
}

}  // namespace

// A lone letter is looked up as a standard pattern first; one without an entry, such as "H", is
// then read as a custom specifier. After that the pattern is walked in runs of equal characters,
// whose length selects the form: for 'd', one gives 5, two 05, three the short day name and four
// or more the full one.
std::string formatDate(const engine::LocalDateTime& t, std::string_view format) {
    if (format.empty()) format = "G";
    if (format.size() == 1) {
        const std::string_view p = standardDatePattern(format[0]);
        if (!p.empty()) format = p;
    }
    std::string out;
    const int ms = std::clamp(t.millisecond, 0, 999);
    for (size_t i = 0; i < format.size();) {
        const char c = format[i];
        const size_t len = runLength(format, i);
        const int n = static_cast<int>(len);
        switch (c) {
            case 'd':
                if (n == 1) out += std::to_string(t.day);
                else if (n == 2) out += pad(t.day, 2);
                else if (n == 3) out += kDayAbbr[weekday(t.year, t.month, t.day)];
                else out += kDayFull[weekday(t.year, t.month, t.day)];
                i += len;
                break;
            case 'M': {
                // The clamp guards only the name tables; the numeric forms print the month as it
                // is.
                const int m = std::clamp(t.month, 1, 12);
                if (n == 1) out += std::to_string(t.month);
                else if (n == 2) out += pad(t.month, 2);
                else if (n == 3) out += kMonthAbbr[m - 1];
                else out += kMonthFull[m - 1];
                i += len;
                break;
            }
            case 'y':
                // For 2005, "y" gives 5, "yy" gives 05 and "yyyy" gives 2005.
                if (n <= 2) out += n == 1 ? std::to_string(t.year % 100) : pad(t.year % 100, 2);
                else out += pad(t.year, n);
                i += len;
                break;
            case 'h': {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                const int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
                out += n == 1 ? std::to_string(h12) : pad(h12, 2);
                i += len;
                break;
            }
            case 'H': out += n == 1 ? std::to_string(t.hour) : pad(t.hour, 2); i += len; break;
            case 'm': out += n == 1 ? std::to_string(t.minute) : pad(t.minute, 2); i += len; break;
            case 's': out += n == 1 ? std::to_string(t.second) : pad(t.second, 2); i += len; break;
            case 'f':
            case 'F': {
                // Cuts instead of rounding: 987 ms with "f" gives 9. Beyond three places zeros are
                // added, up to seven digits. 'F' then strips trailing zeros, but a point written
                // before it in the pattern stays.
                std::string digits = pad(ms, 3);
                if (n < 3) digits.resize(static_cast<size_t>(n));
                else digits.append(static_cast<size_t>(std::min(n, 7) - 3), '0');
                if (c == 'F')
                    while (!digits.empty() && digits.back() == '0') digits.pop_back();
                out += digits;
                i += len;
                break;
            }
            case 't': {
                const char* ampm = t.hour < 12 ? "AM" : "PM";
                out += n == 1 ? std::string(1, ampm[0]) : std::string(ampm);
                i += len;
                break;
            }
            case 'z': out += offsetText(t.utcOffsetSeconds, std::min(n, 3)); i += len; break;
            case 'K': out += offsetText(t.utcOffsetSeconds, 3); i += 1; break;
            case 'g': out += "A.D."; i += len; break;
            case ':': out += ':'; i += 1; break;
            case '/': out += '/'; i += 1; break;
            // "%d" has two characters, so it misses the standard lookup and prints only the day
            // number.
            case '%': i += 1; break;  // marks a lone specifier ("%d")
            case '\\':
                if (i + 1 < format.size()) out += format[i + 1];
                // A backslash at the very end prints nothing, and the step past the end stops the
                // loop.
                i += 2;
                break;
            case '\'':
            case '"': {
                // Without a closing quote the rest of the pattern is literal text.
                size_t j = i + 1;
                while (j < format.size() && format[j] != c) out += format[j++];
                i = j + 1;
                break;
            }
            default: out += c; i += 1; break;
        }
    }
    return out;
}

// Text, characters and booleans ignore the format. For numbers an empty format gives the default
// text, a letter with optional digits selects a standard format, and the rest goes to
// customNumber.
std::string formatValue(const FormatArg& arg, std::string_view format) {
    using K = FormatArg::Kind;
    switch (arg.kind_) {
        case K::Text: return std::string(arg.text_);
        case K::Char: return std::string(1, arg.c_);
        case K::Bool: return arg.b_ ? "True" : "False";
        case K::Date: return formatDate(*arg.date_, format);
        default: break;
    }
    const bool isFloat = arg.kind_ == K::Float || arg.kind_ == K::Double;
    if (isFloat) {
        const double v = arg.kind_ == K::Float ? static_cast<double>(arg.f_) : arg.d_;
        // Settled before any format is looked at, since these values have no decimal digits to lay
        // out.
        if (std::isnan(v)) return "NaN";
        if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    }
    const int defaultPrecision = arg.kind_ == K::Float ? 7 : 15;
    // Limiting a double to 15 digits and a float to 7 hides binary noise before the final
    // rounding. 1.005 is stored slightly low, but its 15 digits read 1.005, so F2 prints 1.01.
    // Integers ignore both precisions and keep all digits.
    auto value = [&](int precisionDouble, int precisionFloat) {
        switch (arg.kind_) {
            case K::Int: return fromSigned(arg.i_);
            case K::UInt: return fromUnsigned(arg.u_, false);
            case K::Float: return fromDouble(static_cast<double>(arg.f_), precisionFloat);
            default: return fromDouble(arg.d_, precisionDouble);
        }
    };
    auto defaultText = [&]() {
        // The high threshold keeps integers out of scientific notation; a 64-bit value has at most
        // 20 digits.
        if (!isFloat) return generalText(value(15, 7), 1000);
        return generalText(value(15, 7), defaultPrecision);
    };
    if (format.empty()) return defaultText();

    char letter = 0;
    int precision = -1;
    if (parseStandard(format, letter, precision)) {
        switch (letter) {
            case 'D':
            case 'd': {
                if (isFloat) return defaultText();
                Decimal d = value(15, 7);
                std::string digits = d.isZero() ? "0" : integerDigits(d);
                // The precision counts digits without the sign: -5 with D3 gives -005.
                if (precision > static_cast<int>(digits.size()))
                    digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
                return (d.negative ? "-" : "") + digits;
            }
            case 'F':
            case 'f': return fixedText(value(15, 7), precision < 0 ? 2 : precision, false);
            case 'N':
            case 'n': return fixedText(value(15, 7), precision < 0 ? 2 : precision, true);
            case 'G':
            case 'g': {
                if (precision <= 0) return defaultText();
                // Starts from at least the usual digits, then rounds in decimal. 1234.5 with G3
                // keeps "123", and as its exponent 3 reaches the threshold 3 it prints 1.23E+03.
                Decimal d = value(std::max(15, precision), std::max(7, precision));
                roundAt(d, precision);
                return generalText(d, precision);
            }
            case 'R':
            case 'r':
                if (arg.kind_ == K::Double) return generalText(shortest(arg.d_), 15);
                if (arg.kind_ == K::Float) return generalText(shortest(arg.f_), 7);
                return defaultText();
            case 'X':
            case 'x': {
                if (isFloat) return defaultText();
                uint64_t bits = arg.kind_ == K::UInt ? arg.u_ : static_cast<uint64_t>(arg.i_);
                // Cuts the sign extension to the argument's own size in bytes, so -1 of width 4
                // gives FFFFFFFF. Width 8 needs no mask, and shifting by 64 would be undefined.
                if (arg.width_ < 8) bits &= (uint64_t{1} << (8 * arg.width_)) - 1;
                return hexText(bits, letter == 'X', precision);
            }
            default: return defaultText();
        }
    }
    return customNumber(value(15, 7), format);
}

std::string formatComposite(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16);
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '}') {
            out += '}';
            // "}}" and a lone '}' both print one brace.
            i += (i + 1 < format.size() && format[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // Format item.
        const size_t start = i;
        size_t j = i + 1;
        auto skipSpaces = [&] { while (j < format.size() && format[j] == ' ') ++j; };
        // Copies a malformed item unchanged, braces included, and moves on behind it.
        auto copyRaw = [&](size_t end) {
            out.append(format.substr(start, end - start));
            i = end;
        };
        size_t index = 0;
        bool haveIndex = false;
        // The bound stops index before it can overflow. Digits left over fail the check for '}'
        // and the item is copied as text; the alignment loop below works the same way.
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && index < 1000000) {
            index = index * 10 + static_cast<size_t>(format[j] - '0');
            haveIndex = true;
            ++j;
        }
        skipSpaces();
        int alignment = 0;
        bool ok = haveIndex;
        if (ok && j < format.size() && format[j] == ',') {
            ++j;
            skipSpaces();
            bool neg = false;
            if (j < format.size() && format[j] == '-') {
                neg = true;
                ++j;
            }
            bool haveWidth = false;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9' && alignment < 100000) {
                alignment = alignment * 10 + (format[j] - '0');
                haveWidth = true;
                ++j;
            }
            if (neg) alignment = -alignment;
            ok = haveWidth;
            skipSpaces();
        }
        std::string_view spec;
        // The format runs to the first '}', so it cannot contain that character itself.
        if (ok && j < format.size() && format[j] == ':') {
            const size_t s = j + 1;
            while (j < format.size() && format[j] != '}') ++j;
            spec = format.substr(s, j - s);
        }
        // Covers an index without an argument as well: "{5}" with two arguments stays "{5}".
        // Without any closing brace the rest of the string is copied.
        if (!ok || j >= format.size() || format[j] != '}' || index >= args.size()) {
            const size_t close = format.find('}', i + 1);
            copyRaw(close == std::string_view::npos ? format.size() : close + 1);
            continue;
        }
        std::string text = formatValue(args[index], spec);
        const size_t width = static_cast<size_t>(std::abs(alignment));
        size_t chars = 0;
        // Counts UTF-8 characters by leaving out continuation bytes, so an accented letter of two
        // bytes takes one column.
        for (unsigned char ch : text) chars += (ch & 0xC0) != 0x80;
        if (chars < width) {
            // A positive alignment puts spaces in front, a negative one behind: 42 with {0,5} gets
            // three leading spaces. Text wider than the alignment is not cut.
            if (alignment > 0)
                text.insert(0, width - chars, ' ');
            else
                text.append(width - chars, ' ');
        }
        out += text;
        i = j + 1;
    }
    return out;
}

}  // namespace app
