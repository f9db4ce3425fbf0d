#include "platform/sdl/SdlRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/engine/World.h"

namespace platform::sdl {

using engine::Affine;
using engine::Color;
using engine::Rect;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr size_t kTextureBudgetBytes = 48u << 20;
constexpr size_t kMaxTextures = 1024;
constexpr int kMaxRasterPx = 512;

SDL_Color toSdl(Color c) {
    auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Vertical and horizontal scale of an affine map.
float scaleY(const Affine& m) { return std::sqrt(m.c * m.c + m.d * m.d); }
float meanScale(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SdlFonts& fonts) : r_(renderer), fonts_(fonts) {
    verts_.reserve(1024);
}

SdlRenderer::~SdlRenderer() {
    for (auto& t : lru_)
        if (t.texture) SDL_DestroyTexture(t.texture);
}

size_t SdlRenderer::KeyHash::operator()(const KeyView& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    return h ^ (static_cast<size_t>(k.px) * 0x9E3779B97F4A7C15ull) ^ (k.bold ? 0x5bd1e995u : 0u);
}

int SdlRenderer::rasterSize(float px) {
    if (!(px > 0)) return 0;
    // Whole sizes (still text) render exactly, so they can be pixel aligned and stay sharp.
    if (px <= 20 || std::fabs(px - std::round(px)) < 0.01f) return std::clamp(static_cast<int>(std::lround(px)), 1, kMaxRasterPx);
    constexpr float step = 0.0392207f;  // ln(1.04): buckets 4% apart
    float bucket = std::round(std::log(px) / step);
    return std::min(kMaxRasterPx, static_cast<int>(std::lround(std::exp(bucket * step))));
}

void SdlRenderer::updateView() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r_, &w, &h) != 0 || w <= 0 || h <= 0) w = 1, h = 1;
    float s = std::min(w / engine::REFERENCE_WIDTH, h / engine::REFERENCE_HEIGHT);
    int vw = static_cast<int>(std::lround(engine::REFERENCE_WIDTH * s));
    int vh = static_cast<int>(std::lround(engine::REFERENCE_HEIGHT * s));
    int ox = (w - vw) / 2, oy = (h - vh) / 2;
    viewport_ = {ox, oy, vw, vh};
    view_ = {s, 0, 0, s, static_cast<float>(ox), static_cast<float>(oy)};
}

Vec2 SdlRenderer::toReference(Vec2 p) const {
    float s = view_.a > 0 ? view_.a : 1;
    return {(p.x - view_.tx) / s, (p.y - view_.ty) / s};
}

void SdlRenderer::beginFrame() {
    updateView();
    clips_.clear();
    clips_.push_back(viewport_);
    clipEmpty_ = viewport_.w <= 0 || viewport_.h <= 0;
    SDL_RenderSetClipRect(r_, &viewport_);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::endFrame() {
    clips_.clear();
    SDL_RenderSetClipRect(r_, nullptr);
}

void SdlRenderer::pushClip(const Rect& ref) {
    Vec2 a = view_.apply({ref.x, ref.y}), b = view_.apply({ref.x + ref.w, ref.y + ref.h});
    int x0 = static_cast<int>(std::floor(std::min(a.x, b.x))), y0 = static_cast<int>(std::floor(std::min(a.y, b.y)));
    int x1 = static_cast<int>(std::ceil(std::max(a.x, b.x))), y1 = static_cast<int>(std::ceil(std::max(a.y, b.y)));
    SDL_Rect top = clips_.empty() ? viewport_ : clips_.back();
    int l = std::max(x0, top.x), t = std::max(y0, top.y);
    int r = std::min(x1, top.x + top.w), btm = std::min(y1, top.y + top.h);
    SDL_Rect c{l, t, std::max(0, r - l), std::max(0, btm - t)};
    clips_.push_back(c);
    clipEmpty_ = c.w == 0 || c.h == 0;
    SDL_RenderSetClipRect(r_, &c);
}

void SdlRenderer::popClip() {
    if (clips_.size() > 1) clips_.pop_back();
    const SDL_Rect& c = clips_.empty() ? viewport_ : clips_.back();
    clipEmpty_ = c.w == 0 || c.h == 0;
    SDL_RenderSetClipRect(r_, &c);
}

void SdlRenderer::vertex(Vec2 p, SDL_Color c, float u, float v) {
    verts_.push_back(SDL_Vertex{{p.x, p.y}, c, {u, v}});
}

void SdlRenderer::flush(SDL_Texture* texture, const int* indices, int indexCount) {
    if (!verts_.empty()) SDL_RenderGeometry(r_, texture, verts_.data(), static_cast<int>(verts_.size()), indices, indexCount);
    verts_.clear();
}

int SdlRenderer::cornerSegments(const Affine& m, float radius) const {
    float px = radius * meanScale(m);
    return std::clamp(static_cast<int>(px / 2.5f) + 2, 2, 24);
}

void SdlRenderer::roundedContour(const Rect& r, float rad, int segs, std::vector<Vec2>& out) const {
    out.clear();
    if (rad <= 0 || segs <= 0) {
        out.insert(out.end(), {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}});
        return;
    }
    const Vec2 centres[4] = {{r.x + r.w - rad, r.y + rad}, {r.x + r.w - rad, r.y + r.h - rad},
                             {r.x + rad, r.y + r.h - rad}, {r.x + rad, r.y + rad}};
    for (int c = 0; c < 4; ++c) {
        float a0 = -kPi * 0.5f + c * kPi * 0.5f;
        for (int i = 0; i <= segs; ++i) {
            float a = a0 + kPi * 0.5f * i / segs;
            out.push_back(centres[c] + Vec2{std::cos(a), std::sin(a)} * rad);
        }
    }
}

