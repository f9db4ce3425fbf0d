#include "platform/sdl/SdlAtlas.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace platform::sdl {

namespace {

constexpr unsigned kRefillFrames = 3600;  // filled up within a minute: grow
// Texels per pixel: bilinear filtering then rounds the ramp's ends over only a quarter pixel.
constexpr float kTexelsPerPixel = 4.f;
// Rings have hard edges, which the filter softens over a texel: finer texels keep them crisp.
constexpr float kRingTexelsPerPixel = 8.f;
constexpr int kPad = 2;  // transparent texels around a disc, under the filter's footprint
constexpr int kWhite = 8;

Uint32 whiteWithAlpha(float a) {
    return (static_cast<Uint32>(std::lround(std::clamp(a, 0.f, 1.f) * 255.f)) << 24) | 0x00FFFFFFu;
}

}  // namespace

SdlAtlas::~SdlAtlas() {
    if (texture_) SDL_DestroyTexture(texture_);
}

int SdlAtlas::bucket(float radius) {
    int b = std::max(0, static_cast<int>(std::lround((radius - 0.5f) * kTexelsPerPixel)));
    // From 8 pixels on, buckets grow with the radius (up to 1/16 of it): a radius animation then
    // passes through few of them, and the ramp is scaled by 3% at most.
    int step = 1;
    while (b >= 32 * step) step *= 2;
    return (b + step / 2) / step * step;
}

float SdlAtlas::bucketRadius(int b) { return 0.5f + static_cast<float>(b) / kTexelsPerPixel; }

SDL_Texture* SdlAtlas::texture() {
    if (texture_ || failed_) return texture_;
    texture_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size_, size_);
    if (!texture_ && size_ > kStartSize) {
        size_ = kStartSize;
        texture_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size_, size_);
    }
    if (!texture_) {
        failed_ = true;
        log::warn(std::string("atlas: ") + SDL_GetError() + "; shapes are tessellated");
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    reset();
    return texture_;
}

void SdlAtlas::beginFrame() {
    ++frames_;
    if (!full_ || !texture_) return;
    if (frames_ < kRefillFrames && size_ < kMaxSize) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
        size_ *= 2;
        if (texture()) return;  // reset by texture()
    }
    reset();
}

void SdlAtlas::reset() {
    ++generation_;
    frames_ = 0;
    discs_.clear();
    rings_.clear();
    shelfX_ = shelfY_ = shelfH_ = 0;
    full_ = false;
    staged_.clear();
    staging_.clear();
    SDL_Rect at{0, 0, 0, 0};
    place(kWhite, kWhite, at);
    std::fill_n(stage(at), kWhite * kWhite, whiteWithAlpha(1));
    // Sampled at the block's centre, all four filtered texels are white.
    white_ = {(at.x + kWhite * 0.5f) / size_, (at.y + kWhite * 0.5f) / size_};
}

bool SdlAtlas::place(int w, int h, SDL_Rect& at) {
    if (w > size_ || h > size_) return false;
    if (shelfX_ + w > size_) {
        shelfY_ += shelfH_;
        shelfX_ = shelfH_ = 0;
    }
    if (shelfY_ + h > size_) return false;
    at = {shelfX_, shelfY_, w, h};
    shelfX_ += w;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

Uint32* SdlAtlas::stage(const SDL_Rect& at) {
    const size_t offset = staging_.size();
    staging_.resize(offset + static_cast<size_t>(at.w) * at.h);
    staged_.push_back({at, offset});
    return staging_.data() + offset;
}

void SdlAtlas::upload() {
    if (texture_)
        for (const Staged& s : staged_) {
            if (SDL_UpdateTexture(texture_, &s.at, staging_.data() + s.offset, s.at.w * 4) != 0)
                log::warn(std::string("atlas upload: ") + SDL_GetError());
            ++uploads_;
        }
    staged_.clear();
    staging_.clear();  // keeps its capacity: no allocation in steady play
}

template <class Coverage>
bool SdlAtlas::addQuadrant(int reach, float texelsPerPixel, Coverage coverage, Disc& out) {
    const int size = reach + 2 * kPad + 1;
    SDL_Rect at{0, 0, 0, 0};
    if (!place(size, size, at)) {
        full_ = true;
        return false;
    }
    Uint32* pixels = stage(at);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const float dx = static_cast<float>(i - kPad) / texelsPerPixel, dy = static_cast<float>(j - kPad) / texelsPerPixel;
            pixels[static_cast<size_t>(j) * size + i] = whiteWithAlpha(coverage(std::sqrt(dx * dx + dy * dy)));
        }
    const float atlas = static_cast<float>(size_);
    out.u = (static_cast<float>(at.x + kPad) + 0.5f) / atlas;
    out.v = (static_cast<float>(at.y + kPad) + 0.5f) / atlas;
    out.extent = static_cast<float>(reach) / atlas;
    return true;
}

