#pragma once
#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/WallClock.h"

// Composite formatting in the manner of the .NET runtime, invariant culture: "," groups
// thousands, "." is the decimal point, English month and day names, AM/PM.
//
// Items: "{index[,alignment][:format]}", with "{{" and "}}" for literal braces. A malformed
// item or an index without argument is copied to the output as written (nothing throws).
//
// Number formats:
//   standard  D[n] (integers), F[n], N[n], G[n], R, X[n]/x[n] (integers). Unknown letters give
//             the default text.
//   custom    "0" digit or zero, "#" digit if significant, "." decimal point, "," grouping
//             between placeholders or /1000 per comma just before the point, "%" (x100),
//             'quoted' / "quoted" literals, "\" escape; anything else is copied. Sections
//             (";") and exponents ("E0") are not supported and read as literal text.
// Floating-point values are first taken to 15 (double) or 7 (float) significant digits and
// then rounded half away from zero, as the runtime does; so 1.005 with "0.00" gives "1.01".
// Default texts: double as G15, float as G7, bool as True/False, enumerations by their
// enumName (found by argument-dependent lookup) or else their number.
//
// Date formats (engine::LocalDateTime): custom specifiers d dd ddd dddd, M MM MMM MMMM,
// y yy yyy yyyy, h hh H HH, m mm, s ss, f.. F.., t tt, z zz zzz, K, ":" and "/", quoted
// literals, "\" and "%"; one-letter standard formats d D f F g G M m O o s t T u Y y.
// The default text is "MM/dd/yyyy HH:mm:ss".

namespace app {

class FormatArg {
public:
    enum class Kind { Int, UInt, Float, Double, Bool, Char, Text, Date };

    FormatArg() : kind_(Kind::Text) {}
    FormatArg(bool b) : kind_(Kind::Bool), b_(b) {}
    FormatArg(char c) : kind_(Kind::Char), c_(c) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    FormatArg(T v) : width_(sizeof(T)) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Int;
            i_ = static_cast<int64_t>(v);
        } else {
            kind_ = Kind::UInt;
            u_ = static_cast<uint64_t>(v);
        }
    }
    FormatArg(float f) : kind_(Kind::Float), f_(f) {}
    FormatArg(double d) : kind_(Kind::Double), d_(d) {}
    FormatArg(long double d) : kind_(Kind::Double), d_(static_cast<double>(d)) {}
    FormatArg(const char* s) : kind_(Kind::Text), text_(s ? std::string_view(s) : std::string_view()) {}
    FormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
    FormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
    FormatArg(const engine::LocalDateTime& t) : kind_(Kind::Date), date_(&t) {}
    template <class E>
        requires std::is_enum_v<E>
    FormatArg(E e) {
        if constexpr (requires { { enumName(e) } -> std::convertible_to<std::string_view>; }) {
            const std::string_view name = enumName(e);
            if (!name.empty()) {
                kind_ = Kind::Text;
                text_ = name;
                return;
            }
        }
        using U = std::underlying_type_t<E>;
        *this = FormatArg(static_cast<std::conditional_t<std::is_signed_v<U>, int64_t, uint64_t>>(static_cast<U>(e)));
        width_ = sizeof(U);
    }

    Kind kind() const { return kind_; }

private:
    friend std::string formatValue(const FormatArg& arg, std::string_view format);
    Kind kind_ = Kind::Text;
    uint8_t width_ = 8;  // bytes of the integer type, for hexadecimal of negative values
    union {
        int64_t i_;
        uint64_t u_;
        float f_;
        double d_;
        bool b_;
        char c_ = 0;
    };
    std::string_view text_;
    const engine::LocalDateTime* date_ = nullptr;
};

// One value with a format (the value's ToString(format)); an empty format gives the default text.
std::string formatValue(const FormatArg& arg, std::string_view format = {});

std::string formatComposite(std::string_view format, std::span<const FormatArg> args);

template <class... A>
std::string formatString(std::string_view format, const A&... args) {
    const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
    return formatComposite(format, list);
}

std::string formatDate(const engine::LocalDateTime& t, std::string_view format);

}  // namespace app