void SdlRenderer::fillConvex(const std::vector<Vec2>& in, SDL_Color c) {
    // Drop repeated points: they have no edge normal.
    pixels_.clear();
    for (Vec2 p : in)
        if (pixels_.empty() || (p - pixels_.back()).length() > 0.01f) pixels_.push_back(p);
    while (pixels_.size() > 1 && (pixels_.front() - pixels_.back()).length() <= 0.01f) pixels_.pop_back();
    size_t n = pixels_.size();
    if (n < 3) return;
    float area = 0;
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = pixels_[i], b = pixels_[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    if (std::fabs(area) < 1e-4f) return;
    float side = area > 0 ? 1.f : -1.f;  // turns the left-hand edge normal outward
    auto normal = [&](Vec2 a, Vec2 b) {
        Vec2 e = b - a;
        float len = e.length();
        return Vec2{e.y / len, -e.x / len} * side;
    };
    inner_.resize(n);
    outer_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 prev = pixels_[(i + n - 1) % n], cur = pixels_[i], next = pixels_[(i + 1) % n];
        Vec2 n1 = normal(prev, cur), n2 = normal(cur, next);
        Vec2 mid = n1 + n2;
        float len = mid.length();
        mid = len > 1e-6f ? mid / len : n1;
        float d = std::max(mid.x * n1.x + mid.y * n1.y, 0.25f);
        Vec2 off = mid * (0.5f / d);
        inner_[i] = cur - off;
        outer_[i] = cur + off;
    }
    SDL_Color edge = c;
    edge.a = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        vertex(inner_[0], c);
        vertex(inner_[i], c);
        vertex(inner_[i + 1], c);
    }
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        vertex(inner_[i], c);
        vertex(outer_[i], edge);
        vertex(outer_[j], edge);
        vertex(inner_[i], c);
        vertex(outer_[j], edge);
        vertex(inner_[j], c);
    }
    flush();
}

void SdlRenderer::fillRect(const Affine& m, const Rect& r, Color color, float radius) {
    if (clipped() || r.w <= 0 || r.h <= 0 || color.a <= 0) return;
    Affine full = view_ * m;
    SDL_Color c = toSdl(color);
    radius = std::clamp(radius, 0.f, std::min(r.w, r.h) * 0.5f);
    if (radius <= 0 && full.b == 0 && full.c == 0) {
        // Axis aligned: two crisp triangles, no feathering.
        Vec2 a = full.apply({r.x, r.y}), b = full.apply({r.x + r.w, r.y + r.h});
        vertex(a, c);
        vertex({b.x, a.y}, c);
        vertex(b, c);
        vertex(a, c);
        vertex(b, c);
        vertex({a.x, b.y}, c);
        flush();
        return;
    }
    roundedContour(r, radius, radius > 0 ? cornerSegments(full, radius) : 0, local_);
    contour_.clear();
    for (Vec2 p : local_) contour_.push_back(full.apply(p));
    fillConvex(contour_, c);
}

void SdlRenderer::strokeRect(const Affine& m, const Rect& r, Color color, float t, float radius) {
    if (clipped() || r.w <= 0 || r.h <= 0 || color.a <= 0 || t <= 0) return;
    if (t * 2 >= std::min(r.w, r.h)) {
        fillRect(m, r, color, radius);
        return;
    }
    Affine full = view_ * m;
    SDL_Color c = toSdl(color);
    radius = std::clamp(radius, 0.f, std::min(r.w, r.h) * 0.5f);
    int segs = radius > 0 ? cornerSegments(full, radius) : 0;
    roundedContour(r, radius, segs, local_);
    Rect in{r.x + t, r.y + t, r.w - 2 * t, r.h - 2 * t};
    float innerRadius = std::max(0.f, radius - t);
    // Same point count inside and out; a zero inner radius repeats the corner point.
    std::vector<Vec2>& inside = contour_;
    inside.clear();
    if (segs > 0) {
        const Vec2 centres[4] = {{in.x + in.w - innerRadius, in.y + innerRadius}, {in.x + in.w - innerRadius, in.y + in.h - innerRadius},
                                 {in.x + innerRadius, in.y + in.h - innerRadius}, {in.x + innerRadius, in.y + innerRadius}};
        for (int k = 0; k < 4; ++k) {
            float a0 = -kPi * 0.5f + k * kPi * 0.5f;
            for (int i = 0; i <= segs; ++i) {
                float a = a0 + kPi * 0.5f * i / segs;
                inside.push_back(centres[k] + Vec2{std::cos(a), std::sin(a)} * innerRadius);
            }
        }
    } else {
        roundedContour(in, 0, 0, inside);
    }
    size_t n = local_.size();
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        Vec2 o0 = full.apply(local_[i]), o1 = full.apply(local_[j]);
        Vec2 i0 = full.apply(inside[i]), i1 = full.apply(inside[j]);
        vertex(o0, c);
        vertex(o1, c);
        vertex(i1, c);
        vertex(o0, c);
        vertex(i1, c);
        vertex(i0, c);
    }
    flush();
}

