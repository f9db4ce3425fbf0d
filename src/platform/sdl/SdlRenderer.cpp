#include "platform/sdl/SdlRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/Log.h"
#include "platform/engine/World.h"

namespace platform::sdl {

using engine::Affine;
using engine::Color;
using engine::Rect;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265358979f;
// Lines in textures of their own are the ones seen once or twice (or too large for the atlas):
// a small budget keeps a long session's memory flat.
constexpr size_t kTextureBudgetBytes = 16u << 20;
constexpr size_t kMaxTextures = 512;
constexpr int kMaxRasterPx = 512;

SDL_Color toSdl(Color c) {
    auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Vertical and horizontal scale of an affine map.
float scaleY(const Affine& m) { return std::sqrt(m.c * m.c + m.d * m.d); }
float meanScale(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

// Close enough to a rotation and uniform scale that a disc, mapped through it, still has an edge
// ramp of about one pixel all round.
bool nearlySimilar(const Affine& m) {
    float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = scaleY(m);
    if (!(sx > 0 && sy > 0)) return false;
    float ratio = sx / sy, skew = std::fabs(m.a * m.c + m.b * m.d) / (sx * sy);
    return ratio > 0.8f && ratio < 1.25f && skew < 0.2f;
}

// Local distances that move half a pixel across a line along local y (x) and one along local x (y).
Vec2 halfPixel(const Affine& m) {
    float det = std::fabs(m.a * m.d - m.b * m.c);
    return {0.5f * scaleY(m) / det, 0.5f * std::sqrt(m.a * m.a + m.b * m.b) / det};
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SdlFonts& fonts) : r_(renderer), fonts_(fonts), atlas_(renderer) {
    verts_.reserve(16384);
    indices_.reserve(32768);
    // SDL's own rasteriser leaves seams between textured pieces and pays per pixel, not per
    // triangle: it draws tessellated shapes.
    SDL_RendererInfo info{};
    useAtlas_ = SDL_GetRendererInfo(r_, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE);
    keepLayers_ = useAtlas_ && SDL_RenderTargetSupported(r_);
}

SdlRenderer::~SdlRenderer() {
    for (auto& t : lru_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
    if (keptTexture_) SDL_DestroyTexture(keptTexture_);
}

void SdlRenderer::retire(SDL_Texture* t) {
    if (t) retired_.push_back(t);
}

void SdlRenderer::setKeepLayers(bool on) {
    keepLayers_ = on && useAtlas_ && SDL_RenderTargetSupported(r_);
    kept_ = KeptLayers();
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
    // The last frame was presented: what it gave up is no longer used.
    for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
    retired_.clear();
    clips_.clear();
    clips_.push_back(viewport_);
    clipEmpty_ = viewport_.w <= 0 || viewport_.h <= 0;
    verts_.clear();
    indices_.clear();
    pieces_.clear();
    pieceVertex_ = pieceIndex_ = 0;
    texture_ = nullptr;
    callOpen_ = false;
    atlas_.beginFrame();
    shapes_ = useAtlas_ ? atlas_.texture() : nullptr;
    // The atlas started over: glyphs are placed again as they are drawn, and only those.
    if (glyphGeneration_ != atlas_.generation()) glyphs_.clear();
    glyphGeneration_ = atlas_.generation();
    white_ = atlas_.white();
    clipApplied_ = false;
    SDL_GetRendererOutputSize(r_, &outputW_, &outputH_);
    if (keepLayers_)
        kept_.beginFrame(CallHash().add(outputW_).add(outputH_).add(viewport_).value(), outputW_, outputH_,
                         static_cast<double>(viewport_.w) * viewport_.h);
    applyClip(viewport_);
}

bool SdlRenderer::prepareKept(int w, int h) {
    if (keptTexture_ && keptW_ == w && keptH_ == h) return true;
    if (keptTexture_) SDL_DestroyTexture(keptTexture_);
    keptTexture_ = w > 0 && h > 0 ? SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h) : nullptr;
    if (!keptTexture_) {
        log::warn(std::string("no texture to keep repeated draws in: ") + SDL_GetError());
        keepLayers_ = false;
        return false;
    }
    keptW_ = w, keptH_ = h;
    ++texturesCreated_;
    // Copied one texel per pixel over what is there: no filtering, no blending.
    SDL_SetTextureBlendMode(keptTexture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(keptTexture_, SDL_ScaleModeNearest);
    return true;
}

void SdlRenderer::onCall(uint64_t hash) {
    closeCall();
    if (!keepLayers_) return;
    // The clip decides pixels too.
    callHash_ = CallHash().add(hash).add(clips_.empty() ? viewport_ : clips_.back()).value();
    callBox_ = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    callArea_ = 0;
    callOpen_ = true;
}

void SdlRenderer::closeCall() {
    closePiece();
    if (!callOpen_) return;
    callOpen_ = false;
    KeptLayers::Box b = callBox_;
    if (b.x0 >= b.x1 || b.y0 >= b.y1) b = {0, 0, 0, 0};
    kept_.call(callHash_, b, callArea_);
}

void SdlRenderer::closePiece() {
    if (indices_.size() > pieceIndex_) {
        const SDL_Rect& c = appliedClip_;
        pieces_.push_back({keepLayers_ ? kept_.calls() : 0, texture_, c, static_cast<uint32_t>(pieceVertex_),
                           static_cast<uint32_t>(verts_.size()), static_cast<uint32_t>(pieceIndex_),
                           static_cast<uint32_t>(indices_.size())});
        if (callOpen_) {
            // The pixels the call may touch: its vertices' box, a pixel wider, within the clip.
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (size_t i = pieceVertex_; i < verts_.size(); ++i) {
                const SDL_FPoint& p = verts_[i].position;
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
            KeptLayers::Box& b = callBox_;
            b.x0 = std::min(b.x0, std::max(static_cast<int>(std::floor(x0)) - 1, c.x));
            b.y0 = std::min(b.y0, std::max(static_cast<int>(std::floor(y0)) - 1, c.y));
            b.x1 = std::max(b.x1, std::min(static_cast<int>(std::ceil(x1)) + 1, c.x + c.w));
            b.y1 = std::max(b.y1, std::min(static_cast<int>(std::ceil(y1)) + 1, c.y + c.h));
        }
    }
    pieceVertex_ = verts_.size();
    pieceIndex_ = indices_.size();
}




SDL_Rect SdlRenderer::mirrored(const SDL_Rect& c) const { return {c.x, keptH_ - c.y - c.h, c.w, c.h}; }


void SdlRenderer::endFrame() {
    closeCall();
    submit(keepLayers_ ? kept_.endFrame() : KeptLayers::Use::Draw);
    clips_.clear();
    clipApplied_ = false;
}

void SdlRenderer::submit(KeptLayers::Use use) {
    atlas_.upload();
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    if (use == KeptLayers::Use::Build) {
        if (prepareKept(outputW_, outputH_) && SDL_SetRenderTarget(r_, keptTexture_) == 0) {
            // As the backend clears the window before a frame.
            SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
            SDL_RenderSetClipRect(r_, nullptr);
            SDL_RenderClear(r_);
            for (const Piece& p : pieces_)
                if (kept_.kept(p.call))
                    for (uint32_t i = p.vertex0; i < p.vertex1; ++i) verts_[i].position.y = static_cast<float>(keptH_) - verts_[i].position.y;
            sendPieces(use, true);
            SDL_SetRenderTarget(r_, nullptr);
        } else {
            kept_.cancel();
            use = KeptLayers::Use::Draw;
        }
    }
    if (use != KeptLayers::Use::Draw) {
        SDL_RenderSetClipRect(r_, nullptr);
        SDL_RenderCopyEx(r_, keptTexture_, nullptr, nullptr, 0, nullptr, SDL_FLIP_VERTICAL);
    }
    sent_ = {};
    sent_.keptCopied = use != KeptLayers::Use::Draw;
    sendPieces(use, false);
    SDL_RenderSetClipRect(r_, nullptr);
}

void SdlRenderer::sendPieces(KeptLayers::Use use, bool intoKept) {
    // Runs of pieces with one texture and clip go as one batch; indices are into the frame's
    // vertices, so one array serves every batch.
    const int vertices = static_cast<int>(verts_.size());
    bool clipSent = false;
    SDL_Rect sentClip{0, 0, 0, 0};
    auto send = [&](SDL_Texture* texture, const SDL_Rect& clip) {
        if (sendIndices_.empty()) return;
        const SDL_Rect c = intoKept ? mirrored(clip) : clip;
        if (!clipSent || !SDL_RectEquals(&c, &sentClip)) {
            SDL_RenderSetClipRect(r_, &c);
            sentClip = c;
            clipSent = true;
        }
        SDL_RenderGeometry(r_, texture, verts_.data(), vertices, sendIndices_.data(), static_cast<int>(sendIndices_.size()));
        if (!intoKept) ++sent_.batches, sent_.triangles += sendIndices_.size() / 3;
        sendIndices_.clear();
    };
    SDL_Texture* texture = nullptr;
    SDL_Rect clip{0, 0, 0, 0};
    for (const Piece& p : pieces_) {
        const bool kept = use != KeptLayers::Use::Draw && kept_.kept(p.call);
        if (kept != intoKept) continue;
        if (!sendIndices_.empty() && (p.texture != texture || !SDL_RectEquals(&p.clip, &clip))) send(texture, clip);
        texture = p.texture, clip = p.clip;
        sendIndices_.insert(sendIndices_.end(), indices_.begin() + p.index0, indices_.begin() + p.index1);
    }
    send(texture, clip);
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
    if (!clipEmpty_) applyClip(c);
}

void SdlRenderer::popClip() {
    if (clips_.size() > 1) clips_.pop_back();
    const SDL_Rect c = clips_.empty() ? viewport_ : clips_.back();
    clipEmpty_ = c.w == 0 || c.h == 0;
    if (!clipEmpty_) applyClip(c);
}

int SdlRenderer::vertex(Vec2 p, SDL_Color c) {
    verts_.push_back(SDL_Vertex{{p.x, p.y}, c, white_});
    return static_cast<int>(verts_.size()) - 1;
}

int SdlRenderer::vertex(Vec2 p, SDL_Color c, float u, float v) {
    verts_.push_back(SDL_Vertex{{p.x, p.y}, c, {u, v}});
    return static_cast<int>(verts_.size()) - 1;
}

void SdlRenderer::quad(int v) {
    triangle(v, v + 1, v + 2);
    triangle(v, v + 2, v + 3);
}

void SdlRenderer::triangle(int a, int b, int c) {
    if (callOpen_) {
        const SDL_FPoint &p = verts_[a].position, &q = verts_[b].position, &r = verts_[c].position;
        callArea_ += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5;
    }
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

void SdlRenderer::useTexture(SDL_Texture* texture) {
    if (texture == texture_) return;
    closePiece();
    texture_ = texture;
}


void SdlRenderer::applyClip(const SDL_Rect& c) {
    if (clipApplied_ && SDL_RectEquals(&c, &appliedClip_)) return;
    closePiece();  // what came before was clipped by the previous rectangle
    appliedClip_ = c;
    clipApplied_ = true;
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
    useTexture(shapes_);
    const int in0 = static_cast<int>(verts_.size()), out0 = in0 + static_cast<int>(n);
    for (size_t i = 0; i < n; ++i) vertex(inner_[i], c);
    for (size_t i = 0; i < n; ++i) vertex(outer_[i], edge);
    for (int i = 1; i + 1 < static_cast<int>(n); ++i) triangle(in0, in0 + i, in0 + i + 1);
    for (int i = 0; i < static_cast<int>(n); ++i) {
        int j = (i + 1) % static_cast<int>(n);
        triangle(in0 + i, out0 + i, out0 + j);
        triangle(in0 + i, out0 + j, in0 + j);
    }
}

const SdlRenderer::MeshShape& SdlRenderer::meshShape(const Vec2* pts, size_t n) {
    // A point at a time (its two floats as one word): shapes are hashed on every drawing.
    uint64_t key = 0x9E3779B97F4A7C15ull ^ n;
    for (size_t i = 0; i < n; ++i) {
        uint64_t v;
        static_assert(sizeof v == sizeof(Vec2));
        std::memcpy(&v, &pts[i], sizeof v);
        key = (key ^ v) * 0xff51afd7ed558ccdull;
        key ^= key >> 32;
    }
    if (auto it = meshes_.find(key); it != meshes_.end() && it->second.points.size() == n &&
                                     std::equal(pts, pts + n, it->second.points.begin()))
        return it->second;
    // Kept from its second drawing on: shapes that change every frame (a lightning bolt, a fill
    // being animated) never churn the cache.
    MeshShape* out = &meshScratch_;
    if (std::find(meshSeen_.begin(), meshSeen_.end(), key) != meshSeen_.end()) {
        if (meshes_.size() >= kMaxMeshes) {
            meshes_.erase(meshOrder_.front());
            meshOrder_.pop_front();
        }
        auto [it, added] = meshes_.insert_or_assign(key, MeshShape{});
        if (added) meshOrder_.push_back(key);
        out = &it->second;
    } else {
        meshSeen_[meshSeenNext_] = key;
        meshSeenNext_ = (meshSeenNext_ + 1) % meshSeen_.size();
    }
    MeshShape& m = *out;
    m.points.assign(pts, pts + n);
    m.corners.clear();
    m.tris.clear();
    m.outline.clear();
    // Join points that meet (to 1/256 unit: a shape's own rounding must not open a seam) into
    // corners.
    keys_.resize(n);
    order_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        keys_[i] = {std::lround(pts[i].x * 256.f), std::lround(pts[i].y * 256.f)};
        order_[i] = static_cast<int>(i);
    }
    std::sort(order_.begin(), order_.end(), [&](int a, int b) { return keys_[a] < keys_[b]; });
    corner_.resize(n);
    for (size_t k = 0; k < n; ++k) {
        if (k == 0 || keys_[order_[k]] != keys_[order_[k - 1]]) m.corners.push_back(pts[order_[k]]);
        corner_[order_[k]] = static_cast<int>(m.corners.size()) - 1;
    }
    // Triangles with an area, and their edges, each with the corners in ascending order.
    edges_.clear();
    for (size_t i = 0; i + 2 < n; i += 3) {
        const int a = corner_[i], b = corner_[i + 1], d = corner_[i + 2];
        const Vec2 pa = m.corners[a], pb = m.corners[b], pd = m.corners[d];
        if (std::fabs((pb.x - pa.x) * (pd.y - pa.y) - (pd.x - pa.x) * (pb.y - pa.y)) < 1e-6f) continue;
        m.tris.insert(m.tris.end(), {a, b, d});
        edges_.push_back({std::min(a, b), std::max(a, b), d});
        edges_.push_back({std::min(b, d), std::max(b, d), a});
        edges_.push_back({std::min(d, a), std::max(d, a), b});
    }
    // The outline: the edges of one triangle only.
    std::sort(edges_.begin(), edges_.end(), [](const MeshEdge& x, const MeshEdge& y) {
        return x.a < y.a || (x.a == y.a && x.b < y.b);
    });
    auto same = [&](size_t i, size_t j) { return edges_[i].a == edges_[j].a && edges_[i].b == edges_[j].b; };
    for (size_t k = 0; k < edges_.size(); ++k)
        if (!(k > 0 && same(k - 1, k)) && !(k + 1 < edges_.size() && same(k + 1, k))) m.outline.push_back(edges_[k]);
    return m;
}

void SdlRenderer::fillMesh(const Affine& full, const Vec2* pts, size_t count, SDL_Color c) {
    const size_t n = count - count % 3;
    if (n < 3) return;
    const MeshShape& m = meshShape(pts, n);
    if (m.tris.empty()) return;
    // Each outline corner moves half a pixel out (the fringe's outer rim) and in (where the
    // solid part ends), along the mitre of its outline edges.
    const size_t cn = m.corners.size();
    corners_.resize(cn);
    for (size_t i = 0; i < cn; ++i) corners_[i] = full.apply(m.corners[i]);
    offsets_.assign(cn, Vec2{0, 0});
    outlineCount_.assign(cn, 0);
    for (const MeshEdge& e : m.outline) {
        const Vec2 pa = corners_[e.a], d = corners_[e.b] - pa, away = corners_[e.third] - pa;
        const float len = d.length();
        if (!(len > 1e-6f)) continue;
        Vec2 nrm{d.y / len, -d.x / len};
        if (nrm.x * away.x + nrm.y * away.y > 0) nrm = nrm * -1.f;
        for (int corner : {e.a, e.b}) {
            offsets_[corner] += nrm;
            ++outlineCount_[corner];
        }
    }
    inner_.assign(corners_.begin(), corners_.end());
    for (size_t i = 0; i < cn; ++i) {
        if (outlineCount_[i] == 0) continue;
        // The summed normals of two edges: the mitre direction, half a pixel from each edge;
        // at a sharp point (the tip of a heart) at most a pixel, so that it grows no spike.
        const Vec2 sum = offsets_[i];
        const float len = sum.length();
        Vec2 off{0, 0};
        if (len > 1e-6f) {
            const float cosHalf = outlineCount_[i] == 2 ? std::max(len * 0.5f, 0.5f) : 1.f;
            off = sum / len * (0.5f / cosHalf);
        }
        offsets_[i] = off;
        inner_[i] = corners_[i] - off;
    }
    SDL_Color edge = c;
    edge.a = 0;
    useTexture(shapes_);
    const int base = static_cast<int>(verts_.size());
    for (size_t i = 0; i < cn; ++i) vertex(inner_[i], c);
    for (size_t t = 0; t < m.tris.size(); t += 3) triangle(base + m.tris[t], base + m.tris[t + 1], base + m.tris[t + 2]);
    for (const MeshEdge& e : m.outline) {
        const int oa = vertex(corners_[e.a] + offsets_[e.a], edge);
        const int ob = vertex(corners_[e.b] + offsets_[e.b], edge);
        triangle(base + e.a, oa, ob);
        triangle(base + e.a, ob, base + e.b);
    }
}

void SdlRenderer::fillRect(const Affine& m, const Rect& r, Color color, float radius) {
    onCall(CallHash().add('f').add(m).add(r).add(color).add(radius).value());
    if (clipped() || r.w <= 0 || r.h <= 0 || color.a <= 0) return;
    Affine full = view_ * m;
    SDL_Color c = toSdl(color);
    radius = std::clamp(radius, 0.f, std::min(r.w, r.h) * 0.5f);
    if (radius <= 0 && full.b == 0 && full.c == 0) {
        // Axis aligned: two crisp triangles, no feathering.
        Vec2 a = full.apply({r.x, r.y}), b = full.apply({r.x + r.w, r.y + r.h});
        useTexture(shapes_);
        int v = vertex(a, c);
        vertex({b.x, a.y}, c);
        vertex(b, c);
        vertex({a.x, b.y}, c);
        quad(v);
        return;
    }
    if (radius > 0 && fillRoundedFromDisc(full, r, radius, c)) return;
    roundedContour(r, radius, radius > 0 ? cornerSegments(full, radius) : 0, local_);
    contour_.clear();
    for (Vec2 p : local_) contour_.push_back(full.apply(p));
    fillConvex(contour_, c);
}

bool SdlRenderer::fillRoundedFromDisc(const Affine& full, const Rect& r, float radius, SDL_Color c) {
    if (!shapes_ || !nearlySimilar(full)) return false;
    const SdlAtlas::Disc* disc = atlas_.disc(radius * meanScale(full));
    if (!disc) return false;
    // Nine pieces: each corner a quadrant of the disc, each side the disc's profile through its
    // centre (the same ramp a straight edge has), the middle opaque. The quadrants span from
    // the corner centre to half a pixel outside the edge, where the ramp ends.
    const Vec2 e = halfPixel(full);
    float xs[4] = {r.x - e.x, r.x + radius, r.x + r.w - radius, r.x + r.w + e.x};
    float ys[4] = {r.y - e.y, r.y + radius, r.y + r.h - radius, r.y + r.h + e.y};
    // A pill's corners meet: make them meet exactly.
    xs[2] = std::max(xs[2], xs[1]);
    ys[2] = std::max(ys[2], ys[1]);
    const float us[4] = {disc->u + disc->extent, disc->u, disc->u, disc->u + disc->extent};
    const float vs[4] = {disc->v + disc->extent, disc->v, disc->v, disc->v + disc->extent};
    useTexture(shapes_);
    const int v0 = static_cast<int>(verts_.size());
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) vertex(full.apply({xs[i], ys[j]}), c, us[i], vs[j]);
    for (int j = 0; j < 3; ++j) {
        if (j == 1 && ys[2] == ys[1]) continue;
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && xs[2] == xs[1]) continue;
            const int a = v0 + j * 4 + i;
            triangle(a, a + 1, a + 5);
            triangle(a, a + 5, a + 4);
        }
    }
    return true;
}

bool SdlRenderer::strokeRoundedFromRing(const Affine& full, const Rect& r, float t, float radius, SDL_Color c) {
    if (!shapes_ || radius <= t || !nearlySimilar(full)) return false;
    const float scale = meanScale(full);
    const SdlAtlas::Disc* ring = atlas_.ring(radius * scale, (radius - t) * scale);
    if (!ring) return false;
    useTexture(shapes_);
    // Each corner is the part of its square outside the chord between the ends of the inner
    // arc (the inner arc bulges past that chord, so the ring's quarter is all there); the
    // sides are plain quads, sharing those ends.
    const float x0 = r.x, x1 = r.x + r.w, y0 = r.y, y1 = r.y + r.h;
    const float cxs[2] = {x0 + radius, std::max(x1 - radius, x0 + radius)};
    const float cys[2] = {y0 + radius, std::max(y1 - radius, y0 + radius)};
    const float in = (radius - t) / radius;
    for (int k = 0; k < 4; ++k) {
        const bool right = k == 1 || k == 2, bottom = k >= 2;
        const float cx = cxs[right], cy = cys[bottom];
        const float ox = right ? x1 : x0, ix = right ? x1 - t : x0 + t, oy = bottom ? y1 : y0, iy = bottom ? y1 - t : y0 + t;
        // Corner, then round the outline; each point is computed as the side that shares it does.
        const float pts[5][4] = {{ox, oy, 1, 1}, {cx, oy, 0, 1}, {cx, iy, 0, in}, {ix, cy, in, 0}, {ox, cy, 1, 0}};
        const int v0 = static_cast<int>(verts_.size());
        for (const auto& p : pts)
            vertex(full.apply({p[0], p[1]}), c, ring->u + ring->extent * p[2], ring->v + ring->extent * p[3]);
        triangle(v0, v0 + 1, v0 + 2);
        triangle(v0, v0 + 2, v0 + 3);
        triangle(v0, v0 + 3, v0 + 4);
    }
    auto side = [&](float ax, float ay, float bx, float by) {
        if (bx <= ax || by <= ay) return;
        int v = vertex(full.apply({ax, ay}), c);
        vertex(full.apply({bx, ay}), c);
        vertex(full.apply({bx, by}), c);
        vertex(full.apply({ax, by}), c);
        quad(v);
    };
    side(cxs[0], y0, cxs[1], y0 + t);
    side(cxs[0], y1 - t, cxs[1], y1);
    side(x0, cys[0], x0 + t, cys[1]);
    side(x1 - t, cys[0], x1, cys[1]);
    return true;
}

void SdlRenderer::strokeRect(const Affine& m, const Rect& r, Color color, float t, float radius) {
    onCall(CallHash().add('s').add(m).add(r).add(color).add(t).add(radius).value());
    if (clipped() || r.w <= 0 || r.h <= 0 || color.a <= 0 || t <= 0) return;
    if (t * 2 >= std::min(r.w, r.h)) {
        fillRect(m, r, color, radius);
        return;
    }
    Affine full = view_ * m;
    SDL_Color c = toSdl(color);
    radius = std::clamp(radius, 0.f, std::min(r.w, r.h) * 0.5f);
    if (radius > 0 && strokeRoundedFromRing(full, r, t, radius, c)) return;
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
    const size_t n = local_.size();
    mesh_.clear();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        mesh_.insert(mesh_.end(), {local_[i], local_[j], inside[j], local_[i], inside[j], inside[i]});
    }
    fillMesh(full, mesh_.data(), mesh_.size(), c);
}

void SdlRenderer::fillEllipse(const Affine& m, const Rect& r, Color color) {
    onCall(CallHash().add('e').add(m).add(r).add(color).value());
    if (clipped() || r.w <= 0 || r.h <= 0 || color.a <= 0) return;
    Affine full = view_ * m;
    float rpx = (r.w + r.h) * 0.25f * meanScale(full);
    if (shapes_ && nearlySimilar(full)) {
        const float sx = std::sqrt(full.a * full.a + full.b * full.b), sy = scaleY(full);
        const float ratio = (r.w * sx) / (r.h * sy);
        const SdlAtlas::Disc* disc = ratio > 0.9f && ratio < 1.1f ? atlas_.disc(rpx) : nullptr;
        if (disc) {
            // A round enough ellipse is the disc mapped onto its box, ramp included, a quadrant
            // in each quarter.
            const Vec2 e = halfPixel(full);
            const float xs[3] = {r.x - e.x, r.x + r.w * 0.5f, r.x + r.w + e.x};
            const float ys[3] = {r.y - e.y, r.y + r.h * 0.5f, r.y + r.h + e.y};
            const float us[3] = {disc->u + disc->extent, disc->u, disc->u + disc->extent};
            const float vs[3] = {disc->v + disc->extent, disc->v, disc->v + disc->extent};
            SDL_Color c = toSdl(color);
            useTexture(shapes_);
            const int v0 = static_cast<int>(verts_.size());
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) vertex(full.apply({xs[i], ys[j]}), c, us[i], vs[j]);
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const int a = v0 + j * 3 + i;
                    triangle(a, a + 1, a + 4);
                    triangle(a, a + 4, a + 3);
                }
            return;
        }
    }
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
    onCall(CallHash().add('t').add(m).add(count).add(pts, count * sizeof(Vec2)).add(color).value());
    if (clipped() || count < 3 || color.a <= 0) return;
    fillMesh(view_ * m, pts, count, toSdl(color));
}

