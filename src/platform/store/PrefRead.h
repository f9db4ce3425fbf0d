#pragma once
#include <cmath>
#include <limits>
#include <string>

#include "platform/PrefStore.h"

// Typed reads shared by every PrefStore so that all of them answer a type mismatch alike.
namespace platform::prefread {

inline int asInt(const PrefValue* v, int def) {
    if (!v || v->type != PrefType::Int) return def;
    // Only a foreign or hand-edited file can hold more than an int; clamp rather than wrap.
    if (v->i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v->i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v->i);
}

inline long long asLong(const PrefValue* v, long long def) { return v && v->type == PrefType::Int ? v->i : def; }

// Float and Double share the double field, so each reads the other: widening is exact,
// narrowing rounds (and overflows to infinity instead of the undefined cast).
inline float asFloat(const PrefValue* v, float def) {
    if (!v || (v->type != PrefType::Float && v->type != PrefType::Double)) return def;
    const double d = v->d;
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

inline double asDouble(const PrefValue* v, double def) {
    if (!v || (v->type != PrefType::Float && v->type != PrefType::Double)) return def;
    return v->d;
}

inline std::string asString(const PrefValue* v, const std::string& def) {
    if (!v || v->type != PrefType::String) return def;
    return v->s;
}

inline PrefValue makeInt(long long v) {
    PrefValue p;
    p.type = PrefType::Int;
    p.i = v;
    return p;
}
inline PrefValue makeFloat(float v) {
    PrefValue p;
    p.type = PrefType::Float;
    p.d = v;
    return p;
}
inline PrefValue makeDouble(double v) {
    PrefValue p;
    p.type = PrefType::Double;
    p.d = v;
    return p;
}
inline PrefValue makeString(const std::string& v) {
    PrefValue p;
    p.type = PrefType::String;
    p.s = v;
    return p;
}

}  // namespace platform::prefread
