#pragma once

// The lucky wheel's sounds, synthesised and registered with the audio service on first use
// (empty clips without an audio device, so ids still work).
struct WheelSounds {
    int soundSpawnItems = -1;         // the slots coming up
    int openWheelSound = -1;          // the wheel opening
    int wheelSpin = -1;               // a seamless loop of ticks while it turns
    int soundRouletteSnapFinal = -1;  // the final snap

    static const WheelSounds& get();
};
