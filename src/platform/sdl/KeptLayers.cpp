/*
 * Collects a frame's draw calls between beginFrame() and endFrame(), then decides whether the kept
 * ones are copied from a texture, built into it, or all drawn. endFrame() counts for how many
 * frames in a row each call has repeated, then runs select() up to twice: once to see whether the
 * texture still matches, once to see what could be kept now. Both passes share the mask, which
 * select() clears first. Streaks live in two tables that swap each frame.
 */
#include "platform/sdl/KeptLayers.h"

#include <algorithm>

namespace platform::sdl {

// Sizes the table to a power of two, at least 16 and at least twice the items: 20 items need 40
// slots and get 64. The free half is what ends the probing loops in at() and get(), so no more
// than `items` different keys may be added before the next reset.
void KeptLayers::Table::reset(size_t items) {
    size_t n = 16;
    while (n < items * 2) n *= 2;
    if (keys_.size() != n) {
        keys_.assign(n, 0);
        values_.assign(n, 0);
        used_.assign(n, 0);
    } else {
        // Old keys and values may stay, since at() rewrites a slot when it claims it.
        std::fill(used_.begin(), used_.end(), 0);
    }
    mask_ = n - 1;
}

uint32_t& KeptLayers::Table::at(uint64_t key) {
    size_t i = (key * 0x9E3779B97F4A7C15ull) >> 32 & mask_;
    while (used_[i] && keys_[i] != key) i = (i + 1) & mask_;
    if (!used_[i]) {
        used_[i] = 1;
        keys_[i] = key;
        values_[i] = 0;
    }
    return values_[i];
}

uint32_t KeptLayers::Table::get(uint64_t key) const {
    // A table never reset has no slots to probe; prevStreak_ is in that state during the first
    // frame.
    if (keys_.empty()) return 0;
    size_t i = (key * 0x9E3779B97F4A7C15ull) >> 32 & mask_;
    while (used_[i]) {
        if (keys_[i] == key) return values_[i];
        i = (i + 1) & mask_;
    }
    return 0;
}

void KeptLayers::Mask::reset(int width, int height) {
    cols_ = (std::max(width, 0) + kCell - 1) / kCell;
    rows_ = (std::max(height, 0) + kCell - 1) / kCell;
    cells_.assign(static_cast<size_t>(cols_) * rows_, 0);
    // An empty row starts as {cols_, 0}, first past last, so touches() scans nothing and the first
    // add() sets both ends through min and max.
    spans_.assign(static_cast<size_t>(rows_), {cols_, 0});
}

bool KeptLayers::Mask::cellsOf(const Box& b, int& c0, int& r0, int& c1, int& r1) const {
    // Rounds outwards to whole cells: pixels 3 to 5 (x1 = 5) give columns 0 and 1. The mask may
    // thus report a touch that is only near, which costs a kept call but never puts pixels in the
    // wrong order.
    c0 = std::max(b.x0, 0) / kCell, r0 = std::max(b.y0, 0) / kCell;
    c1 = std::min((b.x1 + kCell - 1) / kCell, cols_), r1 = std::min((b.y1 + kCell - 1) / kCell, rows_);
    return c0 < c1 && r0 < r1;
}

bool KeptLayers::Mask::touches(const Box& b) const {
    int c0, r0, c1, r1;
    if (!cellsOf(b, c0, r0, c1, r1)) return false;
    for (int r = r0; r < r1; ++r) {
        // Only the columns between the row's first and last set cells can be set.
        const auto [lo, hi] = spans_[static_cast<size_t>(r)];
        const uint8_t* row = cells_.data() + static_cast<size_t>(r) * cols_;
        for (int c = std::max(c0, lo), end = std::min(c1, hi); c < end; ++c)
            if (row[c]) return true;
    }
    return false;
}

void KeptLayers::Mask::add(const Box& b) {
    int c0, r0, c1, r1;
    if (!cellsOf(b, c0, r0, c1, r1)) return;
    for (int r = r0; r < r1; ++r) {
        std::fill_n(cells_.data() + static_cast<size_t>(r) * cols_ + c0, c1 - c0, uint8_t{1});
        auto& [lo, hi] = spans_[static_cast<size_t>(r)];
        lo = std::min(lo, c0), hi = std::max(hi, c1);
    }
}

void KeptLayers::beginFrame(uint64_t seed, int width, int height, double viewportArea) {
    seed_ = seed;
    width_ = width, height_ = height;
    viewport_ = viewportArea > 0 ? viewportArea : 1;
    calls_.clear();
}

void KeptLayers::call(uint64_t hash, Box box, double area) {
    // With the seed in each hash, a new output size matches neither the texture's hashes nor the
    // earlier streaks. The key stays 0 until endFrame() fills it in.
    calls_.push_back({CallHash().add(seed_).add(hash).value(), 0, box, area});
}

template <class Wanted, class Taken>
double KeptLayers::select(Wanted wanted, Taken taken, std::vector<uint8_t>& out) {
    mask_.reset(width_, height_);
    out.assign(calls_.size(), 0);
    double area = 0;
    for (size_t i = 0; i < calls_.size(); ++i) {
        const Call& c = calls_[i];
        if (wanted(c) && !mask_.touches(c.box)) {
            out[i] = 1;
            area += c.area;
            taken();
        } else {
            // A wanted call refused because of the mask joins it too, so whatever overlaps that
            // call later is also drawn after the copy.
            mask_.add(c.box);
        }
    }
    return area;
}

KeptLayers::Use KeptLayers::endFrame() {
    // How long each call has repeated.
    occurrences_.reset(calls_.size());
    std::swap(streak_, prevStreak_);
    streak_.reset(calls_.size());
    for (Call& c : calls_) {
        // Two calls with one hash get nth 0 and 1, hence separate keys and streaks.
        const uint32_t nth = occurrences_.at(c.hash)++;
        c.key = CallHash().add(c.hash).add(nth).value();
        // A call missing from the last frame reads 0 and starts again at 1. The streak reaches
        // kHistory, 4, on the fourth frame in a row and stops growing at 5.
        streak_.at(c.key) = std::min(prevStreak_.get(c.key), kHistory) + 1;
    }

    // Does the frame hold what the texture does, in order, with nothing before it on top?
    bool hit = false;
    if (valid_) {
        size_t next = 0;
        select([&](const Call& c) { return next < keptHashes_.size() && c.hash == keptHashes_[next]; }, [&] { ++next; }, use_);
        hit = next == keptHashes_.size();
    }
    // What could be kept now.
    const double candidates = select([&](const Call& c) { return streak_.get(c.key) >= kHistory; }, [] {}, candidate_);

    // A matching texture is still rebuilt when enough would be added: from 1.5 viewports kept, 1.7
    // possible copies, 1.8 builds.
    if (hit && candidates - keptArea_ < kMinGrowth * viewport_) {
        ++counts_.hits;
        return Use::Copy;
    }
    if (valid_ && !hit) ++counts_.misses;
    if (candidates >= kMinCover * viewport_) {
        ++counts_.builds;
        // kept() must now describe the new contents, not the pass that tested the old ones.
        use_.swap(candidate_);
        keptHashes_.clear();
        for (size_t i = 0; i < calls_.size(); ++i)
            if (use_[i]) keptHashes_.push_back(calls_[i].hash);
        keptArea_ = candidates;
        valid_ = true;
        return Use::Build;
    }
    // The texture still holds what it did: a later frame may match it again.
    use_.assign(calls_.size(), 0);
    return Use::Draw;
}

}  // namespace platform::sdl