void SdlRenderer::fillEllipse(const Affine& m, const Rect& r, Color color) {
    if (clipped() || r.w <= 0 || r.h <= 0 || color.a <= 0) return;
    Affine full = view_ * m;
    float rpx = (r.w + r.h) * 0.25f * meanScale(full);
    int segs = std::clamp(static_cast<int>(2 * kPi * rpx / 5), 16, 160);
    Vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    contour_.clear();
    for (int i = 0; i < segs; ++i) {
        float a = 2 * kPi * i / segs;
        contour_.push_back(full.apply(centre + Vec2{std::cos(a) * r.w * 0.5f, std::sin(a) * r.h * 0.5f}));
    }
    fillConvex(contour_, toSdl(color));
}

void SdlRenderer::fillTriangles(const Affine& m, const Vec2* pts, size_t count, Color color) {
    if (clipped() || count < 3 || color.a <= 0) return;
    Affine full = view_ * m;
    SDL_Color c = toSdl(color);
    size_t n = count - count % 3;
    for (size_t i = 0; i < n; ++i) vertex(full.apply(pts[i]), c);
    flush();
}

void SdlRenderer::evict() {
    while (!lru_.empty() && (lru_.size() > kMaxTextures || textureBytes_ > kTextureBudgetBytes)) {
        TextTexture& t = lru_.back();
        index_.erase(KeyView{t.text, t.px, t.bold});
        textureBytes_ -= static_cast<size_t>(t.w) * t.h * 4;
        if (t.texture) SDL_DestroyTexture(t.texture);
        lru_.pop_back();
    }
}

const SdlRenderer::TextTexture* SdlRenderer::textTexture(std::string_view utf8, int px, bool bold) {
    if (auto it = index_.find(KeyView{utf8, px, bold}); it != index_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return &*it->second;
    }
    TTF_Font* font = fonts_.font(px, bold);
    if (!font) {
        if (!warnedNoFont_) log::warn("no font: text is not drawn");
        warnedNoFont_ = true;
        return nullptr;
    }
    TextTexture t;
    t.text.assign(utf8);
    t.px = px;
    t.bold = bold;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, t.text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    t.texture = SDL_CreateTextureFromSurface(r_, s);
    t.w = s->w;
    t.h = s->h;
    SDL_FreeSurface(s);
    if (!t.texture) return nullptr;
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    lru_.push_front(std::move(t));
    TextTexture& front = lru_.front();
    index_.emplace(KeyView{front.text, front.px, front.bold}, lru_.begin());
    textureBytes_ += static_cast<size_t>(front.w) * front.h * 4;
    evict();
    return lru_.empty() ? nullptr : &lru_.front();
}

void SdlRenderer::drawText(const Affine& m, Vec2 topLeft, std::string_view utf8, float size, Color color, bool bold) {
    if (clipped() || utf8.empty() || size <= 0 || color.a <= 0) return;
    if (utf8.find_first_not_of(" \t") == std::string_view::npos) return;
    Affine full = view_ * m;
    float exact = size * scaleY(full);
    int px = rasterSize(exact);
    if (px < 2) return;  // below two pixels it is noise
    const TextTexture* t = textTexture(utf8, px, bold);
    if (!t) return;
    float unitsPerPixel = size / static_cast<float>(px);
    float w = t->w * unitsPerPixel, h = t->h * unitsPerPixel;
    Vec2 p0 = full.apply(topLeft), p1 = full.apply({topLeft.x + w, topLeft.y});
    Vec2 p2 = full.apply({topLeft.x + w, topLeft.y + h}), p3 = full.apply({topLeft.x, topLeft.y + h});
    if (full.b == 0 && full.c == 0 && std::fabs(exact - px) < 0.01f) {
        // Unrotated at its raster size: land texels on pixels to keep the glyphs sharp.
        Vec2 snap{std::round(p0.x) - p0.x, std::round(p0.y) - p0.y};
        p0 += snap, p1 += snap, p2 += snap, p3 += snap;
    }
    SDL_Color c = toSdl(color);
    vertex(p0, c, 0, 0);
    vertex(p1, c, 1, 0);
    vertex(p2, c, 1, 1);
    vertex(p3, c, 0, 1);
    static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
    flush(t->texture, kQuad, 6);
}

}  // namespace platform::sdl
