/*
 * Registers the game's clips with the audio service and plays them through a rotating set of
 * effect slots and one music channel. The first node created claims the shared instance and loads
 * the clips; the music is rendered over several frames and arrives later through musicReady. Music
 * fades share one tween, so a new fade replaces the one before it. The audio service is looked up
 * afresh on each use, and a null service simply means nothing is played.
 */
#include "ui/SoundManager.h"

#include <algorithm>

#include "app/GameSetting.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "ui/SoundSynth.h"

using namespace engine;

SoundManager* SoundManager::instance = nullptr;

namespace {
platform::Audio* audio() { return platform::services().audio; }
}  // namespace

SoundManager::SoundManager() : Node("SoundManager") {}

SoundManager::~SoundManager() {
    // A duplicate being destroyed must leave the pointer to the first instance in place.
    if (instance == this) instance = nullptr;
}

void SoundManager::onCreated() {
    if (instance && instance != this) {
        // Set before destroy() so that, if activation still follows, onActivated registers no
        // listeners and events are not handled twice.
        duplicate_ = true;
        destroy();
        return;
    }
    instance = this;
    loadClips();
}

void SoundManager::onActivated() {
    if (duplicate_) return;
    EventRegister::StartEventListener<AdActionEvent>(this);
    EventRegister::StartEventListener<UpdateAudioVolumeEvent>(this);
}

void SoundManager::onDeactivated() {
    EventRegister::StopEventListener<AdActionEvent>(this);
    EventRegister::StopEventListener<UpdateAudioVolumeEvent>(this);
}

void SoundManager::loadClips() {
    platform::Audio* a = audio();
    // Without a service the ids stay at NO_CLIP, which playClip ignores.
    if (!a) return;
    namespace s = ui::synth;
    // Headless there is no device: register empty clips so ids (and play counts) still work,
    // without spending start-up time on samples nobody hears.
    const bool synthesise = a->available();
    auto reg = [&](const char* name, s::Samples (*make)()) {
        return a->registerClip(name, synthesise ? make() : s::Samples{}, s::SAMPLE_RATE);
    };
    buttonClick = reg("buttonClick", s::buttonClick);
    resourceCollect = reg("resourceCollect", s::resourceCollect);
    itemSwap = reg("itemSwap", s::itemSwap);
    itemDrop = reg("itemDrop", s::itemDrop);
    itemUpragde = reg("itemUpragde", s::itemUpgrade);
    itemDestroy = reg("itemDestroy", s::itemDestroy);
    itemRearrange = reg("itemRearrange", s::itemRearrange);
    tipShake = reg("tipShake", s::tipShake);
    magicBlastFly = reg("magicBlastFly", s::magicBlastFly);
    magicBlastImpact = reg("magicBlastImpact", s::magicBlastImpact);
    rainbowOpening = reg("rainbowOpening", s::rainbowOpening);
    rainbowBlast = reg("rainbowBlast", s::rainbowBlast);
    hammerOpening = reg("hammerOpening", s::hammerOpening);
    commentAppear = reg("commentAppear", s::commentAppear);
    itemFallOut = reg("itemFallOut", s::itemFallOut);
    winCash = reg("winCash", s::winCash);
    feedbackUnbelive = reg("feedbackUnbelive", s::feedbackUnbelieve);
    cashFxOpening = reg("cashFxOpening", s::cashFxOpening);
    projectileFly = reg("projectileFly", s::projectileFly);
    lifeLost = reg("lifeLost", s::lifeLost);
    gameOver = reg("gameOver", s::gameOver);
    popupOpen = reg("popupOpen", s::popupOpen);
    popupClose = reg("popupClose", s::popupClose);
    if (synthesise) {
        // The music is the longest clip by far: it is rendered a bar per frame and joins when
        // complete (long before a game asks for it).
        music_ = std::make_shared<s::MusicLoop>();
        // The routine holds its own share of the loop, because musicReady resets music_ while the
        // routine is still running.
        auto builder = music_;
        Ref<SoundManager> self = ref<SoundManager>();
        // Returning true asks for another frame. With four bars, renderNextBar gives true three
        // times; the fourth call gives false, and the samples are handed over in that same frame.
        world().tweens().routine([self, builder](float) {
            SoundManager* sm = self.get();
            if (!sm) return false;
            if (builder->renderNextBar()) return true;
            sm->musicReady(builder->finish());
            return false;
        }).setOwner(this).setUnscaled(true);
    } else {
        bgm = a->registerClip("bgm", {}, s::SAMPLE_RATE);
    }

    // Both lists are emptied first, so loading again replaces the ids instead of appending a
    // second set.
    mergeStreaks.clear();
    for (int i = 0; i < s::MERGE_STREAK_COUNT; ++i)
        mergeStreaks.push_back(a->registerClip("mergeStreak" + std::to_string(i),
                                               synthesise ? s::mergeStreak(i) : s::Samples{}, s::SAMPLE_RATE));
    listFeedbackSounds.clear();
    for (int level = 0; level < s::FEEDBACK_LEVELS; ++level) {
        FeedbackSound group;
        for (int v = 0; v < s::FEEDBACK_VARIANTS; ++v)
            group.sounds.push_back(a->registerClip("feedback" + std::to_string(level) + "_" + std::to_string(v),
                                                   synthesise ? s::feedback(level, v) : s::Samples{}, s::SAMPLE_RATE));
        listFeedbackSounds.push_back(std::move(group));
    }
}