const SdlAtlas::Disc* SdlAtlas::disc(float radius) {
    if (!(radius >= kMinRadius && radius <= kMaxRadius)) return nullptr;
    const int b = bucket(radius);
    if (auto it = discs_.find(b); it != discs_.end()) return &it->second;
    if (full_ || !texture()) return nullptr;
    // One quadrant, mirrored by the texture coordinates that use it. Its centre is a texel
    // centre, so the row and column through it hold the exact straight-edge ramp, whose ends
    // (rq -+ 0.5 pixels) fall on texel centres too; the texels before the centre mirror
    // those after it for the filter.
    const float rq = bucketRadius(b);
    Disc d;
    const int reach = static_cast<int>(std::lround((rq + 0.5f) * kTexelsPerPixel));
    // Coverage falls linearly from 1 half a pixel inside the edge to 0 half a pixel out.
    if (!addQuadrant(reach, kTexelsPerPixel, [rq](float r) { return 0.5f - (r - rq); }, d)) return nullptr;
    return &discs_.emplace(b, d).first->second;
}

const SdlAtlas::Disc* SdlAtlas::ring(float outer, float inner) {
    if (!(outer >= kMinRadius && outer <= kMaxRadius && inner > 0 && inner < outer)) return nullptr;
    const int b = bucket(outer);
    const float rq = bucketRadius(b);
    // The shape maps the outer radius exactly; the inner one is kept to an eighth of a pixel.
    const int innerEighths = static_cast<int>(std::lround(inner * rq / outer * 8));
    const auto key = (static_cast<unsigned long long>(b) << 32) | static_cast<unsigned>(innerEighths);
    if (auto it = rings_.find(key); it != rings_.end()) return &it->second;
    if (full_ || !texture()) return nullptr;
    const float ri = static_cast<float>(innerEighths) / 8;
    Disc d;
    const int reach = static_cast<int>(std::lround(rq * kRingTexelsPerPixel));
    auto coverage = [rq, ri](float r) {
        // Hard edges, as a stroke has: a ramp one texel wide, centred on each edge.
        const float out = std::clamp((rq - r) * kRingTexelsPerPixel + 0.5f, 0.f, 1.f);
        const float in = std::clamp((r - ri) * kRingTexelsPerPixel + 0.5f, 0.f, 1.f);
        return out * in;
    };
    if (!addQuadrant(reach, kRingTexelsPerPixel, coverage, d)) return nullptr;
    return &rings_.emplace(key, d).first->second;
}

bool SdlAtlas::addImage(SDL_Surface* image, SDL_FRect& uv) {
    return image && addImage(image, SDL_Rect{0, 0, image->w, image->h}, uv);
}

bool SdlAtlas::addImage(SDL_Surface* image, const SDL_Rect& part, SDL_FRect& uv) {
    if (!image || full_ || !texture() || part.w <= 0 || part.h <= 0) return false;
    // Large lines would fill the atlas quickly; they keep textures of their own.
    if (part.w > kStartSize / 2 || part.h > kStartSize / 8) return false;
    SDL_Surface* argb = image->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? image
                            : SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return false;
    // A border repeating the edge texels: the filter reads what it would at the edge of a
    // texture of the line's own, not the neighbours.
    const int w = part.w + 2, h = part.h + 2;
    SDL_Rect at{0, 0, 0, 0};
    bool ok = place(w, h, at);
    if (ok) {
        if (SDL_LockSurface(argb) == 0) {
            Uint32* pixels = stage(at);
            for (int y = 0; y < h; ++y) {
                const int sy = part.y + std::clamp(y - 1, 0, part.h - 1);
                const auto* bytes = static_cast<const Uint8*>(argb->pixels) + static_cast<ptrdiff_t>(sy) * argb->pitch;
                const auto* row = reinterpret_cast<const Uint32*>(bytes) + part.x;
                Uint32* out = pixels + static_cast<ptrdiff_t>(y) * w;
                out[0] = row[0];
                std::copy(row, row + part.w, out + 1);
                out[w - 1] = row[part.w - 1];
            }
            SDL_UnlockSurface(argb);
        } else {
            ok = false;
        }
    } else {
        full_ = true;
    }
    if (argb != image) SDL_FreeSurface(argb);
    if (!ok) return false;
    const float atlas = static_cast<float>(size_);
    uv = {static_cast<float>(at.x + 1) / atlas, static_cast<float>(at.y + 1) / atlas, static_cast<float>(w - 2) / atlas,
          static_cast<float>(h - 2) / atlas};
    return true;
}

}  // namespace platform::sdl
