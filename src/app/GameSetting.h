#pragma once

// The player's settings, kept in the plain store. Assigning the fields directly changes only
// memory; the setters also write and save.
struct GameSetting {
    static float soundFx;             // "sound_fx", default 1
    static float music;               // "music", default 1
    static bool isVibrationEnabled;   // "vibration" (1/0), default true

    static void init();
    static void setSoundFxVolume(float value);
    static void setMusicVolume(float value);
    static void setVibration(bool isEnabled);
};
