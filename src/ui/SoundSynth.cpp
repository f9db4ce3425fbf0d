/*
 * Builds the game's sounds from arithmetic alone. Each clip function makes a Buffer of fixed
 * length, adds tones, FM notes and filtered noise at chosen start times, and ends with finish,
 * which sets the level and gives the samples away. Layers are summed, so the order of adding
 * hardly matters and only their relative amplitudes count. The music uses the same Buffer in
 * wrapping mode: MusicLoop fills it bar by bar, so the work can be spread over frames, and notes
 * that pass the end continue at the start.
 */
#include "ui/SoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ui::synth {

namespace {

constexpr float kTwoPi = 6.28318530717958f;
constexpr int TABLE_BITS = 12;
constexpr int TABLE_SIZE = 1 << TABLE_BITS;

// Holds one sine cycle, computed on first use. The extra entry at the end repeats the start of the
// cycle, so interpolation can read t[i + 1] from the last step.
const std::array<float, TABLE_SIZE + 1>& sineTable() {
    static const auto table = [] {
        std::array<float, TABLE_SIZE + 1> t{};
        for (int i = 0; i <= TABLE_SIZE; ++i) t[i] = std::sin(kTwoPi * i / TABLE_SIZE);
        return t;
    }();
    return table;
}

inline float fract(float x) {
    int i = static_cast<int>(x);
    // The cast truncates towards zero, so negative values need one step down: -0.25 gives i = -1
    // and a result of 0.75. FM needs this, since modulation can push the phase below zero.
    if (x < static_cast<float>(i)) --i;
    return x - static_cast<float>(i);
}

// phase in cycles, any value
inline float sine(float phase) {
    phase = fract(phase);
    // Linear interpolation between table entries: phase 0.25 gives x = 1024, the entry at the
    // crest, with no fraction left over.
    float x = phase * TABLE_SIZE;
    int i = static_cast<int>(x);
    float f = x - i;
    const auto& t = sineTable();
    return t[i] + (t[i + 1] - t[i]) * f;
}

inline float triangle(float phase) {
    phase = fract(phase);
    // Rises from -1 at phase 0 to 1 at 0.5 and falls back: phase 0.25 and 0.75 both give 0.
    return phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase;
}

// A square with rounded edges: bright without the harsh aliasing of a hard one.
inline float softSquare(float phase) { return std::clamp(sine(phase) * 2.2f, -1.f, 1.f); }

enum class Wave { Sine, Triangle, Square };

// Equal temperament around A4: note 69 is 440 Hz, and 12 more doubles it, so 81 is 880 Hz.
// Fractions of a note are accepted.
float midi(float note) { return 440.f * std::pow(2.f, (note - 69.f) / 12.f); }

// One pitched note, times in seconds. The clips fill these structs with designated initialisers,
// which must follow the declaration order, so moving a field breaks them.
struct Tone {
    float start = 0, dur = 0.2f;
    float f0 = 440, f1 = 0;  // f1 0: no sweep
    Wave wave = Wave::Sine;
    float amp = 0.5f;
    float attack = 0.004f;
    float decay = 8;          // exponential decay rate per second
    float vibratoHz = 0, vibratoDepth = 0;  // depth in Hz
};

// A sine carrier at freq whose phase is moved by a second sine at freq * ratio. The index sets how
// far, and so how bright the note is; indexDecay lets it mellow faster than it fades. Whole-number
// ratios sound tuned, others more like metal.
struct Fm {
    float start = 0, dur = 0.3f;
    float freq = 440, ratio = 2, index = 2;
    float amp = 0.4f, attack = 0.002f, decay = 9, indexDecay = 6;
};

struct Noise {
    float start = 0, dur = 0.2f;
    float amp = 0.3f;
    float cutoff0 = 0.3f, cutoff1 = -1;  // one-pole coefficient 0..1 (higher: brighter); -1: no sweep
    float attack = 0.002f, decay = 12;
    // The same seed gives the same noise on every run, so a clip is reproducible; layers with
    // different seeds do not share a pattern.
    uint32_t seed = 1;
};

// A mono mix of fixed length, at least one sample long. Adding beyond the end either wraps or is
// dropped, depending on wrap.
class Buffer {
public:
    explicit Buffer(float seconds, bool wrap = false)
        : s_(static_cast<size_t>(std::max(1.f, seconds * SAMPLE_RATE)), 0.f), wrap_(wrap) {}

