#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/Services.h"

struct Mix_Chunk;

namespace platform::sdl {

// SDL_mixer: effect channels plus one reserved, looping music channel. When the device cannot
// be opened available() is false and every call does nothing.
// Opening a device can take a good part of the start-up budget, so the backend asks for it
// with openLater() and completes it after the first frame is on screen; clips registered and
// music asked for in between are kept and take effect once the device is open.
class SdlAudio : public Audio {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool open();  // false (logged) when there is no usable device
    void openLater() { pending_ = !open_; }
    void openPending() {
        if (pending_) open();
    }
    void close();

    bool available() const override { return open_ || pending_; }
    int registerClip(const std::string& name, std::vector<float> monoSamples, int sampleRate) override;
    int play(int clip, float volume, bool loop = false) override;
    void stop(int channel) override;
    void setChannelVolume(int channel, float volume) override;
    void pauseAll() override;
    void resumeAll() override;
    void playMusic(int clip, float volume) override;
    void setMusicVolume(float volume) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool musicPlaying() const override;
    void setMasterVolume(float volume) override;

    // A 16-bit mono PCM WAV file image of the samples (clamped to -1..1).
    static std::vector<unsigned char> wavFile(const std::vector<float>& mono, int sampleRate);

private:
    static constexpr int kChannels = 24;
    static constexpr int kMusicChannel = 0;
    static constexpr int kHandleStride = 64;  // handle = serial * stride + channel
    int channelOf(int handle) const;           // -1 when the handle's sound has been replaced
    void applyVolume(int channel);

    Mix_Chunk* load(const std::string& name, const std::vector<unsigned char>& wav);

    bool open_ = false, pending_ = false, musicWanted_ = false;
    std::vector<Mix_Chunk*> clips_;                     // nullptr while the device is pending
    std::vector<std::pair<std::string, std::vector<unsigned char>>> pendingClips_;  // by clip id
    std::array<int, kChannels> handles_{};
    std::array<float, kChannels> volumes_{};
    int serial_ = 0;
    float master_ = 1, musicVolume_ = 1;
    int musicClip_ = -1;
    bool musicPaused_ = false, allPaused_ = false;
};

}  // namespace platform::sdl
