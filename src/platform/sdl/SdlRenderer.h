#pragma once
#include <SDL.h>

#include <array>
#include <deque>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/Renderer.h"
#include "platform/sdl/KeptLayers.h"
#include "platform/sdl/SdlAtlas.h"
#include "platform/sdl/SdlFonts.h"

namespace platform::sdl {

// Draws the engine's shapes and text with SDL_RenderGeometry. The 1080 x 1920 reference
// space is scaled uniformly into the output and centred (letterboxed); nothing is drawn
// outside it. Text is rasterised at the pixel size it takes on screen and kept in an LRU of
// white images tinted per draw, so one image serves every colour; changing text is set from
// glyphs kept in the atlas instead, so that a count-up makes no image per value.
// Draws are batched: geometry collects until the texture or the clip changes, and shapes and
// most text lines share one texture (SdlAtlas), so that a frame is a few driver calls.
// Rounded corners and discs are cut from that texture instead of being tessellated, which
// keeps the triangle count, what a software GL driver pays for, low.
// A frame's batches go to the driver only at its end, after what the atlas gained during the
// frame has been uploaded: no texture changes under draws already queued, which would make
// the driver finish them first. Textures given up during a frame are freed after it.
// The draws that repeat from frame to frame (backdrop, board frame and slots, HUD panels,
// booster bar, banner, tiles at rest) are kept as pixels in a texture of the output's size and
// copied, unblended, instead of drawn again, where nothing drawn before them changes their
// pixels (KeptLayers); the output looks as if everything had been drawn.
class SdlRenderer : public engine::Renderer {
public:
    SdlRenderer(SDL_Renderer* renderer, SdlFonts& fonts);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Reads the output size and sets up the reference-to-pixel mapping and the base clip.
    void beginFrame();
    void endFrame();
    void updateView();
    SDL_Rect viewport() const { return viewport_; }  // the reference area, in output pixels
    float pixelsPerUnit() const { return view_.a; }
    engine::Vec2 toReference(engine::Vec2 pixel) const;

    void fillRect(const engine::Affine& m, const engine::Rect& local, engine::Color c, float cornerRadius) override;
    void strokeRect(const engine::Affine& m, const engine::Rect& local, engine::Color c, float thickness, float cornerRadius) override;
    void fillEllipse(const engine::Affine& m, const engine::Rect& local, engine::Color c) override;
    void fillTriangles(const engine::Affine& m, const engine::Vec2* pts, size_t count, engine::Color c) override;
    void drawText(const engine::Affine& m, engine::Vec2 localTopLeft, std::string_view utf8, float size, engine::Color c, bool bold) override;
    void drawChangingText(const engine::Affine& m, engine::Vec2 localTopLeft, std::string_view utf8, float size, engine::Color c,
                          bool bold) override;
    void pushClip(const engine::Rect& reference) override;
    void popClip() override;

    size_t cachedTextTextures() const { return lru_.size(); }
    size_t textLinesOfTheirOwn() const;  // cached lines in a texture of their own, not the atlas
    size_t cachedGlyphs() const { return glyphs_.size(); }
    // Textures made since the start (text lines of their own, the kept pixels' texture).
    unsigned long texturesCreated() const { return texturesCreated_; }
    unsigned long atlasUploads() const { return atlas_.uploads(); }
    // What the last frame sent to the driver, besides the kept pixels.
    struct Sent {
        size_t batches = 0, triangles = 0;
        bool keptCopied = false;
    };
    const Sent& lastFrame() const { return sent_; }
    unsigned atlasGeneration() const { return atlas_.generation(); }
    // Keeping repeated draws; on by default where the driver can draw to textures.
    void setKeepLayers(bool on);
    const KeptLayers::Counts& keptCounts() const { return kept_.counts(); }
    // The driver lost what render targets held (a device or context reset): the next frame
    // draws whole, or builds the texture again. Between frames only.
    void forgetKept() { kept_.cancel(); }
    // The pixel size text of on-screen size px is rasterised at: sizes are bucketed so that
    // scale animations reuse a few textures instead of rasterising every frame.
    static int rasterSize(float px);

private:
    // A text line lives in the atlas (texture null, uv valid while generation is the atlas's)
    // or, when it does not fit there, in a texture of its own.
    struct TextTexture {
        std::string text;
        int px = 0;
        bool bold = false;
        SDL_Texture* texture = nullptr;
        SDL_FRect uv{0, 0, 0, 0};
        unsigned generation = 0;
        int w = 0, h = 0;
        unsigned draws = 0;  // since it was made, while in a texture of its own
    };
    struct KeyView {
        std::string_view text;
        int px;
        bool bold;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const KeyView& k) const;
    };
    struct KeyEq {
        using is_transparent = void;
        bool operator()(const KeyView& a, const KeyView& b) const { return a.px == b.px && a.bold == b.bold && a.text == b.text; }
    };
    using Lru = std::list<TextTexture>;