    void add(const Tone& t) {
        const int n = count(t.dur);
        const int first = index(t.start);
        // Sweeps and decays advance by a constant factor per sample: no exp() in the loop.
        const float sweepStep = t.f1 > 0 ? std::pow(t.f1 / t.f0, 1.f / std::max(1, n)) : 1.f;
        Envelope env(t.dur, t.attack, t.decay);
        float f = t.f0, phase = 0;
        for (int i = 0; i < n; ++i) {
            float fi = f;
            // Vibrato shifts only this sample's frequency and leaves the sweep alone: 540 Hz with
            // a depth of 30 swings between 510 and 570.
            if (t.vibratoDepth > 0) fi += t.vibratoDepth * sine(t.vibratoHz * static_cast<float>(i) / SAMPLE_RATE);
            phase += fi / SAMPLE_RATE;
            // Keeps the phase small, where a float is precise. One subtraction is enough while the
            // frequency stays below the sample rate.
            if (phase >= 1) phase -= 1;
            float v = t.wave == Wave::Sine ? sine(phase) : t.wave == Wave::Triangle ? triangle(phase) : softSquare(phase);
            put(first + i, v * t.amp * env.next());
            // A constant factor makes the glide even in pitch rather than in Hz: from 1500 to 850
            // it passes about 1129 halfway, not 1175.
            f *= sweepStep;
        }
    }

    void add(const Fm& m) {
        const int n = count(m.dur);
        const int first = index(m.start);
        const float indexStep = std::exp(-m.indexDecay / SAMPLE_RATE);
        Envelope env(m.dur, m.attack, m.decay);
        // The index is given in radians but sine takes cycles, hence the division: an index of 2
        // moves the phase by up to about 0.32 cycles.
        float pc = 0, pm = 0, idx = m.index / kTwoPi;
        const float dc = m.freq / SAMPLE_RATE, dm = m.freq * m.ratio / SAMPLE_RATE;
        for (int i = 0; i < n; ++i) {
            pm += dm;
            pc += dc;
            if (pm >= 1) pm -= 1;
            if (pc >= 1) pc -= 1;
            put(first + i, sine(pc + idx * sine(pm)) * m.amp * env.next());
            idx *= indexStep;
        }
    }

    void add(const Noise& z) {
        const int n = count(z.dur);
        const int first = index(z.start);
        // Spreads small neighbouring seeds over the whole 32-bit range. The generator below can
        // never leave a state of zero, so a seed that maps to zero would give no noise.
        uint32_t x = z.seed * 2654435761u + 12345u;
        Envelope env(z.dur, z.attack, z.decay);
        float lp = 0;
        for (int i = 0; i < n; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Maps the 32-bit state to -1..1.
            float white = static_cast<float>(x) / 2147483648.f - 1.f;
            // The sweep is linear: from 0.05 to 0.45 the coefficient is 0.25 halfway through.
            float c = z.cutoff1 < 0 ? z.cutoff0 : z.cutoff0 + (z.cutoff1 - z.cutoff0) * static_cast<float>(i) / std::max(1, n);
            // One-pole low-pass: the output moves the fraction c towards each new value. At 1 the
            // noise passes unfiltered; small values leave a dull rumble.
            lp += std::clamp(c, 0.001f, 1.f) * (white - lp);
            put(first + i, lp * z.amp * env.next());
        }
    }

