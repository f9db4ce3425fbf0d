/*
 * Plays effects and one music tune through SDL_mixer. Clips come in as float samples, are wrapped
 * as WAV images and become mixer chunks; while no device is open they wait, with any music
 * request, until open() loads them. Effects are addressed by handles that name a channel and one
 * use of it, while music has a channel of its own. Pause flags and volumes are kept here as well
 * as in the mixer, so that they can be combined and applied again.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Log.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace platform::sdl {

namespace {

#if defined(__linux__)
// Takes ALSA's reports and drops them.
void alsaSays(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA prints its own errors to standard error, a stream of lines for a device that is not
// there; the open's outcome is logged once instead. SDL loads the same library, so quieting it
// here quiets SDL's use of it.
void quietAlsa() {
#if defined(__linux__)
    static bool done = false;
    if (done) return;
    // Set before the lookup, so a failed one is not tried again at the next open().
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_LAZY);
    if (!lib) return;  // no ALSA: nothing to quiet
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&alsaSays);
    // The library stays loaded for the process: the handler lives in it.
#endif
}

}  // namespace

SdlAudio::~SdlAudio() { close(); }

bool SdlAudio::open() {
    if (open_) return true;
    bool wasPending = pending_;
    pending_ = false;
    // Dropping the clips leaves ids handed out earlier pointing at nothing; play() and playMusic()
    // turn them down by their range checks.
    auto fail = [&](const std::string& why) {
        log::warn("no sound device, playing without sound (" + why + ")");
        pendingClips_.clear();
        clips_.clear();
        musicWanted_ = false;
        return false;
    };
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // Copied before the subsystem is shut down, which could change the error text.
        std::string why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(1);  // channel 0 is the music's; effects never take it
    open_ = true;
    if (wasPending) {
        // Waiting clips and chunks share their index. A clip that fails to load leaves a null
        // entry, so the ids after it stay right.
        for (size_t id = 0; id < pendingClips_.size() && id < clips_.size(); ++id)
            if (!clips_[id]) clips_[id] = load(pendingClips_[id].first, pendingClips_[id].second);
        pendingClips_.clear();
        if (musicWanted_ && musicClip_ >= 0) {
            int clip = musicClip_;
            // With no current clip, playMusic() starts the tune from its beginning. It also clears
            // musicPaused_, which is why the flag is saved first and applied again afterwards.
            musicClip_ = -1;
            bool paused = musicPaused_;
            playMusic(clip, musicVolume_);
            if (paused) pauseMusic();
        }
    }
    musicWanted_ = false;
    return true;
}

void SdlAudio::close() {
    pending_ = false;
    pendingClips_.clear();
    if (!open_) {
        clips_.clear();
        return;
    }
    // Playback stops before the chunks it reads are freed, and the chunks go before the mixer
    // closes.
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : clips_)
        if (c) Mix_FreeChunk(c);
    clips_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

// The caller owns the chunk, which close() frees once it is in clips_. The 1 passed to the loader
// makes it close the stream, and `wav` is needed only during the call.
Mix_Chunk* SdlAudio::load(const std::string& name, const std::vector<unsigned char>& wav) {
    // Through a WAV image so that SDL_mixer converts to the device's rate and format.
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) log::warn("audio clip " + name + ": " + Mix_GetError());
    return chunk;
}

// Writes a 44-byte header and 16-bit mono PCM, low byte first whatever the host's byte order. The
// RIFF size leaves out its own first 8 bytes: 100 samples make 200 data bytes, a RIFF size of 236
// and a file of 244.
std::vector<unsigned char> SdlAudio::wavFile(const std::vector<float>& mono, int rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(mono.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { out.push_back(static_cast<unsigned char>(v)); out.push_back(static_cast<unsigned char>(v >> 8)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(t[i])); };
    tag("RIFF"); u32(36 + dataBytes); tag("WAVE");
    tag("fmt "); u32(16); u16(1); u16(1); u32(static_cast<uint32_t>(rate)); u32(static_cast<uint32_t>(rate) * 2); u16(2); u16(16);
    tag("data"); u32(dataBytes);
    for (float s : mono) {
        // NaN and infinities become silence; clamping keeps loud samples from wrapping round in 16
        // bits. 1 gives 32767 and -1 gives -32767.
        float v = std::isfinite(s) ? std::clamp(s, -1.f, 1.f) : 0.f;
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.f))));
    }
    return out;
}

int SdlAudio::registerClip(const std::string& name, std::vector<float> samples, int sampleRate) {
    if (!available()) return -1;
    if (samples.empty() || sampleRate <= 0) {
        log::warn("audio clip " + name + " is empty");
        return -1;
    }
    std::vector<unsigned char> wav = wavFile(samples, sampleRate);
    if (!open_) {
        // Lines the waiting list up with clips_, so that the new entry lands at the id returned.
        // That id is given before the clip is decoded; if decoding fails later, play() returns -1
        // for it.
        pendingClips_.resize(clips_.size());
        pendingClips_.emplace_back(name, std::move(wav));
        clips_.push_back(nullptr);
        return static_cast<int>(clips_.size()) - 1;
    }
    Mix_Chunk* chunk = load(name, wav);
    if (!chunk) return -1;
    clips_.push_back(chunk);
    return static_cast<int>(clips_.size()) - 1;
}

// The remainder gives the channel, and the stored handle must still be the same one: a handle
// whose channel has since been given to another sound yields -1 and cannot touch that sound.
int SdlAudio::channelOf(int handle) const {
    if (!open_ || handle <= 0) return -1;
    int ch = handle % kHandleStride;
    if (ch >= kChannels || handles_[ch] != handle) return -1;
    return ch;
}

void SdlAudio::applyVolume(int ch) {
    // Volumes are stored without the master factor, so a master change can be applied to them
    // afresh. An effect at 0.5 under a master of 0.5 gets 0.25 of MIX_MAX_VOLUME.
    float v = (ch == kMusicChannel ? musicVolume_ : volumes_[ch]) * master_;
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)));
}

int SdlAudio::play(int clip, float volume, bool loop) {
    if (!open_ || clip < 0 || clip >= static_cast<int>(clips_.size()) || !clips_[clip]) return -1;
    int ch = Mix_PlayChannel(-1, clips_[clip], loop ? -1 : 0);
    if (ch < 0 || ch >= kChannels) return -1;  // every channel busy
    // Runs from 1 to 1000000 and then starts over, so a handle is always positive and 0 can mark a
    // channel without one.
    serial_ = serial_ % 1000000 + 1;
    int handle = serial_ * kHandleStride + ch;
    handles_[ch] = handle;
    volumes_[ch] = volume;
    applyVolume(ch);
    // A sound started during pauseAll() waits for resumeAll().
    if (allPaused_) Mix_Pause(ch);
    return handle;
}

void SdlAudio::stop(int handle) {
    int ch = channelOf(handle);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    handles_[ch] = 0;
}

void SdlAudio::setChannelVolume(int handle, float volume) {
    int ch = channelOf(handle);
    if (ch < 0) return;
    volumes_[ch] = volume;
    applyVolume(ch);
}

void SdlAudio::pauseAll() {
    allPaused_ = true;
    if (open_) Mix_Pause(-1);
}

void SdlAudio::resumeAll() {
    allPaused_ = false;
    if (!open_) return;
    Mix_Resume(-1);
    // Resuming every channel also woke the music, which stays paused if it was paused on its own.
    if (musicPaused_) Mix_Pause(kMusicChannel);
}

void SdlAudio::playMusic(int clip, float volume) {
    if (clip < 0 || clip >= static_cast<int>(clips_.size())) return;
    musicVolume_ = volume;
    if (!open_) {
        if (pending_) {
            // Only the latest request is remembered; open() starts it with the volume stored
            // above.
            musicClip_ = clip;
            musicWanted_ = true;
            musicPaused_ = false;
        }
        return;
    }
    if (!clips_[clip]) return;
    // Asking again for the tune that is already on (a scene reload) keeps it going.
    if (clip != musicClip_ || !Mix_Playing(kMusicChannel)) Mix_PlayChannel(kMusicChannel, clips_[clip], -1);
    musicClip_ = clip;
    musicPaused_ = false;
    applyVolume(kMusicChannel);
    // Needed in both cases: a new tune must not sound during pauseAll(), and a tune that was
    // paused and is asked for again must go on.
    if (allPaused_) Mix_Pause(kMusicChannel);
    else Mix_Resume(kMusicChannel);
}

void SdlAudio::setMusicVolume(float volume) {
    musicVolume_ = volume;
    if (open_) applyVolume(kMusicChannel);
}

void SdlAudio::pauseMusic() {
    musicPaused_ = true;
    if (open_) Mix_Pause(kMusicChannel);
}

void SdlAudio::resumeMusic() {
    musicPaused_ = false;
    // During pauseAll() only the flag changes; resumeAll() then lets the music go on.
    if (open_ && !allPaused_) Mix_Resume(kMusicChannel);
}

bool SdlAudio::musicPlaying() const {
    // While the device is still pending, a remembered request counts as playing.
    if (!open_) return pending_ && musicWanted_ && !musicPaused_;
    // The mixer reports a paused channel as playing, so the pause is asked for separately; this
    // also makes the answer false during pauseAll().
    return musicClip_ >= 0 && !musicPaused_ && Mix_Playing(kMusicChannel) && !Mix_Paused(kMusicChannel);
}

void SdlAudio::setMasterVolume(float volume) {
    master_ = std::clamp(volume, 0.f, 1.f);
    // Without a device the value is just stored; applyVolume() uses it when a sound starts.
    if (!open_) return;
    for (int ch = 0; ch < kChannels; ++ch)
        if (ch == kMusicChannel || handles_[ch]) applyVolume(ch);
}

}  // namespace platform::sdl