    // A glyph of changing text: its hinted advance, and the part of its image (as SDL_ttf
    // renders it alone) that has ink, with a transparent texel around it, in the atlas.
    struct Glyph {
        int advance64 = 0;  // 1/64 pixel
        int left = 0;       // the ink's left bearing, pixels
        SDL_Rect ink{0, 0, 0, 0};
        SDL_FRect uv{0, 0, 0, 0};
        unsigned generation = 0;
        // Per row of the image, the first and last column with ink (first > last: none).
        std::vector<std::pair<int16_t, int16_t>> rows;
    };
    // Whether b, its image placed dx pixels right of a's, has ink in a pixel where a has.
    static bool inkOverlaps(const Glyph& a, const Glyph& b, int dx);

    const TextTexture* textTexture(std::string_view utf8, int px, bool bold);
    // drawText after its call was counted.
    void drawLine(const engine::Affine& m, engine::Vec2 topLeft, std::string_view utf8, float size, engine::Color color, bool bold);
    // The line set from atlas glyphs, pixel for pixel as SDL_ttf renders it whole; false (and
    // nothing drawn) when it cannot be: kerned pairs, glyphs the font lacks, no room.
    bool drawGlyphRun(const engine::Affine& m, engine::Vec2 topLeft, std::string_view utf8, float size, engine::Color color, bool bold);
    const Glyph* glyph(uint32_t codepoint, int px, bool bold);
    // After the frame, when nothing queued can use it any more.
    void retire(SDL_Texture* t);
    // Into the atlas, or a texture of its own (also when the atlas has no room); a line
    // already in a texture of its own that moves into the atlas gives it up.
    bool rasterise(TextTexture& t, bool intoAtlas);
    static constexpr unsigned kDrawsBeforeAtlas = 3;
    void evict();  // lines beyond the LRU's budget
    // Outline points of a (rounded) rect in local space, clockwise on screen.
    void roundedContour(const engine::Rect& r, float radius, int segments, std::vector<engine::Vec2>& out) const;
    int cornerSegments(const engine::Affine& m, float radius) const;
    // Fills a convex pixel-space polygon with a half-pixel feathered edge.
    void fillConvex(const std::vector<engine::Vec2>& px, SDL_Color c);
    // Fills a triangle list (local points, mapped by full) with a half-pixel feathered outline:
    // corners that triangles share are joined, and only the edges of one triangle (the
    // outline) are feathered, so that the pieces of a shape show no seams.
    void fillMesh(const engine::Affine& full, const engine::Vec2* pts, size_t count, SDL_Color c);
    // Switching texture (or clip, in applyClip) closes the piece.
    void useTexture(SDL_Texture* texture);
    void applyClip(const SDL_Rect& c);
    // Uploads what the atlas gained, then sends the frame's pieces, with the kept pixels as
    // `use` says.
    void submit(KeptLayers::Use use);
    // The kept pieces (into the kept texture) or the others, in order, runs of one texture
    // and clip as one batch.
    void sendPieces(KeptLayers::Use use, bool intoKept);
    // A vertex of plain geometry samples the atlas's white block.
    int vertex(engine::Vec2 p, SDL_Color c);
    int vertex(engine::Vec2 p, SDL_Color c, float u, float v);
    void triangle(int a, int b, int c);
    void quad(int firstVertex);
    // A rounded fill from atlas disc quadrants; false when the shape does not suit one.
    bool fillRoundedFromDisc(const engine::Affine& full, const engine::Rect& r, float radius, SDL_Color c);
    // A rounded stroke with atlas ring corners; false when the shape does not suit one.
    bool strokeRoundedFromRing(const engine::Affine& full, const engine::Rect& r, float t, float radius, SDL_Color c);
    bool clipped() const { return clipEmpty_; }
    // Every draw call starts here, with a hash of what decides its pixels.
    void onCall(uint64_t hash);
    void closeCall();   // tells KeptLayers of the open call, with the pixels it may touch
    void closePiece();  // ends the run of geometry with one texture and clip
    bool prepareKept(int w, int h);
    SDL_Rect mirrored(const SDL_Rect& c) const;  // upside down in the kept texture