    // Scales to the given peak and rounds anything near full scale off gently.
    Samples finish(float peak) {
        float m = 0;
        for (float v : s_) m = std::max(m, std::fabs(v));
        // A silent buffer is returned as it is, which avoids dividing by zero.
        if (m > 0) {
            const float k = peak / m;
            // The soft clip also lowers the peak a little: a requested 0.7 comes out at about
            // 0.61.
            for (float& v : s_) v = softClip(v * k);
        }
        // Hands the storage over without a copy, so this must be the last call on the buffer.
        return std::move(s_);
    }

private:
    // Linear attack, exponential decay, and a 6 ms release at the very end so that no clip
    // stops with a click. One multiplication per sample.
    class Envelope {
    public:
        // Attack and release are at least one sample long because both are used as divisors.
        Envelope(float dur, float attack, float decay)
            : attackSamples_(std::max(1.f, attack * SAMPLE_RATE)),
              releaseStart_(static_cast<int>((dur - 0.006f) * SAMPLE_RATE)),
              releaseSamples_(std::max(1.f, 0.006f * SAMPLE_RATE)),
              step_(std::exp(-decay / SAMPLE_RATE)) {}
        float next() {
            float a = i_ < attackSamples_ ? static_cast<float>(i_) / attackSamples_ : 1.f;
            float r = i_ >= releaseStart_ ? std::max(0.f, 1.f - static_cast<float>(i_ - releaseStart_) / releaseSamples_) : 1.f;
            // The decay runs from the first sample, during the attack too. With an attack of 0.08
            // s and a decay of 6, the level at the end of the attack is about 0.62, not 1.
            float v = a * d_ * r;
            d_ *= step_;
            ++i_;
            return v;
        }

    private:
        float attackSamples_;
        int releaseStart_;
        float releaseSamples_, step_, d_ = 1;
        int i_ = 0;
    };
    // tanh-like, exact at 0 and bounded by 1 for |x| <= 3.
    static float softClip(float x) {
        // At the limit of 3 the formula gives exactly 1; beyond it the curve would climb past 1,
        // hence the clamp.
        x = std::clamp(x, -3.f, 3.f);
        return x * (27 + x * x) / (27 + 9 * x * x);
    }
    static int count(float seconds) { return std::max(0, static_cast<int>(seconds * SAMPLE_RATE)); }
    static int index(float seconds) { return static_cast<int>(seconds * SAMPLE_RATE); }
    void put(int i, float v) {
        const int n = static_cast<int>(s_.size());
        if (wrap_)
            while (i >= n) i -= n;  // the loop's tails wrap around to its start
        // Adds to what is there, so layers mix. Outside a wrapping buffer, samples past the end
        // are lost, including a note's release, so a buffer must outlast its latest note.
        if (i >= 0 && i < n) s_[static_cast<size_t>(i)] += v;
    }

    Samples s_;
    bool wrap_ = false;
};

// C major pentatonic from C5.
constexpr std::array<int, 8> PENTATONIC = {72, 74, 76, 79, 81, 84, 86, 88};

}  // namespace

// A quick downward chirp gives the click its body, and 20 ms of noise gives it the sharp front.
Samples buttonClick() {
    Buffer b(0.08f);
    b.add(Tone{.start = 0, .dur = 0.07f, .f0 = 1500, .f1 = 850, .amp = 0.6f, .attack = 0.001f, .decay = 55});
    b.add(Noise{.start = 0, .dur = 0.02f, .amp = 0.2f, .cutoff0 = 0.6f, .decay = 200, .seed = 3});
    return b.finish(0.7f);
}

Samples resourceCollect() {
    Buffer b(0.3f);
    b.add(Fm{.start = 0, .dur = 0.2f, .freq = midi(93), .ratio = 3, .index = 1.5f, .amp = 0.4f, .decay = 16});
    b.add(Fm{.start = 0.06f, .dur = 0.22f, .freq = midi(100), .ratio = 3, .index = 1.2f, .amp = 0.3f, .decay = 14});
    return b.finish(0.6f);
}