size_t SdlRenderer::textLinesOfTheirOwn() const {
    return static_cast<size_t>(std::count_if(lru_.begin(), lru_.end(), [](const TextTexture& t) { return t.texture != nullptr; }));
}

void SdlRenderer::evict() {
    while (!lru_.empty() && (lru_.size() > kMaxTextures || textureBytes_ > kTextureBudgetBytes)) {
        TextTexture& t = lru_.back();
        index_.erase(KeyView{t.text, t.px, t.bold});
        if (t.texture) {
            textureBytes_ -= static_cast<size_t>(t.w) * t.h * 4;
            retire(t.texture);  // batches of this frame may use it
        }
        lru_.pop_back();
    }
}

bool SdlRenderer::rasterise(TextTexture& t, bool intoAtlas) {
    TTF_Font* font = fonts_.font(t.px, t.bold);
    if (!font) {
        if (!warnedNoFont_) log::warn("no font: text is not drawn");
        warnedNoFont_ = true;
        return false;
    }
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, t.text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return false;
    t.w = s->w;
    t.h = s->h;
    if (intoAtlas && shapes_ && atlas_.addImage(s, t.uv)) {
        if (t.texture) {
            textureBytes_ -= static_cast<size_t>(t.w) * t.h * 4;
            retire(t.texture);  // batches of this frame may use it
            t.texture = nullptr;
        }
        t.generation = atlas_.generation();
    } else if (!t.texture) {
        t.texture = SDL_CreateTextureFromSurface(r_, s);
        if (t.texture) {
            ++texturesCreated_;
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
            textureBytes_ += static_cast<size_t>(t.w) * t.h * 4;
        }
    }
    SDL_FreeSurface(s);
    return t.texture || t.generation == atlas_.generation();
}

