#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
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

// Follows how many leading draw calls of each frame repeat those of the frames before, so that
// their pixels can be kept in a texture and copied instead of being drawn again. The board's
// backdrop, panel and cell slots come first and rarely change; the tiles and effects after them
// move. Call hashes are chained, so one comparison at call K tells whether all of the first K
// repeat.
//
// A frame is one of three modes. Draw: nothing is kept. Build: the first length() calls go to
// the texture, which is then copied out. Match: the first length() calls are held back; if they
// repeat what the texture holds it is copied instead (Hit), otherwise they are drawn (Miss).
class PrefixTracker {
public:
    enum class Mode { Draw, Build, Match };
    enum class Step { Continue, Hit, Miss, Built };

    // Frames a prefix must have repeated for before it is kept.
    static constexpr size_t kHistory = 4;
    // Kept only when it covers this many viewports of pixels: copying the texture costs one.
    static constexpr double kMinCover = 1.5;
    // A kept prefix is rebuilt longer only when that adds this many viewports.
    static constexpr double kMinGrowth = 0.25;

    // seed: what decides pixels besides the calls (the output size); viewportArea in pixels.
    void beginFrame(uint64_t seed, double viewportArea);
    Mode mode() const { return mode_; }
    size_t length() const { return length_; }
    // The next call of the frame. Continue, or, at the prefix's end, how it went.
    Step call(uint64_t hash);
    // Pixels the latest call covered.
    void cover(double pixels) {
        if (!area_.empty()) area_.back() += pixels;
    }
    // Ends the frame (with how a prefix still open went) and plans the next one.
    Step endFrame();
    // A held-back prefix must be drawn now (what it uses is about to go): a Miss.
    Step abandon();
    // This frame's build cannot happen (no texture): draw it plainly.
    void cancel() {
        open_ = false;
        mode_ = Mode::Draw;
        valid_ = false;
    }
    bool valid() const { return valid_; }

    struct Counts {
        unsigned long builds = 0, hits = 0, misses = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    Step finish(bool atEnd);
    double areaBefore(size_t calls) const;  // of the previous frame's first calls

    Mode mode_ = Mode::Draw;
    bool open_ = false;  // Build/Match not yet decided this frame
    size_t length_ = 0;
    uint64_t running_ = 0, kept_ = 0;  // chained hash so far; of the texture's last call
    bool valid_ = false;
    double viewport_ = 1;
    std::vector<uint64_t> chain_, prev_;
    std::vector<double> area_, prevArea_;  // per call; the previous frame's summed
    size_t history_[kHistory] = {};
    size_t frames_ = 0;
    Counts counts_;
};

}  // namespace platform::sdl