// Noise alone: the filter opens while the slow attack swells, which makes a whoosh without a
// pitch.
Samples itemSwap() {
    Buffer b(0.25f);
    b.add(Noise{.start = 0, .dur = 0.24f, .amp = 0.6f, .cutoff0 = 0.05f, .cutoff1 = 0.45f, .attack = 0.08f, .decay = 6, .seed = 5});
    return b.finish(0.5f);
}

Samples itemDrop() {
    Buffer b(0.12f);
    b.add(Tone{.dur = 0.11f, .f0 = 240, .f1 = 110, .amp = 0.6f, .decay = 25});
    return b.finish(0.5f);
}

Samples itemUpgrade() {
    Buffer b(0.14f);
    b.add(Tone{.dur = 0.12f, .f0 = 660, .f1 = 990, .wave = Wave::Triangle, .amp = 0.5f, .decay = 14});
    return b.finish(0.5f);
}

Samples itemDestroy() {
    Buffer b(0.32f);
    b.add(Noise{.dur = 0.3f, .amp = 0.8f, .cutoff0 = 0.7f, .cutoff1 = 0.1f, .decay = 14, .seed = 9});
    b.add(Tone{.dur = 0.3f, .f0 = 170, .f1 = 55, .amp = 0.7f, .decay = 10});
    return b.finish(0.75f);
}

Samples itemRearrange() {
    Buffer b(0.5f);
    // The chirps start 60 ms apart and last 50 ms, so they stay separate; the last one ends at
    // 0.41 s, inside the buffer.
    const float freqs[] = {900, 1300, 1050, 1500, 1200, 1700, 1400};
    for (int i = 0; i < 7; ++i)
        b.add(Tone{.start = i * 0.06f, .dur = 0.05f, .f0 = freqs[i], .f1 = freqs[i] * 0.8f, .amp = 0.4f, .decay = 40});
    b.add(Noise{.dur = 0.45f, .amp = 0.15f, .cutoff0 = 0.2f, .attack = 0.1f, .decay = 4, .seed = 11});
    return b.finish(0.55f);
}

Samples tipShake() {
    Buffer b(0.28f);
    b.add(Tone{.dur = 0.26f, .f0 = 540, .wave = Wave::Triangle, .amp = 0.4f, .attack = 0.02f, .decay = 9,
               .vibratoHz = 18, .vibratoDepth = 30});
    return b.finish(0.35f);
}

// The noise brightens while the tone climbs two octaves, from 300 to 1200 Hz, so both layers rise
// together.
Samples magicBlastFly() {
    Buffer b(0.5f);
    b.add(Noise{.dur = 0.46f, .amp = 0.5f, .cutoff0 = 0.05f, .cutoff1 = 0.6f, .attack = 0.15f, .decay = 3, .seed = 13});
    b.add(Tone{.dur = 0.45f, .f0 = 300, .f1 = 1200, .wave = Wave::Triangle, .amp = 0.3f, .attack = 0.1f, .decay = 3});
    return b.finish(0.55f);
}

Samples magicBlastImpact() {
    Buffer b(0.6f);
    b.add(Tone{.dur = 0.55f, .f0 = 150, .f1 = 40, .amp = 0.9f, .decay = 6});
    b.add(Noise{.dur = 0.4f, .amp = 0.6f, .cutoff0 = 0.5f, .cutoff1 = 0.05f, .decay = 9, .seed = 17});
    return b.finish(0.85f);
}

Samples rainbowOpening() {
    Buffer b(0.75f);
    for (size_t i = 0; i < PENTATONIC.size(); ++i)
        b.add(Tone{.start = i * 0.05f, .dur = 0.3f, .f0 = midi(PENTATONIC[i]), .wave = Wave::Triangle, .amp = 0.3f, .decay = 8});
    return b.finish(0.6f);
}

