/*
 * Turns an image's shape, fill and outline into renderer calls. A full shape goes straight to the
 * renderer's rectangle or ellipse call; a partial one is built as a polygon by outlinePolygon, cut
 * or swept by fillGeometry and sent as triangles. The ellipse points and the radial sweep are
 * measured from the local origin, so they count on it being the centre of the rect, with y
 * pointing down. The member vectors are working buffers that each use overwrites, which saves
 * allocating them again for every draw.
 */
#include "platform/engine/widgets/Image.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kCornerSegments = 8;
constexpr int kEllipseSegments = 64;

Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Keeps the part of a convex polygon where dot(p, n) <= d.
void clipHalfPlane(const std::vector<Vec2>& in, Vec2 n, float d, std::vector<Vec2>& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        Vec2 a = in[i], b = in[(i + 1) % in.size()];
        // Signed distances from the cutting line, negative on the kept side; this holds as
        // distance because callers pass unit normals. in and out must be different vectors.
        float da = a.x * n.x + a.y * n.y - d, db = b.x * n.x + b.y * n.y - d;
        if (da <= 0) out.push_back(a);
        if ((da < 0) != (db < 0) && da != db) {
            // For an edge from x = 0 to x = 100 cut at 25, da is -25 and db is 75, so t is 0.25.
            // Ends lying exactly on the line are left out here, since the test above has already
            // kept them.
            float t = da / (da - db);
            if (t > 0 && t < 1) out.push_back(lerp(a, b, t));
        }
    }
}

// Triangles of a convex polygon.
void fanConvex(const std::vector<Vec2>& poly, std::vector<Vec2>& tris) {
    // n points give n - 2 triangles, and fewer than three points give none.
    for (size_t i = 1; i + 1 < poly.size(); ++i) tris.insert(tris.end(), {poly[0], poly[i], poly[i + 1]});
}

// Triangles from centre through consecutive points of an open chain.
void fanChain(const std::vector<Vec2>& chain, Vec2 centre, std::vector<Vec2>& tris) {
    for (size_t i = 0; i + 1 < chain.size(); ++i) tris.insert(tris.end(), {centre, chain[i], chain[i + 1]});
}

// Where the ray from the origin at angle a (radians, y down) leaves a convex polygon around the origin.
Vec2 rayExit(const std::vector<Vec2>& poly, float a) {
    Vec2 dir{std::cos(a), std::sin(a)};
    float best = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
        Vec2 e = q - p;
        // Cross products solve dir * t = p + e * u for each edge. For a 100 by 50 rect and a ray
        // straight up, the top edge gives den 100, t 25 and u 0.5, so the exit is (0, -25).
        float den = dir.x * e.y - dir.y * e.x;
        if (std::fabs(den) < 1e-9f) continue;
        float t = (p.x * e.y - p.y * e.x) / den;       // distance along the ray
        float u = (p.x * dir.y - p.y * dir.x) / den;   // position along the edge
        // The slack on u lets a ray through a corner hit at least one of its two edges despite
        // rounding.
        if (t > 0 && u >= -1e-4f && u <= 1 + 1e-4f) best = std::max(best, t);
    }
    return dir * best;
}

}  // namespace

Image::Image(std::string name, Color c, Vec2 size) : Node(std::move(name)), color(c) {
    setSize(size);
    raycastTarget = true;
}

void Image::outlinePolygon(std::vector<Vec2>& out) const {
    out.clear();
    Rect r = localRect();
    if (shape == Shape::Ellipse) {
        for (int i = 0; i < kEllipseSegments; ++i) {
            float a = 2 * kPi * i / kEllipseSegments;
            out.push_back({std::cos(a) * r.w * 0.5f, std::sin(a) * r.h * 0.5f});
        }
        return;
    }
    // A radius of 50 on a 200 by 60 rect becomes 30, so opposite arcs meet but never cross.
    float rad = shape == Shape::RoundedRect ? std::clamp(cornerRadius, 0.f, std::min(r.w, r.h) * 0.5f) : 0.f;
    if (rad <= 0) {
        out = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
        return;
    }
    // Clockwise on screen (y down), starting with the top-right corner's arc.
    const Vec2 centres[4] = {{r.x + r.w - rad, r.y + rad}, {r.x + r.w - rad, r.y + r.h - rad},
                             {r.x + rad, r.y + r.h - rad}, {r.x + rad, r.y + rad}};
    for (int c = 0; c < 4; ++c) {
        // Each arc covers a quarter turn with 9 points, both ends included, 36 in all; the
        // straight sides arise from joining one arc's end to the next one's start.
        float a0 = -kPi * 0.5f + c * kPi * 0.5f;
        for (int i = 0; i <= kCornerSegments; ++i) {
            float a = a0 + kPi * 0.5f * i / kCornerSegments;
            out.push_back(centres[c] + Vec2{std::cos(a), std::sin(a)} * rad);
        }
    }
}

