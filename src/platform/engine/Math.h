/*
 * Small value types for 2D positions, colours, rectangles and transforms, used by the scene nodes
 * and hit testing. Affine carries the main rule: in a product the right-hand map is applied first,
 * so a node's world matrix is its parent's world matrix times its own local one. Inverting that
 * matrix takes a reference-space point back into the node.
 */
#pragma once
#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Component by component, not a dot product.
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // Reads 0xRRGGBB: 0xFF8000 gives r 1, g 128/255 (about 0.5) and b 0. Bits above the lowest 24
    // are ignored; alpha comes from the second argument.
    static constexpr Color rgb(uint32_t hex, float a = 1) {
        return {((hex >> 16) & 0xFF) / 255.f, ((hex >> 8) & 0xFF) / 255.f, (hex & 0xFF) / 255.f, a};
    }
    constexpr Color withAlpha(float na) const { return {r, g, b, na}; }
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // top-left corner and size, y down
    // All four edges count as inside, so a point on the border shared by two rectangles is in
    // both.
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
    // Rectangles that do not meet give zero size, not a negative one: spans 0..10 and 20..25 yield
    // x 20 and w 0.
    Rect intersect(const Rect& o) const {
        float l = std::fmax(x, o.x), t = std::fmax(y, o.y);
        float r = std::fmin(x + w, o.x + o.w), b = std::fmin(y + h, o.y + o.h);
        return {l, t, std::fmax(0.f, r - l), std::fmax(0.f, b - t)};
    }
};

// Affine map from a node's local space (origin at its centre, y down) to reference space.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a*x + c*y + tx ; y' = b*x + d*y + ty
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    constexpr Affine operator*(const Affine& o) const {  // this ∘ o
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    bool invert(Affine& out) const {
        float det = a * d - b * c;
        // A determinant near zero, as with a zero scale, has no usable inverse; out is then left
        // untouched, so the result must be checked.
        if (std::fabs(det) < 1e-12f) return false;
        float id = 1.f / det;
        out.a = d * id; out.b = -b * id; out.c = -c * id; out.d = a * id;
        // Uses the inverted linear part just stored in out. With scale 2 and tx 10, out.a is 0.5
        // and out.tx is -5, so 10 maps back to 0.
        out.tx = -(out.a * tx + out.c * ty);
        out.ty = -(out.b * tx + out.d * ty);
        return true;
    }
    // Scales first, then rotates, then moves. As y points down, 90 degrees takes (1, 0) to (0, 1),
    // a clockwise turn on screen.
    static Affine trs(Vec2 t, float rotationDeg, Vec2 s) {
        float r = rotationDeg * 3.14159265358979f / 180.f;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }
};

// t is not clamped: lerp(10, 20, 1.5) is 25.
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 lerp(Vec2 a, Vec2 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
inline Color lerp(Color a, Color b, float t) { return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)}; }

}  // namespace engine
