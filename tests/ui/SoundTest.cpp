/*
 * Checks which clips, volumes and channels the sound manager asks for, using an audio device that
 * only writes down the calls it gets. The fixture installs that device as a service, builds a
 * world with one SoundManager in it and steps it at 60 frames a second, so fades and music
 * rendering advance only when a test lets time pass. By default the device reports itself as
 * unavailable, and tests that need real samples tear the world down and start again with an
 * available one. Volumes come from static settings, which each start sets back to 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/EventManager.h"
#include "app/GameSetting.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "ui/SoundManager.h"
#include "ui/SoundSynth.h"

using namespace engine;

namespace {

// Remembers every clip and every call; channels are numbered in the order plays start.
class RecordingAudio : public platform::Audio {
public:
    explicit RecordingAudio(bool device) : device_(device) {}
    struct Play {
        int clip;
        float volume;
        int channel;
    };
    bool available() const override { return device_; }
    // Names, samples and rates are appended together, so the returned id is the common index into
    // all three lists.
    int registerClip(const std::string& name, std::vector<float> samples, int rate) override {
        names.push_back(name);
        clips.push_back(std::move(samples));
        rates.push_back(rate);
        return static_cast<int>(clips.size()) - 1;
    }
    // Channels count up from 100 and are not reused, so each play can be told apart and a channel
    // number is not mistaken for a small pool index.
    int play(int clip, float volume, bool) override {
        plays.push_back({clip, volume, nextChannel});
        return nextChannel++;
    }
    void stop(int) override {}
    void setChannelVolume(int channel, float volume) override { channelVolumes.push_back({channel, volume}); }
    void pauseAll() override { ++pausedAll; }
    void resumeAll() override { ++resumedAll; }
    void playMusic(int clip, float volume) override {
        musicClip = clip;
        musicVolume = volume;
        music = true;
    }
    void setMusicVolume(float v) override { musicVolume = v; }
    // Pausing clears only the playing flag. The clip and volume stay as they were, so a test can
    // see whether music was resumed or started anew.
    void pauseMusic() override { music = false; }
    void resumeMusic() override { music = true; }
    bool musicPlaying() const override { return music; }
    void setMasterVolume(float v) override { master = v; }

    // Gives -1 for a name that was not registered; check for it before using the result as an
    // index.
    int clipNamed(const std::string& n) const {
        auto it = std::find(names.begin(), names.end(), n);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }

    std::vector<std::string> names;
    std::vector<std::vector<float>> clips;
    std::vector<int> rates;
    std::vector<Play> plays;
    std::vector<std::pair<int, float>> channelVolumes;
    // musicClip and musicVolume start at -1 so that a test can tell "no music has been started"
    // from clip 0 or from silence.
    int pausedAll = 0, resumedAll = 0, musicClip = -1, nextChannel = 100;
    float musicVolume = -1, master = 1;
    bool music = false;

private:
    bool device_;
};

class SoundTest : public ::testing::Test {
protected:
    // The order matters: the services must be in place before the world and its SoundManager
    // exist, since the manager registers its clips with the audio service. The settings are static
    // and some tests change them, so they are reset here.
    void start(bool device) {
        audio = std::make_unique<RecordingAudio>(device);
        svc.audio = audio.get();
        platform::setServices(&svc);
        world = std::make_unique<World>();
        GameSetting::soundFx = 1;
        GameSetting::music = 1;
        world->sceneRoot()->add<SoundManager>();
        sm = SoundManager::instance;
        world->frame(1.f / 60);
    }
    void SetUp() override { start(false); }
    void TearDown() override {
        // The world goes first, while the services and the recorder are still there for anything
        // its objects do on the way out.
        world.reset();
        platform::setServices(nullptr);
    }
    void seconds(float s) {
        // Part frames round up, so at least the asked time passes: 0.4 s is 24 steps of 1/60 s.
        for (int i = 0; i < static_cast<int>(std::ceil(s * 60)); ++i) world->frame(1.f / 60);
    }
    platform::Services svc;
    std::unique_ptr<RecordingAudio> audio;
    std::unique_ptr<World> world;
    SoundManager* sm = nullptr;
};

TEST_F(SoundTest, TheMergeClipFollowsTheStreakClampedToTheList) {
    ASSERT_EQ(sm->mergeStreaks.size(), static_cast<size_t>(ui::synth::MERGE_STREAK_COUNT));
    const int last = ui::synth::MERGE_STREAK_COUNT - 1;
    struct Case {
        int streak, index;
    };
    // The index is the streak minus one, held within the list: 0 and 1 give 0, 2 gives 1, and
    // `last + 1` is the highest streak with a clip of its own. At 0 the lower clamp prevents an
    // index of -1.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{last + 1, last}, Case{50, last}}) {
        SCOPED_TRACE(c.streak);
        sm->playItemMerge(c.streak);
        EXPECT_EQ(audio->plays.back().clip, sm->mergeStreaks[static_cast<size_t>(c.index)]);
    }
}

TEST_F(SoundTest, EmptySoundListsPlayNothing) {
    sm->mergeStreaks.clear();
    sm->listFeedbackSounds.clear();
    sm->playItemMerge(3);
    sm->playFeedbackSound(0);
    sm->listFeedbackSounds.push_back({});  // a group without clips
    // Index 5 is clamped to the only group, which is empty, so this reaches the case of a group
    // without clips and not that of an empty list.
    sm->playFeedbackSound(5);
    sm->buttonClick = SoundManager::NO_CLIP;
    sm->playButtonClick();
    EXPECT_TRUE(audio->plays.empty());
}

TEST_F(SoundTest, AFeedbackIndexBeyondTheListUsesTheLastGroup) {
    const auto& lastGroup = sm->listFeedbackSounds.back().sounds;
    // The check accepts any clip of the last group, so it holds whichever one is picked; ten
    // rounds give a stray pick the chance to show.
    for (int i = 0; i < 10; ++i) {
        sm->playFeedbackSound(99);
        EXPECT_NE(std::find(lastGroup.begin(), lastGroup.end(), audio->plays.back().clip), lastGroup.end());
    }
    sm->playFeedbackSound(-3);
    const auto& first = sm->listFeedbackSounds.front().sounds;
    EXPECT_NE(std::find(first.begin(), first.end(), audio->plays.back().clip), first.end());
}

TEST_F(SoundTest, EffectChannelsAreUsedInTurnAtTheEffectsVolume) {
    GameSetting::soundFx = 0.5f;
    // One play more than there are channels: the first CHANNEL_COUNT plays fill every slot and the
    // extra one takes slot 0 again. The next slot is then 1, which still holds the second play's
    // channel.
    for (int i = 0; i < SoundManager::CHANNEL_COUNT + 1; ++i) sm->playButtonClick();
    ASSERT_EQ(audio->plays.size(), static_cast<size_t>(SoundManager::CHANNEL_COUNT + 1));
    EXPECT_FLOAT_EQ(audio->plays[0].volume, 0.5f);
    EXPECT_EQ(sm->soundSourceIndex, 1) << "wrapped around to the oldest channel";
    EXPECT_EQ(sm->soundSources[0].deviceChannel, audio->plays.back().channel);
    EXPECT_EQ(sm->soundSources[1].deviceChannel, audio->plays[1].channel);
}

TEST_F(SoundTest, UpdateAudioVolumeReachesEveryChannelInUse) {
    sm->playButtonClick();
    sm->playItemSwap();
    // A dispatcher of its own, outside the manager's pool, must follow the same event. Its channel
    // 7 lies below the recorder's 100 and cannot clash with a played one.
    SoundVolumeDispatcher* extra = world->sceneRoot()->add<SoundVolumeDispatcher>();
    extra->channel = 7;
    // Clears what the two plays may have recorded, so that each entry found below comes from the
    // event.
    audio->channelVolumes.clear();
    GameSetting::soundFx = 0;
    EventManager::TriggerEvent(UpdateAudioVolumeEvent{});
    std::vector<std::pair<int, float>> expected = {{audio->plays[0].channel, 0.f}, {audio->plays[1].channel, 0.f}, {7, 0.f}};
    for (auto& e : expected)
        EXPECT_NE(std::find(audio->channelVolumes.begin(), audio->channelVolumes.end(), e), audio->channelVolumes.end())
            << "channel " << e.first;
}

TEST_F(SoundTest, AFullScreenAdSilencesEverythingUntilItHides) {
    sm->playMusic(sm->bgm, true);
    AdActionEvent::trigger(AdActionEvent::AdAction::Show);
    EXPECT_FLOAT_EQ(audio->master, 0.f);
    EXPECT_FALSE(audio->music);
    EXPECT_EQ(audio->pausedAll, 1);
    AdActionEvent::trigger(AdActionEvent::AdAction::Hide);
    EXPECT_FLOAT_EQ(audio->master, 1.f);
    EXPECT_TRUE(audio->music);
    EXPECT_EQ(audio->resumedAll, 1);

    // Repeats the ad with the music stopped beforehand: what Hide does depends on whether music
    // was playing when Show arrived, not on the ad alone.
    sm->stopMusic();
    AdActionEvent::trigger(AdActionEvent::AdAction::Show);
    AdActionEvent::trigger(AdActionEvent::AdAction::Hide);
    EXPECT_FALSE(audio->music) << "music that was not playing stays off";
}

TEST_F(SoundTest, ANewGameFadesTheMusicOutThenLoopsTheThemeBackIn) {
    sm->startGameMusic();
    // After 0.4 s the fade-out is still running and no clip has been started. By 0.6 s the theme
    // is playing below half volume, and by 1.2 s it has reached the full music setting.
    seconds(0.4f);
    EXPECT_EQ(audio->musicClip, -1);
    seconds(0.2f);
    EXPECT_EQ(audio->musicClip, sm->bgm);
    EXPECT_LT(audio->musicVolume, 0.5f);
    seconds(0.6f);
    EXPECT_FLOAT_EQ(audio->musicVolume, GameSetting::music);
}

TEST_F(SoundTest, ClipsAreSynthesisedOnlyWhenThereIsADevice) {
    // SetUp ran without a device, so each clip is registered under its id but with no samples,
    // which spares the cost of rendering.
    for (const auto& c : audio->clips) EXPECT_TRUE(c.empty());
    const size_t count = audio->clips.size();

    // Ends the silent run by hand and starts one with a device. The framework's own TearDown later
    // cleans up this second world.
    TearDown();
    start(true);
    seconds(0.1f);  // the music renders a bar per frame
    ASSERT_EQ(audio->clips.size(), count);
    for (size_t i = 0; i < audio->clips.size(); ++i) {
        SCOPED_TRACE(audio->names[i]);
        const auto& c = audio->clips[i];
        ASSERT_FALSE(c.empty());
        EXPECT_EQ(audio->rates[i], ui::synth::SAMPLE_RATE);
        float peak = 0;
        bool finite = true;
        for (float v : c) {
            peak = std::max(peak, std::fabs(v));
            finite = finite && std::isfinite(v);
        }
        EXPECT_TRUE(finite);
        EXPECT_LE(peak, 1.f);
        EXPECT_GT(peak, 0.2f) << "audible";
        // The music is left out because it loops and need not fade to silence; its join is checked
        // separately below.
        if (audio->names[i] != "bgm") {
            EXPECT_LT(std::fabs(c.back()), 0.05f) << "ends without a click";
        }
    }
    const auto& loop = audio->clips[static_cast<size_t>(audio->clipNamed("bgm"))];
    EXPECT_GT(loop.size(), static_cast<size_t>(ui::synth::SAMPLE_RATE * 4)) << "a loop of several bars";
    // Playback jumps from the last sample to the first, so a large step between the two would be
    // heard as a click on each round.
    EXPECT_LT(std::fabs(loop.back() - loop.front()), 0.1f) << "the loop joins without a jump";
}

TEST_F(SoundTest, MusicAskedForBeforeItIsRenderedStartsWhenReady) {
    TearDown();
    start(true);
    // With a device the theme is still unrendered after the one frame that start() runs, so
    // playBgm() below can only note the request.
    EXPECT_EQ(sm->bgm, SoundManager::NO_CLIP);
    sm->playBgm();
    EXPECT_EQ(audio->musicClip, -1);
    // These are 12 frames, enough to finish the theme, after which the noted request must start it
    // without a second call.
    seconds(0.2f);
    EXPECT_NE(sm->bgm, SoundManager::NO_CLIP);
    EXPECT_EQ(audio->musicClip, sm->bgm);
    EXPECT_TRUE(audio->music);
}

TEST_F(SoundTest, ASecondSoundManagerRemovesItself) {
    SoundManager* first = sm;
    const size_t clips = audio->clips.size();
    world->sceneRoot()->add<SoundManager>();
    // The frame lets the duplicate's removal take effect; the child count is meaningful only after
    // it.
    world->frame(1.f / 60);
    EXPECT_EQ(SoundManager::instance, first);
    EXPECT_EQ(world->sceneRoot()->childCount(), 1u);
    EXPECT_EQ(audio->clips.size(), clips) << "the duplicate registers nothing";
}

}  // namespace