Samples rainbowBlast() {
    Buffer b(0.9f);
    for (int n : {72, 76, 79, 84})
        b.add(Fm{.dur = 0.85f, .freq = midi(n), .ratio = 2, .index = 2.5f, .amp = 0.25f, .decay = 4, .indexDecay = 5});
    b.add(Noise{.dur = 0.3f, .amp = 0.5f, .cutoff0 = 0.6f, .cutoff1 = 0.1f, .decay = 10, .seed = 19});
    return b.finish(0.8f);
}

Samples hammerOpening() {
    Buffer b(0.5f);
    // The ratio of 3.7 puts the overtones off the harmonic series, which gives the metallic ring;
    // the low tone below adds the weight.
    b.add(Fm{.dur = 0.45f, .freq = 310, .ratio = 3.7f, .index = 5, .amp = 0.5f, .decay = 9, .indexDecay = 7});
    b.add(Tone{.dur = 0.2f, .f0 = 120, .f1 = 60, .amp = 0.6f, .decay = 18});
    return b.finish(0.75f);
}

Samples commentAppear() {
    Buffer b(0.45f);
    const int notes[] = {79, 84, 88};
    for (int i = 0; i < 3; ++i)
        b.add(Tone{.start = i * 0.06f, .dur = 0.25f, .f0 = midi(notes[i]), .wave = Wave::Triangle, .amp = 0.35f, .decay = 10});
    b.add(Noise{.dur = 0.2f, .amp = 0.15f, .cutoff0 = 0.1f, .cutoff1 = 0.5f, .attack = 0.05f, .decay = 8, .seed = 23});
    return b.finish(0.6f);
}

Samples itemFallOut() {
    Buffer b(0.55f);
    b.add(Tone{.dur = 0.52f, .f0 = 1200, .f1 = 300, .wave = Wave::Triangle, .amp = 0.4f, .decay = 3});
    return b.finish(0.5f);
}

Samples winCash() {
    Buffer b(0.45f);
    b.add(Tone{.dur = 0.08f, .f0 = midi(88), .wave = Wave::Square, .amp = 0.25f, .decay = 20});
    b.add(Fm{.start = 0.07f, .dur = 0.36f, .freq = midi(95), .ratio = 2.5f, .index = 2, .amp = 0.35f, .decay = 7});
    b.add(Noise{.start = 0.07f, .dur = 0.3f, .amp = 0.12f, .cutoff0 = 0.9f, .decay = 12, .seed = 29});
    return b.finish(0.65f);
}

// A four-note run, 0.1 s apart, leads into the same four notes struck together at 0.4 s, as the
// run's last note starts at 0.3 s and is still sounding.
Samples feedbackUnbelieve() {
    Buffer b(1.2f);
    const int run[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i)
        b.add(Tone{.start = i * 0.1f, .dur = 0.3f, .f0 = midi(run[i]), .wave = Wave::Square, .amp = 0.18f, .decay = 7});
    for (int n : {72, 76, 79, 84})
        b.add(Fm{.start = 0.4f, .dur = 0.75f, .freq = midi(n), .ratio = 2, .index = 1.5f, .amp = 0.2f, .attack = 0.01f, .decay = 3});
    return b.finish(0.7f);
}

Samples cashFxOpening() {
    Buffer b(0.7f);
    const int notes[] = {96, 91, 100, 93, 98, 103};
    for (int i = 0; i < 6; ++i)
        b.add(Fm{.start = i * 0.07f, .dur = 0.25f, .freq = midi(notes[i]), .ratio = 3, .index = 1.2f, .amp = 0.22f, .decay = 12});
    return b.finish(0.55f);
}

Samples projectileFly() {
    Buffer b(0.38f);
    b.add(Noise{.dur = 0.36f, .amp = 0.45f, .cutoff0 = 0.08f, .cutoff1 = 0.5f, .attack = 0.1f, .decay = 4, .seed = 31});
    b.add(Tone{.dur = 0.35f, .f0 = 500, .f1 = 900, .amp = 0.2f, .attack = 0.05f, .decay = 4});
    return b.finish(0.5f);
}

