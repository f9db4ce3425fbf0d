#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/Node.h"

// A once-a-second countdown owned by a row or popup: shows the seconds at once, then once per
// second of real time one less; when the value reaches 0 or below it stops and runs onEnd
// (on a later frame, never inside start). It runs only while its node is active, so a hidden
// popup's countdown stands still, and it dies with its owner.
class CashOutCountdown : public engine::Node {
public:
    explicit CashOutCountdown(std::string name = "Countdown") : Node(std::move(name)) {}

    // Replaces any running countdown.
    void start(int64_t seconds, std::function<void(int64_t seconds)> onTick, std::function<void()> onEnd);
    void stop();
    bool running() const { return running_; }
    int64_t seconds() const { return seconds_; }

    void onUpdate(float dt) override;

private:
    std::function<void(int64_t)> onTick_;
    std::function<void()> onEnd_;
    int64_t seconds_ = 0;
    double elapsed_ = 0;
    bool running_ = false;
};

// A label text made of a fixed prefix, a countdown and a fixed suffix, rebuilt in place each
// second so that the tick allocates nothing.
class CountdownLabel {
public:
    using Writer = void (*)(std::string& out, int64_t seconds);
    CountdownLabel() = default;
    CountdownLabel(std::string prefix, Writer writer, std::string suffix);
    const std::string& text(int64_t seconds);

private:
    std::string prefix_, suffix_, buffer_;
    Writer writer_ = nullptr;
};