    SDL_Renderer* r_;
    SdlFonts& fonts_;
    engine::Affine view_;
    SDL_Rect viewport_{0, 0, 0, 0};
    std::vector<SDL_Rect> clips_;
    bool clipEmpty_ = false;
    SDL_Rect appliedClip_{0, 0, 0, 0};
    bool clipApplied_ = false;
    // The frame's geometry; a piece is a call's run of vertices and indices with one texture
    // and clip.
    struct Piece {
        size_t call;
        SDL_Texture* texture;
        SDL_Rect clip;
        uint32_t vertex0, vertex1, index0, index1;
    };
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_, sendIndices_;
    std::vector<Piece> pieces_;
    size_t pieceVertex_ = 0, pieceIndex_ = 0;  // where the open piece starts
    SDL_Texture* texture_ = nullptr;            // the open piece's
    int outputW_ = 0, outputH_ = 0;
    std::vector<SDL_Texture*> retired_;
    unsigned long texturesCreated_ = 0;
    Sent sent_;
    SdlAtlas atlas_;
    bool useAtlas_ = false;
    SDL_Texture* shapes_ = nullptr;  // the atlas, what all untextured geometry is drawn with
    SDL_FPoint white_{0, 0};
    // scratch, kept to avoid allocating per draw
    std::vector<engine::Vec2> local_, contour_, pixels_, inner_, outer_, mesh_;
    // A triangle list's shape: its corners, its triangles over them, its outline. It depends on
    // the local points only, so a shape drawn frame after frame (a heart) is worked out once.
    struct MeshEdge {
        int a, b, third;  // corner ids: the edge and the triangle's other corner
    };
    struct MeshShape {
        std::vector<engine::Vec2> points, corners;
        std::vector<int> tris;
        std::vector<MeshEdge> outline;
    };
    const MeshShape& meshShape(const engine::Vec2* pts, size_t n);
    static constexpr size_t kMaxMeshes = 256;
    std::unordered_map<uint64_t, MeshShape> meshes_;
    std::deque<uint64_t> meshOrder_;  // oldest first
    MeshShape meshScratch_;           // a shape seen for the first time
    std::array<uint64_t, 64> meshSeen_{};  // the last shapes seen once
    size_t meshSeenNext_ = 0;
    std::vector<int> corner_, order_;  // per point: its corner id; points sorted by position
    std::vector<std::pair<long, long>> keys_;  // per point: its position in 1/256 units
    std::vector<engine::Vec2> corners_, offsets_;  // per corner, in pixels
    std::vector<MeshEdge> edges_;
    std::vector<int> outlineCount_;

    Lru lru_;
    std::unordered_map<KeyView, Lru::iterator, KeyHash, KeyEq> index_;
    std::unordered_map<uint64_t, Glyph> glyphs_;  // by codepoint, pixel size and weight
    unsigned glyphGeneration_ = 0;                // the atlas's, when glyphs_ was last emptied
    std::vector<uint32_t> codepoints_;
    struct Placed {
        const Glyph* glyph;
        int pen;
    };
    std::vector<Placed> run_;
    size_t textureBytes_ = 0;
    bool warnedNoFont_ = false;

    KeptLayers kept_;
    bool keepLayers_ = false;
    bool callOpen_ = false;
    uint64_t callHash_ = 0;
    KeptLayers::Box callBox_;
    double callArea_ = 0;
    // The kept calls are drawn into it upside down and copied back flipped: a driver that
    // draws to textures with y the other way round (as GL does) then breaks ties on pixel
    // centres as it does for the window, and the copy is exact.
    SDL_Texture* keptTexture_ = nullptr;
    int keptW_ = 0, keptH_ = 0;
};

}  // namespace platform::sdl