void Image::fillGeometry(std::vector<Vec2>& out) const {
    out.clear();
    float f = std::clamp(fillAmount, 0.f, 1.f);
    Rect r = localRect();
    if (f <= 0 || r.w <= 0 || r.h <= 0) return;
    std::vector<Vec2>& poly = poly_;
    std::vector<Vec2>& clipped = clipped_;
    outlinePolygon(poly);
    switch (fillMethod) {
        case FillMethod::Horizontal: {
            // x <= left + f*w, or from the right: -x <= -(right - f*w)
            if (!fillFromEnd) clipHalfPlane(poly, {1, 0}, r.x + f * r.w, clipped);
            else clipHalfPlane(poly, {-1, 0}, -(r.x + r.w - f * r.w), clipped);
            fanConvex(clipped, out);
            break;
        }
        case FillMethod::Vertical: {
            // With f = 0.25 on a rect from y = -50 to 50, this keeps y >= 25, the bottom quarter.
            if (!fillFromEnd) clipHalfPlane(poly, {0, -1}, -(r.y + r.h - f * r.h), clipped);
            else clipHalfPlane(poly, {0, 1}, r.y + f * r.h, clipped);
            fanConvex(clipped, out);
            break;
        }
        case FillMethod::Radial360: {
            // Sweep from the top; the shape is convex around its centre, so a fan from the centre
            // through the shape's corners inside the sweep covers exactly the filled part.
            float dirSign = fillFromEnd ? -1.f : 1.f;
            float start = -kPi * 0.5f, sweep = 2 * kPi * f;
            auto& pts = radial_;
            pts.clear();
            // The boundary points at both ends of the sweep are added explicitly, so the cut falls
            // at the exact angle and not at the nearest corner.
            pts.push_back({0.f, rayExit(poly, start)});
            for (Vec2 p : poly) {
                // Angle from the top in the direction of the sweep. The corner (50, -50) of a
                // square lies at 45 degrees clockwise, or at 315 anticlockwise after wrapping.
                float rel = (std::atan2(p.y, p.x) - start) * dirSign;
                rel = std::fmod(rel, 2 * kPi);
                if (rel < 0) rel += 2 * kPi;
                // The margin drops corners that coincide with either end point.
                if (rel > 1e-5f && rel < sweep - 1e-5f) pts.push_back({rel, p});
            }
            pts.push_back({sweep, rayExit(poly, start + dirSign * sweep)});
            // The outline starts at a corner of its own, so the points must be put in sweep order
            // before fanning. A quarter of a 100 by 100 square gives (0, -50), (50, -50), (50, 0):
            // two triangles.
            std::sort(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.first < b.first; });
            clipped.clear();
            for (auto& p : pts) clipped.push_back(p.second);
            fanChain(clipped, {0, 0}, out);
            break;
        }
    }
}

void Image::draw(Renderer& r, const DrawState& s) {
    Color c = times(color, tint);
    c.a *= s.alpha;
    Rect lr = localRect();
    if (c.a > 0 && fillAmount > 0) {
        if (fillAmount >= 1) {
            if (shape == Shape::Ellipse) r.fillEllipse(s.world, lr, c);
            else r.fillRect(s.world, lr, c, shape == Shape::RoundedRect ? cornerRadius : 0.f);
        } else {
            fillGeometry(tris_);
            if (!tris_.empty()) r.fillTriangles(s.world, tris_.data(), tris_.size(), c);
        }
    }
    // The outline follows the whole shape whatever fillAmount is, so an empty progress bar still
    // shows its frame.
    if (!outline || outlineThickness <= 0) return;
    Color oc = times(outlineColor, tint);
    oc.a *= s.alpha;
    if (oc.a <= 0) return;
    if (shape != Shape::Ellipse) {
        r.strokeRect(s.world, lr, oc, outlineThickness, shape == Shape::RoundedRect ? cornerRadius : 0.f);
        return;
    }
    // An ellipse ring: the outline polygon and the same polygon pulled in by the thickness.
    outlinePolygon(scratch_);
    tris_.clear();
    float rx = lr.w * 0.5f, ry = lr.h * 0.5f;
    // Scale factors for the inner edge: a radius of 50 with thickness 5 gives 0.9. A thickness
    // beyond the radius gives 0, which fills the ellipse, and the small floor avoids dividing by
    // zero.
    float ix = std::max(0.f, rx - outlineThickness) / std::max(rx, 1e-6f);
    float iy = std::max(0.f, ry - outlineThickness) / std::max(ry, 1e-6f);
    for (size_t i = 0; i < scratch_.size(); ++i) {
        Vec2 a = scratch_[i], b = scratch_[(i + 1) % scratch_.size()];
        Vec2 ai{a.x * ix, a.y * iy}, bi{b.x * ix, b.y * iy};
        // Each of the 64 segments is a four-sided piece made of two triangles.
        tris_.insert(tris_.end(), {a, b, bi, a, bi, ai});
    }
    r.fillTriangles(s.world, tris_.data(), tris_.size(), oc);
}

}  // namespace engine