const SdlRenderer::TextTexture* SdlRenderer::textTexture(std::string_view utf8, int px, bool bold) {
    if (auto it = index_.find(KeyView{utf8, px, bold}); it != index_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        TextTexture& t = *it->second;
        // In an atlas that has started over since: rasterise it again.
        if (!t.texture && t.generation != atlas_.generation() && !rasterise(t, true)) return nullptr;
        // Drawn again and again: into the atlas, out of a batch of its own.
        if (t.texture && ++t.draws == kDrawsBeforeAtlas) rasterise(t, true);
        return &t;
    }
    TextTexture t;
    t.text.assign(utf8);
    t.px = px;
    t.bold = bold;
    // A new line starts in a texture of its own: most lines seen once (a count-up's every
    // value) are never drawn again, and in the atlas they would fill it and make it start over.
    if (!rasterise(t, false)) return nullptr;
    lru_.push_front(std::move(t));
    TextTexture& front = lru_.front();
    index_.emplace(KeyView{front.text, front.px, front.bold}, lru_.begin());
    evict();
    return lru_.empty() ? nullptr : &lru_.front();
}

void SdlRenderer::drawText(const Affine& m, Vec2 topLeft, std::string_view utf8, float size, Color color, bool bold) {
    onCall(CallHash().add('x').add(m).add(topLeft).add(utf8).add(size).add(color).add(bold).value());
    drawLine(m, topLeft, utf8, size, color, bold);
}

