#pragma once
#include <SDL.h>

#include <unordered_map>
#include <vector>

namespace platform::sdl {

// One texture for every shape and, where they fit, text lines, so that a frame goes to the
// driver as a few large batches. It holds a block of opaque white (plain geometry is drawn
// with its texture coordinates there), anti-aliased discs, one per radius bucket, and text
// lines, and the quarter rings of stroke corners. A software GL driver pays per triangle and
// per texture change: a rounded corner cut from a disc is two triangles instead of dozens, and
// text no longer splits batches.
class SdlAtlas {
public:
    // A disc with a one-pixel linear edge ramp, kept as its lower right quadrant: the centre is
    // at (u, v) in texture coordinates, and `extent` (texture units) reaches from it to where
    // the ramp ends, half a pixel outside the radius. Other quadrants mirror it.
    struct Disc {
        float u = 0, v = 0, extent = 0;
    };
    // Discs are kept for radii in this range (pixels); outside it shapes are tessellated.
    static constexpr float kMinRadius = 0.5f;
    static constexpr float kMaxRadius = 64.f;

    explicit SdlAtlas(SDL_Renderer* renderer) : r_(renderer) {}
    ~SdlAtlas();
    SdlAtlas(const SdlAtlas&) = delete;
    SdlAtlas& operator=(const SdlAtlas&) = delete;

    // nullptr when no texture could be made (shapes then go untextured).
    SDL_Texture* texture();
    SDL_FPoint white() const { return white_; }
    // The disc for a radius in pixels; nullptr when out of range or the atlas is full.
    const Disc* disc(float radius);
    // A quarter ring with hard edges (a stroke's corner) between radii inner and outer pixels,
    // laid out as a disc is, extent reaching to the outer radius; nullptr as for disc().
    const Disc* ring(float outer, float inner);
    // Copies in a white image whose alpha is its coverage (a text line, or part of one: a
    // glyph); false when it does not fit. uv is the image's rectangle in texture coordinates.
    bool addImage(SDL_Surface* image, SDL_FRect& uv);
    bool addImage(SDL_Surface* image, const SDL_Rect& part, SDL_FRect& uv);
    // Starts over (in a larger texture when it filled up quickly) when the last frame filled
    // the atlas, so nothing that uses it may be pending. What was placed before then is gone,
    // texture() and white() may change: generation() tells.
    void beginFrame();
    // What was placed since the last upload goes to the texture, all at once: done before the
    // frame's draws are sent, so that the driver never updates a texture that draws of the
    // same frame already wait on.
    void upload();
    unsigned long uploads() const { return uploads_; }  // regions sent, since the start
    unsigned generation() const { return generation_; }

    // The bucket a radius is drawn with: bucket radii are whole quarter pixels plus a half, so
    // that the ramp's ends fall on texel centres. A shape maps the disc from its centre to the
    // end of its ramp, so a bucket only scales the ramp's width, by
    // (radius + 0.5) / (bucket radius + 0.5).
    static int bucket(float radius);
    static float bucketRadius(int bucket);

private:
    // Places a quadrant reach texels (plus padding) wide whose texel at distance r pixels from
    // the centre has coverage(r), and says where it is; false when it does not fit or upload.
    template <class Coverage>
    bool addQuadrant(int reach, float texelsPerPixel, Coverage coverage, Disc& out);
    // Starts small, since allocating a large texture delays the first frame.
    static constexpr int kStartSize = 1024, kMaxSize = 2048;

    bool place(int w, int h, SDL_Rect& at);
    void reset();
    // Queues w x h texels (row after row) for `at`; upload() sends them.
    Uint32* stage(const SDL_Rect& at);

    SDL_Renderer* r_;
    SDL_Texture* texture_ = nullptr;
    int size_ = kStartSize;
    bool failed_ = false, full_ = false;
    unsigned generation_ = 1, frames_ = 0;
    SDL_FPoint white_{0, 0};
    std::unordered_map<int, Disc> discs_;
    std::unordered_map<unsigned long long, Disc> rings_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    // Placed but not yet uploaded: regions and their texels, end to end.
    struct Staged {
        SDL_Rect at;
        size_t offset;
    };
    std::vector<Staged> staged_;
    std::vector<Uint32> staging_;
    unsigned long uploads_ = 0;
};

}  // namespace platform::sdl
