/*
 * Builds four short clips from sine waves and noise and hands them to the audio service, keeping
 * the returned ids in one static set. The one-shot clips are layered from note(), which mixes into
 * a shared buffer, while the spin loop writes its samples directly. WheelSounds::get() redoes the
 * registration when the current audio service is a different object from the last one.
 */
#include "meta/WheelSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Services.h"

namespace {
constexpr int RATE = 22050;
constexpr float TAU = 6.2831853f;
using Samples = std::vector<float>;

// A decaying sine note of `seconds`, added into out at `at` seconds.
void note(Samples& out, float at, float freq, float seconds, float gain) {
    const auto start = static_cast<size_t>(at * RATE);
    const auto n = static_cast<size_t>(seconds * RATE);
    // Grows the buffer but never shortens it, so a note may overlap earlier ones or end before
    // them.
    if (out.size() < start + n) out.resize(start + n, 0.f);
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / RATE;
        // The rise over the first 2.5 ms avoids a click at the start; the decay reaches exp(-6),
        // about 0.25%, at the end.
        const float env = std::exp(-t * 6.f / seconds) * std::min(1.f, t * 400.f);
        out[start + i] += gain * env * (std::sin(TAU * freq * t) + 0.3f * std::sin(TAU * freq * 2.f * t));
    }
}

Samples spawnItems() {
    Samples s;
    for (int i = 0; i < 8; ++i) note(s, 0.06f * static_cast<float>(i), 660.f * std::pow(1.06f, static_cast<float>(i)), 0.12f, 0.25f);
    return s;
}

Samples openWheel() {
    Samples s;
    const float chord[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int i = 0; i < 4; ++i) note(s, 0.05f * static_cast<float>(i), chord[i], 0.9f, 0.2f);
    return s;
}

// One second of ticks, twelve of them evenly spaced, so the loop has no seam.
Samples spinLoop() {
    Samples s(RATE, 0.f);
    uint32_t noise = 12345;
    // Ticks start 1837 or 1838 samples apart and last 260; the last begins at 20212 and ends
    // before 22050, so none is cut at the loop point.
    for (int k = 0; k < 12; ++k) {
        const auto start = static_cast<size_t>(k * RATE / 12);
        for (size_t i = 0; i < 260 && start + i < s.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            const float white = static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) * 2.f - 1.f;
            const float t = static_cast<float>(i) / RATE;
            s[start + i] += 0.35f * std::exp(-t * 300.f) * (white * 0.6f + std::sin(TAU * 2200.f * t) * 0.4f);
        }
    }
    return s;
}

Samples snapFinal() {
    Samples s;
    note(s, 0, 880.f, 0.7f, 0.3f);
    note(s, 0.08f, 1318.5f, 0.8f, 0.25f);
    note(s, 0.16f, 1760.f, 0.9f, 0.2f);
    return s;
}
}  // namespace

const WheelSounds& WheelSounds::get() {
    static WheelSounds sounds;
    static platform::Audio* madeFor = nullptr;
    platform::Audio* a = platform::services().audio;
    // Ids belong to the service that issued them, so they are reused only while that service stays
    // current.
    if (a == madeFor) return sounds;
    sounds = {};
    madeFor = a;
    if (!a) return sounds;
    const bool synth = a->available();
    auto reg = [&](const char* name, Samples (*make)()) { return a->registerClip(name, synth ? make() : Samples{}, RATE); };
    sounds.soundSpawnItems = reg("wheelSpawnItems", spawnItems);
    sounds.openWheelSound = reg("wheelOpen", openWheel);
    sounds.wheelSpin = reg("wheelSpin", spinLoop);
    sounds.soundRouletteSnapFinal = reg("wheelSnapFinal", snapFinal);
    return sounds;
}