void SdlRenderer::drawChangingText(const Affine& m, Vec2 topLeft, std::string_view utf8, float size, Color color, bool bold) {
    // The same pixels as drawText: the same call to what is kept.
    onCall(CallHash().add('x').add(m).add(topLeft).add(utf8).add(size).add(color).add(bold).value());
    if (!drawGlyphRun(m, topLeft, utf8, size, color, bold)) drawLine(m, topLeft, utf8, size, color, bold);
}

void SdlRenderer::drawLine(const Affine& m, Vec2 topLeft, std::string_view utf8, float size, Color color, bool bold) {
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
    const SDL_FRect uv = t->texture ? SDL_FRect{0, 0, 1, 1} : t->uv;
    useTexture(t->texture ? t->texture : shapes_);
    int v = vertex(p0, c, uv.x, uv.y);
    vertex(p1, c, uv.x + uv.w, uv.y);
    vertex(p2, c, uv.x + uv.w, uv.y + uv.h);
    vertex(p3, c, uv.x, uv.y + uv.h);
    quad(v);
}

namespace {

// The codepoints of a UTF-8 line; false on a malformed sequence.
bool decodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        uint32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c >> 6) != 2) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return true;
}

void appendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

const SdlRenderer::Glyph* SdlRenderer::glyph(uint32_t cp, int px, bool bold) {
    const uint64_t key = static_cast<uint64_t>(cp) | static_cast<uint64_t>(px) << 32 | static_cast<uint64_t>(bold) << 48;
    auto it = glyphs_.find(key);
    if (it != glyphs_.end() && (it->second.ink.w == 0 || it->second.generation == atlas_.generation())) return &it->second;
    TTF_Font* font = fonts_.font(px, bold);
    if (!font || !TTF_GlyphIsProvided32(font, cp)) return nullptr;
    // Kerned with itself or a space, its advance could not be measured as below.
    if (fonts_.kerned(cp, cp, bold) || fonts_.kerned(cp, ' ', bold)) return nullptr;
    if (it == glyphs_.end()) {
        Glyph g;
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return nullptr;
        g.left = minx;
        // SDL_ttf places glyphs by their hinted advances in 1/64 pixel and tells only whole
        // pixels of it; 64 of them and a space end on pen position 64 x advance, whole.
        std::string run;
        for (int i = 0; i < 64; ++i) appendUtf8(cp, run);
        run += ' ';
        int w = 0, h = 0, space = 0;
        if (TTF_SizeUTF8(font, run.c_str(), &w, &h) != 0 || TTF_SizeUTF8(font, " ", &space, &h) != 0) return nullptr;
        g.advance64 = w + std::min(0, minx) - space;
        if (g.advance64 < 0) return nullptr;
        it = glyphs_.emplace(key, g).first;
    }
    Glyph& g = it->second;
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    bool ok = true;
    if (SDL_LockSurface(s) == 0) {
        // The ink's box, one transparent texel wider where the image has it.
        int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
        g.rows.assign(static_cast<size_t>(s->h), {1, 0});
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
            for (int x = 0; x < s->w; ++x)
                if (row[x] >> 24) {
                    auto& span = g.rows[static_cast<size_t>(y)];
                    if (span.first > span.second) span.first = static_cast<int16_t>(x);
                    span.second = static_cast<int16_t>(x);
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        }
        SDL_UnlockSurface(s);
        if (x1 < 0) {
            g.ink = {0, 0, 0, 0};
        } else {
            x0 = std::max(0, x0 - 1), y0 = std::max(0, y0 - 1);
            x1 = std::min(s->w - 1, x1 + 1), y1 = std::min(s->h - 1, y1 + 1);
            g.ink = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
            ok = shapes_ && atlas_.addImage(s, g.ink, g.uv);
            g.generation = atlas_.generation();
        }
    } else {
        ok = false;
    }
    SDL_FreeSurface(s);
    return ok ? &g : nullptr;
}

