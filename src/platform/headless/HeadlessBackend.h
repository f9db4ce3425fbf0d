/*
 * Implements the platform backend without a window, sound or vibration, so a program can run where
 * none exist. HeadlessBackend holds its three services by value and hands out plain pointers to
 * them, which stay valid as long as the backend does. Requests leave their trace in public fields
 * that a caller can read afterwards. Waiting is skipped: sleepUntil() returns at once, while
 * seconds() still follows real time.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace platform::headless {

// Records what the game asked of the device, for tests and the driver.
class RecordingSystem : public SystemService {
public:
    bool openUrl(const std::string& url) override;
    void requestStoreReview() override;
    void keepScreenOn(bool on) override { screenOn = on; }
    std::string countryCode() const override { return country; }
    std::string languageCode() const override { return language; }
    std::string platformName() const override { return "linux"; }
    std::vector<std::string> openedUrls;
    int storeReviews = 0;
    bool screenOn = false;
    std::string country, language;
};

class NullHaptics : public Haptics {
public:
    void impact(int) override { ++impacts; }
    void continuous(float, float, float) override { ++continuous_; }
    int impacts = 0, continuous_ = 0;
};

// No audio device: clips are accepted and channels counted, nothing sounds.
class NullAudio : public Audio {
public:
    bool available() const override { return false; }
    // Ids run 0, 1, 2 in call order and the samples are dropped; registering one clip twice gives
    // two ids.
    int registerClip(const std::string&, std::vector<float>, int) override { return clips_++; }
    // No channel starts, hence -1, but the request still counts in plays.
    int play(int, float, bool) override { ++plays; return -1; }
    void stop(int) override {}
    void setChannelVolume(int, float) override {}
    void pauseAll() override {}
    void resumeAll() override {}
    // The flag follows the latest music call, so resumeMusic() reports music as playing even if
    // playMusic() never ran.
    void playMusic(int, float) override { music_ = true; }
    void setMusicVolume(float) override {}
    void pauseMusic() override { music_ = false; }
    void resumeMusic() override { music_ = true; }
    bool musicPlaying() const override { return music_; }
    void setMasterVolume(float v) override { master = v; }
    int plays = 0;
    float master = 1;

private:
    int clips_ = 0;
    bool music_ = false;
};

// No window, virtual clock; frames are run back to back by the caller.
class HeadlessBackend : public Backend {
public:
    bool init(const BackendConfig&) override { return true; }
    bool pumpEvents(engine::World&) override { return true; }
    void present(engine::World&) override {}
    double seconds() const override;
    void sleepUntil(double) override {}
    bool screenshot(engine::World&, const std::string&) override { return false; }
    bool hasWindow() const override { return false; }
    engine::TextMetrics* textMetrics() override { return nullptr; }
    Audio* audio() override { return &audio_; }
    SystemService* system() override { return &system_; }
    Haptics* haptics() override { return &haptics_; }
    void shutdown() override {}

private:
    NullAudio audio_;
    RecordingSystem system_;
    NullHaptics haptics_;
};

}  // namespace platform::headless
