/*
 * Holds the settings in static fields that can be read without touching the store. init fills them
 * at startup, and each setter changes the field first, then writes and saves, so a new value still
 * holds for this run when there is no store.
 */
#include "app/GameSetting.h"

#include "app/PrefKeys.h"
#include "platform/Log.h"
#include "platform/Services.h"

float GameSetting::soundFx = 1.f;
float GameSetting::music = 1.f;
bool GameSetting::isVibrationEnabled = true;

void GameSetting::init() {
    auto* store = platform::services().plain;
    if (!store) {
        soundFx = 1.f;
        music = 1.f;
        isVibrationEnabled = true;
        return;
    }
    soundFx = store->getFloat(PrefKeys::SOUND_FX, 1.f);
    music = store->getFloat(PrefKeys::MUSIC, 1.f);
    // Vibration is stored as an integer: a missing key reads as 1, so on, while zero or a negative
    // number means off.
    isVibrationEnabled = store->getInt(PrefKeys::VIBRATION, 1) > 0;
}

void GameSetting::setSoundFxVolume(float value) {
    soundFx = value;
    if (auto* store = platform::services().plain) {
        store->setFloat(PrefKeys::SOUND_FX, value);
        store->save();
    }
}

void GameSetting::setMusicVolume(float value) {
    music = value;
    if (auto* store = platform::services().plain) {
        store->setFloat(PrefKeys::MUSIC, value);
        store->save();
    }
}

void GameSetting::setVibration(bool isEnabled) {
    isVibrationEnabled = isEnabled;
    if (auto* store = platform::services().plain) {
        store->setInt(PrefKeys::VIBRATION, isEnabled ? 1 : 0);
        store->save();
    }
}
