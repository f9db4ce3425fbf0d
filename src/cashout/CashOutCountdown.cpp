/*
 * Counts whole seconds down in unscaled time, reporting the first value at once and then each
 * step, and builds the label text in a reused buffer.
 */
#include "cashout/CashOutCountdown.h"

#include "platform/engine/World.h"

void CashOutCountdown::start(int64_t seconds, std::function<void(int64_t)> onTick, std::function<void()> onEnd) {
    onTick_ = std::move(onTick);
    onEnd_ = std::move(onEnd);
    seconds_ = seconds;
    elapsed_ = 0;
    running_ = true;
    if (onTick_) onTick_(seconds_);
}

void CashOutCountdown::stop() {
    running_ = false;
    onTick_ = nullptr;
    onEnd_ = nullptr;
}

void CashOutCountdown::onUpdate(float) {
    if (!running_) return;
    if (seconds_ > 0) {
        elapsed_ += engine::world().time().unscaledDeltaTime;
        if (elapsed_ < 1) return;
        // Keeps the remainder so that fractions do not add up to a drift. One update takes off at
        // most one second, so a long frame is caught up over the next ones.
        elapsed_ -= 1;
        --seconds_;
        if (onTick_) onTick_(seconds_);
        if (!running_ || seconds_ > 0) return;  // the tick may have replaced or stopped it
    }
    // The callback is moved out and the countdown stopped before the call, so end may call start
    // again without its new callbacks being wiped.
    auto end = std::move(onEnd_);
    stop();
    if (end) end();
}

CountdownLabel::CountdownLabel(std::string prefix, Writer writer, std::string suffix)
    : prefix_(std::move(prefix)), suffix_(std::move(suffix)), writer_(writer) {
    buffer_.reserve(prefix_.size() + suffix_.size() + 32);
}

const std::string& CountdownLabel::text(int64_t seconds) {
    // Overwriting the buffer keeps its reserved space; the returned text changes with the next
    // call.
    buffer_.assign(prefix_);
    if (writer_) writer_(buffer_, seconds);
    buffer_.append(suffix_);
    return buffer_;
}
