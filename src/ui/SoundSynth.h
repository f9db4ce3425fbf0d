#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// The game's sounds, synthesised from sine tables, FM pairs and filtered noise with simple
// envelopes. Mono floats in [-1, 1] at SAMPLE_RATE; everything is deterministic.
namespace ui::synth {

inline constexpr int SAMPLE_RATE = 22050;
using Samples = std::vector<float>;

Samples buttonClick();
Samples resourceCollect();
Samples itemSwap();
Samples itemDrop();
Samples itemUpgrade();
Samples itemDestroy();
Samples itemRearrange();
Samples tipShake();
Samples magicBlastFly();
Samples magicBlastImpact();
Samples rainbowOpening();
Samples rainbowBlast();
Samples hammerOpening();
Samples commentAppear();
Samples itemFallOut();
Samples winCash();
Samples feedbackUnbelieve();
Samples cashFxOpening();
Samples projectileFly();
Samples lifeLost();
Samples gameOver();
Samples popupOpen();
Samples popupClose();

inline constexpr int MERGE_STREAK_COUNT = 8;
// The merge of streak step (0 = the first merge of a turn): each step a note higher.
Samples mergeStreak(int step);

inline constexpr int FEEDBACK_LEVELS = 3, FEEDBACK_VARIANTS = 2;
// Praise jingles, longer and brighter with the level; variants differ in key.
Samples feedback(int level, int variant);

// A seamless 4-bar loop (pad, bass, arpeggio, soft drums), rendered a bar at a time so that
// start-up never waits for all of it.
class MusicLoop {
public:
    MusicLoop();
    ~MusicLoop();
    MusicLoop(const MusicLoop&) = delete;
    MusicLoop& operator=(const MusicLoop&) = delete;
    bool renderNextBar();  // false once every bar is in
    bool done() const;
    Samples finish();      // renders what is left; the loop, normalised

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
Samples musicLoop();

}  // namespace ui::synth