void SoundManager::musicReady(std::vector<float> samples) {
    // Reset before playBgm runs: with music_ null, a failed registration cannot leave the request
    // waiting for a render that has already ended.
    music_.reset();
    if (platform::Audio* a = audio()) bgm = a->registerClip("bgm", std::move(samples), ui::synth::SAMPLE_RATE);
    if (bgmWanted_) {
        bgmWanted_ = false;
        playBgm();
    }
}

void SoundManager::playClip(Clip clip) {
    if (clip < 0) return;
    platform::Audio* a = audio();
    if (!a) return;
    // The index is a public field, so a value set from outside is brought back into range before
    // it is used.
    if (soundSourceIndex < 0 || soundSourceIndex >= CHANNEL_COUNT) soundSourceIndex = 0;
    SoundSource& src = soundSources[static_cast<size_t>(soundSourceIndex)];
    src.volume = GameSetting::soundFx;
    // A one-shot: whatever this channel still plays goes on under it.
    int ch = a->play(clip, src.volume, false);
    // The slot remembers its newest device channel only; a negative result means nothing started,
    // and the previous channel stays on record.
    if (ch >= 0) src.deviceChannel = ch;
    soundSourceIndex = (soundSourceIndex + 1) % CHANNEL_COUNT;
}

void SoundManager::playItemMerge(int streak) {
    if (mergeStreaks.empty()) return;
    // Streaks are counted from 1 and the list from 0: streak 3 plays entry 2, and streaks beyond
    // the list repeat its last clip.
    int i = std::clamp(streak - 1, 0, static_cast<int>(mergeStreaks.size()) - 1);
    playClip(mergeStreaks[static_cast<size_t>(i)]);
}

void SoundManager::playFeedbackSound(int index) {
    if (listFeedbackSounds.empty()) return;
    int i = std::clamp(index, 0, static_cast<int>(listFeedbackSounds.size()) - 1);
    const auto& sounds = listFeedbackSounds[static_cast<size_t>(i)].sounds;
    if (sounds.empty()) return;
    int pick = world().effectsRandom().range(0, static_cast<int>(sounds.size()));
    playClip(sounds[static_cast<size_t>(pick)]);
}

// Starts at the full music setting. The running fade is killed first, otherwise its next step
// would overwrite that volume.
void SoundManager::playMusic(Clip clip, bool /*loop: the music channel always loops*/) {
    if (clip < 0) return;
    musicFade_.kill();
    musicVolume_ = GameSetting::music;
    if (platform::Audio* a = audio()) a->playMusic(clip, musicVolume_);
    musicPlaying_ = true;
}

