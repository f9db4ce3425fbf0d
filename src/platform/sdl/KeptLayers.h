#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::sdl {

// Hashes everything that decides a draw call's pixels (FNV-1a over the bytes).
class CallHash {
public:
    CallHash& add(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ull;
        return *this;
    }
    template <class T>
    CallHash& add(const T& v) { return add(&v, sizeof v); }
    CallHash& add(std::string_view s) { return add(s.size()).add(s.data(), s.size()); }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

// Decides which draw calls of a frame are kept as pixels in a texture and copied instead of
// being drawn again. The board's backdrop, frame and slots, the HUD's panels, the booster bar
// and the banner repeat frame after frame; tiles and effects move among them.
//
// A call can be kept when it repeats (the same hash, the same how-many-th of its hash, for a
// whole history of frames) and no call that is not kept and comes before it touches its pixels:
// the kept calls are then drawn, in order, into a cleared texture, which is copied over the
// cleared output first, and the others are drawn over it in order; every pixel ends as it would
// have. Whether a frame can use the texture is decided at its end, when all its calls are known.
//
// Calls are given with the box of pixels they may touch ([x0, x1) x [y0, y1), clipped).
class KeptLayers {
public:
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    enum class Use {
        Draw,   // draw every call; the texture is not used
        Copy,   // copy the texture, then draw the calls not kept
        Build,  // draw the kept calls into the texture, copy it, then draw the others
    };

    // Frames a call must have repeated for before it is kept.
    static constexpr uint32_t kHistory = 4;
    // Kept only when the kept calls cover this many viewports of pixels: copying costs one.
    static constexpr double kMinCover = 1.5;
    // The texture is built again with more calls only when that adds this many viewports.
    static constexpr double kMinGrowth = 0.25;

    // seed: what decides pixels besides the calls (the output size); width and height of the
    // output in pixels; the viewport's area in pixels.
    void beginFrame(uint64_t seed, int width, int height, double viewportArea);
    // The next call of the frame: its hash, its box and the pixels it covers.
    void call(uint64_t hash, Box box, double area);
    size_t calls() const { return calls_.size(); }
    // Ends the frame: how to draw it; kept(i) tells which calls the texture holds.
    Use endFrame();
    bool kept(size_t call) const { return call < use_.size() && use_[call]; }
    // The texture's pixels are gone (a device reset, or it could not be built): forget them.
    void cancel() { valid_ = false; }
    bool valid() const { return valid_; }

    struct Counts {
        unsigned long builds = 0, hits = 0, misses = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    struct Call {
        uint64_t hash, key;  // key: the hash and how many calls with it came before
        Box box;
        double area;
    };
    // Open-addressed key -> value table, cleared per frame without freeing.
    class Table {
    public:
        void reset(size_t items);
        uint32_t& at(uint64_t key);
        uint32_t get(uint64_t key) const;

    private:
        std::vector<uint64_t> keys_;
        std::vector<uint32_t> values_;
        std::vector<uint8_t> used_;
        size_t mask_ = 0;
    };
    // Coarse cells of the output touched by calls not kept so far in a pass.
    class Mask {
    public:
        void reset(int width, int height);
        bool touches(const Box& b) const;
        void add(const Box& b);

    private:
        static constexpr int kCell = 4;  // pixels
        int cols_ = 0, rows_ = 0;
        std::vector<uint8_t> cells_;
        std::vector<std::pair<int, int>> spans_;  // per row: from the first set cell to past the last
        bool cellsOf(const Box& b, int& c0, int& r0, int& c1, int& r1) const;
    };

    // One pass over the frame's calls in order: a call is kept (and `taken` told) when `wanted`
    // says so and the mask does not touch it; otherwise it joins the mask. Returns the area kept.
    template <class Wanted, class Taken>
    double select(Wanted wanted, Taken taken, std::vector<uint8_t>& out);

    std::vector<Call> calls_;
    uint64_t seed_ = 0;
    int width_ = 0, height_ = 0;
    double viewport_ = 1;
    Table occurrences_, streak_, prevStreak_;
    Mask mask_;
    std::vector<uint8_t> use_, candidate_;
    std::vector<uint64_t> keptHashes_;  // what the texture holds, in order
    double keptArea_ = 0;
    bool valid_ = false;
    Counts counts_;
};

}  // namespace platform::sdl