Samples lifeLost() {
    Buffer b(0.45f);
    b.add(Tone{.dur = 0.42f, .f0 = 440, .f1 = 170, .wave = Wave::Square, .amp = 0.3f, .decay = 4});
    b.add(Tone{.dur = 0.42f, .f0 = 330, .f1 = 128, .wave = Wave::Triangle, .amp = 0.3f, .decay = 4});
    return b.finish(0.6f);
}

Samples gameOver() {
    Buffer b(1.5f);
    const int notes[] = {67, 63, 60};
    for (int i = 0; i < 3; ++i) {
        // The last note is held longer and decays more slowly. It starts at 0.6 s and ends at 1.5
        // s, exactly the buffer's length, so lengthening it needs a longer buffer.
        float dur = i == 2 ? 0.9f : 0.32f;
        b.add(Tone{.start = i * 0.3f, .dur = dur, .f0 = midi(notes[i]), .wave = Wave::Triangle, .amp = 0.4f, .decay = i == 2 ? 2.5f : 6});
        b.add(Tone{.start = i * 0.3f, .dur = dur, .f0 = midi(notes[i] - 12), .amp = 0.25f, .decay = i == 2 ? 2.5f : 6});
    }
    return b.finish(0.65f);
}

Samples popupOpen() {
    Buffer b(0.18f);
    b.add(Tone{.dur = 0.16f, .f0 = 420, .f1 = 860, .amp = 0.35f, .attack = 0.01f, .decay = 12});
    b.add(Noise{.dur = 0.14f, .amp = 0.1f, .cutoff0 = 0.1f, .cutoff1 = 0.4f, .attack = 0.03f, .decay = 10, .seed = 37});
    return b.finish(0.4f);
}

Samples popupClose() {
    Buffer b(0.15f);
    b.add(Tone{.dur = 0.13f, .f0 = 820, .f1 = 400, .amp = 0.35f, .attack = 0.005f, .decay = 14});
    return b.finish(0.35f);
}

Samples mergeStreak(int step) {
    // The clamped step indexes PENTATONIC, so MERGE_STREAK_COUNT must not exceed its eight
    // entries.
    step = std::clamp(step, 0, MERGE_STREAK_COUNT - 1);
    const float f = midi(static_cast<float>(PENTATONIC[static_cast<size_t>(step)]));
    Buffer b(0.5f);
    b.add(Fm{.dur = 0.42f, .freq = f, .ratio = 2, .index = 2.2f, .amp = 0.45f, .decay = 7, .indexDecay = 9});
    // Later steps shine more: a fifth above joins in.
    if (step >= 2) b.add(Fm{.start = 0.03f, .dur = 0.35f, .freq = f * 1.5f, .ratio = 3, .index = 1, .amp = 0.04f * step, .decay = 9});
    b.add(Noise{.dur = 0.015f, .amp = 0.15f, .cutoff0 = 0.7f, .decay = 150, .seed = 41});
    return b.finish(0.7f);
}

// A higher level plays a longer run up the chord, and odd variants play it two semitones higher.
// The three entries of lengths limit FEEDBACK_LEVELS to three.
Samples feedback(int level, int variant) {
    level = std::clamp(level, 0, FEEDBACK_LEVELS - 1);
    const float key = variant % 2 == 0 ? 0.f : 2.f;
    const int lengths[] = {2, 3, 5};
    const int notes[] = {72, 76, 79, 84, 88};
    // Room for the run and its tail: level 2 has five notes, giving 1.1 s, while its closing note
    // ends at 0.95 s.
    Buffer b(0.35f + 0.09f * lengths[level] + 0.3f);
    for (int i = 0; i < lengths[level]; ++i)
        b.add(Tone{.start = i * 0.09f, .dur = 0.35f, .f0 = midi(notes[i] + key), .wave = Wave::Triangle, .amp = 0.32f, .decay = 7});
    if (level > 0)
        b.add(Fm{.start = 0.09f * lengths[level], .dur = 0.5f, .freq = midi(notes[lengths[level] - 1] + key + 12), .ratio = 3,
                 .index = 1, .amp = 0.12f * level, .decay = 6});
    return b.finish(0.6f);
}