bool SdlRenderer::inkOverlaps(const Glyph& a, const Glyph& b, int dx) {
    const size_t n = std::min(a.rows.size(), b.rows.size());
    for (size_t y = 0; y < n; ++y) {
        const auto [a0, a1] = a.rows[y];
        const auto [b0, b1] = b.rows[y];
        if (a0 <= a1 && b0 <= b1 && b0 + dx <= a1 && a0 <= b1 + dx) return true;
    }
    return false;
}

bool SdlRenderer::drawGlyphRun(const Affine& m, Vec2 topLeft, std::string_view utf8, float size, Color color, bool bold) {
    if (clipped() || utf8.empty() || size <= 0 || color.a <= 0) return true;
    if (!shapes_ || !decodeUtf8(utf8, codepoints_)) return false;
    Affine full = view_ * m;
    const float exact = size * scaleY(full);
    const int px = rasterSize(exact);
    if (px < 2) return true;
    // Pen positions as SDL_ttf lays the line out: whole pixels of the sum of the advances, the
    // line's image starting at the leftmost ink when that lies left of the pen's start.
    run_.clear();
    int x64 = 0, minx = 0;
    for (size_t i = 0; i < codepoints_.size(); ++i) {
        if (i > 0 && fonts_.kerned(codepoints_[i - 1], codepoints_[i], bold)) return false;
        const Glyph* g = glyph(codepoints_[i], px, bold);  // stays put: the table is node based
        if (!g) return false;
        const int pen = x64 >> 6;
        run_.push_back({g, pen});
        minx = std::min(minx, pen + g->left);
        x64 += g->advance64;
    }
    // Where two glyphs' ink meets, SDL_ttf merges their coverage its own way, which blending
    // one over the other does not match: such a line is drawn whole.
    for (size_t i = 1; i < run_.size(); ++i) {
        const auto& [a, penA] = run_[i - 1];
        const auto& [b, penB] = run_[i];
        if (inkOverlaps(*a, *b, (penB + std::min(0, b->left)) - (penA + std::min(0, a->left)))) return false;
    }
    const float unitsPerPixel = size / static_cast<float>(px);
    Vec2 snap{0, 0};
    if (full.b == 0 && full.c == 0 && std::fabs(exact - px) < 0.01f) {
        const Vec2 p0 = full.apply(topLeft);
        snap = {std::round(p0.x) - p0.x, std::round(p0.y) - p0.y};
    }
    const SDL_Color c = toSdl(color);
    useTexture(shapes_);
    for (const auto& [g, pen] : run_) {
        if (g->ink.w == 0) continue;
        const float x = topLeft.x + static_cast<float>(pen + std::min(0, g->left) - minx + g->ink.x) * unitsPerPixel;
        const float y = topLeft.y + static_cast<float>(g->ink.y) * unitsPerPixel;
        const float w = static_cast<float>(g->ink.w) * unitsPerPixel, h = static_cast<float>(g->ink.h) * unitsPerPixel;
        const SDL_FRect& uv = g->uv;
        int v = vertex(full.apply({x, y}) + snap, c, uv.x, uv.y);
        vertex(full.apply({x + w, y}) + snap, c, uv.x + uv.w, uv.y);
        vertex(full.apply({x + w, y + h}) + snap, c, uv.x + uv.w, uv.y + uv.h);
        vertex(full.apply({x, y + h}) + snap, c, uv.x, uv.y + uv.h);
        quad(v);
    }
    return true;
}

}  // namespace platform::sdl
