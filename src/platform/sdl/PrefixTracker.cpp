/*
 * Plans each frame from the ones before it: endFrame() measures how long a prefix of calls stayed
 * the same and sets the mode and length that the next frame's call() works with. The order is
 * beginFrame(), then call() with cover() for each draw, then endFrame(). A Build or Match frame is
 * settled once, by finish(), abandon() or cancel(), which closes open_.
 */
#include "platform/sdl/PrefixTracker.h"

#include <algorithm>

namespace platform::sdl {

void PrefixTracker::beginFrame(uint64_t seed, double viewportArea) {
    running_ = seed;
    chain_.clear();
    area_.clear();
    viewport_ = viewportArea > 0 ? viewportArea : 1;
    open_ = mode_ != Mode::Draw;
}

PrefixTracker::Step PrefixTracker::call(uint64_t hash) {
    running_ = CallHash().add(running_).add(hash).value();
    chain_.push_back(running_);
    area_.push_back(0);
    // With length_ 3 the fourth call settles the prefix, before that call itself is drawn.
    if (!open_ || chain_.size() <= length_) return Step::Continue;
    return finish(false);
}

PrefixTracker::Step PrefixTracker::finish(bool atEnd) {
    open_ = false;
    // The calls before the one that just arrived, or all of them at the frame's end.
    const size_t n = atEnd ? chain_.size() : chain_.size() - 1;
    if (mode_ == Mode::Build) {
        ++counts_.builds;
        length_ = n;
        kept_ = n ? chain_[n - 1] : 0;
        valid_ = n > 0;
        return Step::Built;
    }
    // One comparison is enough, since the chained hash at n covers the seed and every call up to
    // it. A frame that ends before length_ calls is a miss.
    if (n == length_ && n > 0 && chain_[n - 1] == kept_) {
        ++counts_.hits;
        return Step::Hit;
    }
    ++counts_.misses;
    valid_ = false;
    return Step::Miss;
}

PrefixTracker::Step PrefixTracker::abandon() {
    if (!open_ || mode_ != Mode::Match) return Step::Continue;
    open_ = false;
    ++counts_.misses;
    valid_ = false;
    return Step::Miss;
}

double PrefixTracker::areaBefore(size_t calls) const {
    if (calls == 0 || prevArea_.empty()) return 0;
    return prevArea_[std::min(calls, prevArea_.size()) - 1];
}

PrefixTracker::Step PrefixTracker::endFrame() {
    const Step step = open_ ? finish(true) : Step::Continue;

    size_t same = 0;
    const size_t n = std::min(chain_.size(), prev_.size());
    while (same < n && chain_[same] == prev_[same]) ++same;
    // A ring of the last kHistory results; their minimum is the prefix that held through all of
    // them, so 12, 9, 12, 12 gives 9.
    history_[frames_ % kHistory] = same;
    ++frames_;
    prev_.swap(chain_);
    prevArea_.resize(area_.size());
    double sum = 0;
    // Turns areas per call into running totals, 10, 20, 5 into 10, 30, 35, which areaBefore()
    // reads directly.
    for (size_t i = 0; i < area_.size(); ++i) prevArea_[i] = sum += area_[i];

    const size_t stable = frames_ >= kHistory ? *std::min_element(history_, history_ + kHistory) : 0;
    if (valid_ && !(stable > length_ && areaBefore(stable) - areaBefore(length_) >= kMinGrowth * viewport_)) {
        mode_ = Mode::Match;
    } else if (stable > 0 && areaBefore(stable) >= kMinCover * viewport_) {
        mode_ = Mode::Build;
        length_ = stable;
    } else {
        mode_ = Mode::Draw;
        valid_ = false;
    }
    return step;
}

}  // namespace platform::sdl