namespace {
constexpr float BPM = 112;
constexpr float BEAT = 60.f / BPM;
constexpr float BAR = 4 * BEAT;
constexpr int BARS = 4;

// Adds one bar at its own place in the loop, without reading earlier bars. The bar must be 0 to 3,
// as it indexes the chord tables.
void renderBar(Buffer& b, int bar) {
    // I - vi - IV - V in C, as MIDI roots; chords are root, third, fifth.
    const int roots[BARS] = {48, 45, 41, 43};
    const bool minor[BARS] = {false, true, false, false};
    const float t0 = bar * BAR;
    const int r = roots[bar];
    // Minor lowers the third by a semitone: bar 1 has root 45 and gives 45, 48, 52.
    const int chord[3] = {r, r + (minor[bar] ? 3 : 4), r + 7};
    // pad
    for (int n : chord)
        b.add(Tone{.start = t0, .dur = BAR * 1.05f, .f0 = midi(n + 12), .wave = Wave::Triangle, .amp = 0.05f,
                   .attack = 0.25f, .decay = 0.6f, .vibratoHz = 5, .vibratoDepth = 0.8f});
    // bass on every beat, an octave up on beats 2 and 4
    for (int beat = 0; beat < 4; ++beat) {
        int n = r - 12 + (beat % 2 == 1 ? 12 : 0);
        b.add(Tone{.start = t0 + beat * BEAT, .dur = BEAT * 0.9f, .f0 = midi(n), .amp = 0.22f, .attack = 0.01f, .decay = 4});
    }
    // arpeggio in eighths
    const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int i = 0; i < 8; ++i) {
        // The root is raised an extra octave in the second half of the bar. Bar 0 plays 72, 76,
        // 79, 76, 84, 79, 76, 79.
        int n = chord[pattern[i]] + 24 + (i >= 4 && pattern[i] == 0 ? 12 : 0);
        b.add(Fm{.start = t0 + i * BEAT * 0.5f, .dur = 0.3f, .freq = midi(n), .ratio = 2, .index = 1.4f, .amp = 0.07f,
                 .attack = 0.003f, .decay = 9});
    }
    // soft kick on 1 and 3, shaker on the off-beats
    for (int beat : {0, 2})
        b.add(Tone{.start = t0 + beat * BEAT, .dur = 0.16f, .f0 = 120, .f1 = 45, .amp = 0.3f, .attack = 0.002f, .decay = 18});
    for (int i = 0; i < 4; ++i)
        b.add(Noise{.start = t0 + (i + 0.5f) * BEAT, .dur = 0.05f, .amp = 0.05f, .cutoff0 = 0.85f, .decay = 60,
                    .seed = static_cast<uint32_t>(100 + bar * 4 + i)});
}
}  // namespace

struct MusicLoop::Impl {
    // The whole loop is allocated at once, because the pads last 5% longer than a bar and the
    // final one has to wrap into the first.
    Buffer buffer{BAR * BARS, true};
    int nextBar = 0;
};

MusicLoop::MusicLoop() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type and can be destroyed.
MusicLoop::~MusicLoop() = default;

bool MusicLoop::renderNextBar() {
    if (impl_->nextBar >= BARS) return false;
    // The result tells whether bars remain, not whether one was rendered: the call that renders
    // the last bar already returns false.
    renderBar(impl_->buffer, impl_->nextBar++);
    return impl_->nextBar < BARS;
}

bool MusicLoop::done() const { return impl_->nextBar >= BARS; }

Samples MusicLoop::finish() {
    // Renders whatever is left, so it works after none, some or all of the bars. Call it once,
    // since the samples are moved out.
    while (renderNextBar()) {
    }
    return impl_->buffer.finish(0.55f);
}

Samples musicLoop() { return MusicLoop().finish(); }

}  // namespace ui::synth