void SoundManager::fadeMusicTo(float target, float duration, std::function<void()> onComplete) {
    musicFade_.kill();
    Ref<SoundManager> self = ref<SoundManager>();
    // Begins at the current volume and moves through setMusicVolume, which keeps musicVolume_ and
    // the device in step. A fade-out broken off at 0.4 is therefore followed by a fade that starts
    // at 0.4, without a jump.
    musicFade_ = world().tweens().value(musicVolume_, target, duration, [self](float v) {
        if (SoundManager* sm = self.get()) sm->setMusicVolume(v);
    });
    musicFade_.setEase(Ease::Linear).setOwner(this).setUnscaled(true);
    if (onComplete) musicFade_.onComplete(std::move(onComplete));
}

void SoundManager::fadeInMusic(float duration, std::function<void()> onComplete) {
    // Drops to silence first, so the ramp covers the whole range whatever the level was before.
    setMusicVolume(0);
    fadeMusicTo(GameSetting::music, duration, std::move(onComplete));
}

// Ends silent but not paused: the music channel keeps running and musicPlaying() stays true.
// stopMusic is the call that pauses it.
void SoundManager::fadeOutMusic(float duration, std::function<void()> onComplete) {
    fadeMusicTo(0, duration, std::move(onComplete));
}

void SoundManager::stopMusic() {
    musicFade_.kill();
    if (platform::Audio* a = audio()) {
        // Goes straight to the device, so musicVolume_ keeps the last level set before the stop.
        a->setMusicVolume(0);
        a->pauseMusic();
    }
    musicPlaying_ = false;
}

void SoundManager::setSoundVolume(float volume) {
    platform::Audio* a = audio();
    for (auto& src : soundSources) {
        src.volume = volume;
        // Reaches sounds that are already playing, but only the latest one started from each slot.
        if (a && src.deviceChannel >= 0) a->setChannelVolume(src.deviceChannel, volume);
    }
}

void SoundManager::setMusicVolume(float volume) {
    musicVolume_ = volume;
    if (platform::Audio* a = audio()) a->setMusicVolume(volume);
}

void SoundManager::startGameMusic() {
    Ref<SoundManager> self = ref<SoundManager>();
    // playBgm waits for the fade to complete, so the old music is silent before the loop is
    // started again.
    fadeOutMusic(0.5f, [self] {
        if (SoundManager* sm = self.get()) sm->playBgm();
    });
}

void SoundManager::playBgm() {
    if (bgm == NO_CLIP) {
        // Remembered only while a render is pending; with no loop on its way, the request is
        // dropped.
        bgmWanted_ = music_ != nullptr;  // still being rendered: it starts when ready
        return;
    }
    // playMusic sets the full volume and fadeInMusic at once lowers it to zero, so the order
    // matters: reversed, playMusic would kill the fade.
    playMusic(bgm, true);
    fadeInMusic(0.5f);
}

void SoundManager::OnEvent(AdActionEvent e) {
    platform::Audio* a = audio();
    if (!a) return;
    if (e.adAction == AdActionEvent::AdAction::Show) {
        // Read before pausing, so that the end of the ad resumes only music that was playing when
        // it began.
        isMusicPlayingOnPause = a->musicPlaying();
        a->pauseMusic();
        a->pauseAll();
        a->setMasterVolume(0);
    } else {
        if (isMusicPlayingOnPause) a->resumeMusic();
        a->resumeAll();
        a->setMasterVolume(1);
    }
}

// Only the effect slots follow this event; the music volume is left as it is.
void SoundManager::OnEvent(UpdateAudioVolumeEvent) { setSoundVolume(GameSetting::soundFx); }

void SoundVolumeDispatcher::onActivated() {
    // Catches up with changes to the setting made while the node was inactive and not listening.
    apply();
    EventRegister::StartEventListener<UpdateAudioVolumeEvent>(this);
}

void SoundVolumeDispatcher::onDeactivated() { EventRegister::StopEventListener<UpdateAudioVolumeEvent>(this); }

void SoundVolumeDispatcher::OnEvent(UpdateAudioVolumeEvent) { apply(); }

void SoundVolumeDispatcher::apply() {
    if (channel < 0) return;
    if (platform::Audio* a = audio()) a->setChannelVolume(channel, GameSetting::soundFx);
}
