#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/EventManager.h"
#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"
#include "ui/SoundSynth.h"

// The one sound player of the app: a music channel and a small pool of effect channels used in
// turn, one operation per game sound, volumes from GameSetting, and silence while a full-screen
// ad shows. The clips are synthesised when it is created (only when an audio device exists).
class SoundManager : public engine::Node,
                     public EventListener<AdActionEvent>,
                     public EventListener<UpdateAudioVolumeEvent> {
public:
    using Clip = int;  // an id of the audio service; NO_CLIP when absent
    static constexpr Clip NO_CLIP = -1;
    static constexpr int CHANNEL_COUNT = 8;

    struct FeedbackSound {
        std::vector<Clip> sounds;  // interchangeable clips
    };
    // One effect channel: the device channels it started, so volume and pause reach them.
    struct SoundSource {
        int deviceChannel = -1;
        float volume = 1;
    };

    SoundManager();
    ~SoundManager() override;
    static SoundManager* instance;

    Clip bgm = NO_CLIP;
    Clip buttonClick = NO_CLIP, resourceCollect = NO_CLIP, itemSwap = NO_CLIP, itemDrop = NO_CLIP,
         itemUpragde = NO_CLIP, itemDestroy = NO_CLIP, itemRearrange = NO_CLIP, tipShake = NO_CLIP,
         magicBlastFly = NO_CLIP, magicBlastImpact = NO_CLIP, rainbowOpening = NO_CLIP, rainbowBlast = NO_CLIP,
         hammerOpening = NO_CLIP, commentAppear = NO_CLIP, itemFallOut = NO_CLIP, winCash = NO_CLIP,
         feedbackUnbelive = NO_CLIP, cashFxOpening = NO_CLIP, projectileFly = NO_CLIP;
    Clip lifeLost = NO_CLIP, gameOver = NO_CLIP, popupOpen = NO_CLIP, popupClose = NO_CLIP;
    std::vector<Clip> mergeStreaks;
    std::vector<FeedbackSound> listFeedbackSounds;
    std::array<SoundSource, CHANNEL_COUNT> soundSources{};
    int soundSourceIndex = 0;
    bool isMusicPlayingOnPause = false;

    void onCreated() override;
    void onActivated() override;
    void onDeactivated() override;
    void OnEvent(AdActionEvent e) override;
    void OnEvent(UpdateAudioVolumeEvent e) override;

    // Synthesises and registers every clip (skipped without an audio device: the ids then
    // stay valid for the service, the clips are silent).
    void loadClips();

    // Plays clip on the next effect channel at the effects volume; nothing for an absent clip.
    void playClip(Clip clip);
    void playButtonClick() { playClip(buttonClick); }
    void playResourceCollectFlying() { playClip(resourceCollect); }
    void playItemSwap() { playClip(itemSwap); }
    // The clip for this streak length (1 and 0 both play the first); nothing when there are none.
    void playItemMerge(int streak);
    void playCardDrop() {}
    void playCardUpgrade() {}
    void playItemDestroy() { playClip(itemDestroy); }
    void playItemRearrange() { playClip(itemRearrange); }
    void playCommentAppear() { playClip(commentAppear); }
    void playMagicBlastFly() { playClip(magicBlastFly); }
    void playMagicBlastImpact() { playClip(magicBlastImpact); }
    void playTipShake() { playClip(tipShake); }
    void playRainbowOpening() { playClip(rainbowOpening); }
    void playRainbowBlast() { playClip(rainbowBlast); }
    void playHammerOpening() { playClip(hammerOpening); }
    void playItemFallOut() { playClip(itemFallOut); }
    void playFeedbackUnbelieve() { playClip(feedbackUnbelive); }
    void playWinCash() { playClip(winCash); }
    void playCashFxOpening() { playClip(cashFxOpening); }
    void playProjectileFly() { playClip(projectileFly); }
    void playLifeLost() { playClip(lifeLost); }
    void playGameOver() { playClip(gameOver); }
    void playPopupOpen() { playClip(popupOpen); }
    void playPopupClose() { playClip(popupClose); }
    // A clip drawn from the group at index (clamped to the list); nothing for empty lists.
    void playFeedbackSound(int index);

    void playMusic(Clip clip, bool loop);
    void fadeInMusic(float duration, std::function<void()> onComplete = nullptr);
    void fadeOutMusic(float duration, std::function<void()> onComplete = nullptr);
    void stopMusic();
    void setSoundVolume(float volume);
    void setMusicVolume(float volume);
    float musicVolume() const { return musicVolume_; }
    bool musicPlaying() const { return musicPlaying_; }
    // What a new game does: the music fades out over 0.5 s, then playBgm().
    void startGameMusic();
    // bgm looped, fading in over 0.5 s; if it is still being rendered, as soon as it is ready.
    void playBgm();

private:
    void fadeMusicTo(float target, float duration, std::function<void()> onComplete);
    void musicReady(std::vector<float> samples);
    bool duplicate_ = false;
    bool musicPlaying_ = false;
    float musicVolume_ = 0;
    engine::Tween musicFade_;
    std::shared_ptr<ui::synth::MusicLoop> music_;  // while the loop is being rendered
    bool bgmWanted_ = false;
};

// Keeps an extra audio channel at the effects volume: when it becomes active and whenever
// UpdateAudioVolumeEvent is raised.
class SoundVolumeDispatcher : public engine::Node, public EventListener<UpdateAudioVolumeEvent> {
public:
    explicit SoundVolumeDispatcher(std::string name = "SoundVolumeDispatcher") : Node(std::move(name)) {}
    int channel = -1;  // a device channel of the audio service
    void onActivated() override;
    void onDeactivated() override;
    void OnEvent(UpdateAudioVolumeEvent e) override;

private:
    void apply();
};
