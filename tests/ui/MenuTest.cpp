/*
 * Exercises the menu popup: its switches, its sliding panels, the ways End Game can go and the
 * privacy link. Tests open the menu with openMenu(), click by path and compare the switch on
 * screen with GameSetting and the stored preference. The boardScore link reads the fixture's
 * score, and that value decides whether End Game restarts at once or shows the game-over popup, so
 * it has to be set before the click.
 */
#include "UiFixture.h"
#include "app/EventManager.h"
#include "app/PrefKeys.h"
#include "ui/PopupGameOver.h"
#include "ui/PopupMenu.h"

using namespace engine;

namespace {

class MenuTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        registerGameScene();
        ui::links().boardScore = [this] { return score; };
    }
    void TearDown() override {
        // End Game can leave a fade running when a test returns, so it is completed before the
        // fixture goes.
        finishTransition();
        UiFixture::TearDown();
    }
    PopupMenu* openMenu() {
        cg->showPopupMenu();
        seconds(1.5f);  // fade-in and the staggered pop-in of the buttons
        return PopupMenu::instance;
    }
    // Requires exactly the positive node to be active; a switch showing both nodes, or neither,
    // counts as off.
    static bool on(const Ref<ItemNode>& n) { return n->positive->activeSelf() && !n->negative->activeSelf(); }
    int score = 0;
};

// Starts counting at construction, so a test creates it after the setup whose events it does not
// want to count.
struct Counter : EventListener<UpdateAudioVolumeEvent> {
    Counter() { EventManager::AddListener<UpdateAudioVolumeEvent>(this); }
    void OnEvent(UpdateAudioVolumeEvent) override { ++count; }
    int count = 0;
};

TEST_F(MenuTest, TheSwitchesAreRefreshedWheneverTheMenuOpens) {
    PopupMenu* m = openMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(on(m->nodeMusic));
    EXPECT_TRUE(on(m->nodeSound));
    EXPECT_TRUE(on(m->nodeVibration));
    m->Close();
    seconds(0.5f);
    // Changed elsewhere while the menu sat in the cache.
    GameSetting::setMusicVolume(0);
    GameSetting::setVibration(false);
    // The same pointer shows that the cached popup is reused, not rebuilt; its switches would keep
    // their old state if opening did not refresh them.
    EXPECT_EQ(openMenu(), m);
    EXPECT_FALSE(on(m->nodeMusic));
    EXPECT_TRUE(on(m->nodeSound));
    EXPECT_FALSE(on(m->nodeVibration));
}

TEST_F(MenuTest, TheSoundSwitchStoresTheVolumeAndRaisesUpdateAudioVolume) {
    PopupMenu* m = openMenu();
    Counter events;
    ASSERT_TRUE(click("PopupMenu/ButtonSound"));
    EXPECT_EQ(events.count, 1);
    EXPECT_FLOAT_EQ(GameSetting::soundFx, 0.f);
    // The fallback of -1 differs from the expected 0, so a value that was never stored cannot pass
    // for a volume switched off.
    EXPECT_FLOAT_EQ(services.plain.getFloat(PrefKeys::SOUND_FX, -1), 0.f);
    EXPECT_FALSE(on(m->nodeSound));
    ASSERT_TRUE(click("PopupMenu/ButtonSound"));
    EXPECT_EQ(events.count, 2);
    EXPECT_FLOAT_EQ(GameSetting::soundFx, 1.f);
    EXPECT_TRUE(on(m->nodeSound));
}

TEST_F(MenuTest, MusicAndVibrationSwitchesStoreTheirSettings) {
    PopupMenu* m = openMenu();
    ASSERT_TRUE(click("PopupMenu/ButtonMusic"));
    ASSERT_TRUE(click("PopupMenu/ButtonVibration"));
    EXPECT_FLOAT_EQ(GameSetting::music, 0.f);
    EXPECT_FLOAT_EQ(services.plain.getFloat(PrefKeys::MUSIC, -1), 0.f);
    EXPECT_FALSE(GameSetting::isVibrationEnabled);
    EXPECT_EQ(services.plain.getInt(PrefKeys::VIBRATION, -1), 0);
    EXPECT_FALSE(on(m->nodeMusic));
    EXPECT_FALSE(on(m->nodeVibration));
}

TEST_F(MenuTest, TheSettingsPanelShowsAndFlipsTheSameSettings) {
    PopupMenu* m = openMenu();
    ASSERT_TRUE(click("PopupMenu/ButtonMusic"));  // off from the main panel
    ASSERT_TRUE(click("PopupMenu/ButtonSettings"));
    seconds(0.4f);
    PanelSettings* s = m->panelSettings.get();
    EXPECT_FALSE(m->panelMenu->activeSelf());
    EXPECT_FALSE(on(s->nodeMusic)) << "refreshed when it shows";
    ASSERT_TRUE(click("PanelSettings/ButtonMusic"));
    // Music was off since the click on the main panel, so this click turns it on again: both
    // panels flip one shared setting instead of copies of their own.
    EXPECT_FLOAT_EQ(GameSetting::music, 1.f);
    ASSERT_TRUE(click("PanelSettings/ButtonBack"));
    seconds(0.4f);
    EXPECT_FALSE(s->activeSelf());
    EXPECT_TRUE(on(m->nodeMusic)) << "the main panel follows";
}

TEST_F(MenuTest, EndGameWithNoScoreRestartsTheGame) {
    // The score keeps its default of 0 here, which is what sends End Game straight to a new game.
    openMenu();
    ASSERT_TRUE(click("PopupMenu/ButtonEndGame"));
    EXPECT_TRUE(SceneHelper::transitionRunning());
    seconds(1.f);
    EXPECT_EQ(Popup::findActive(PopupGameOver::CLASS_NAME), nullptr);
    EXPECT_EQ(world->scenes().activeScene(), "Game");
}

TEST_F(MenuTest, EndGameWithAScoreShowsGameOverOnceTheMenuHasClosed) {
    score = 1200;
    openMenu();
    ASSERT_TRUE(click("PopupMenu/ButtonEndGame"));
    // The game-over popup must not appear on the click itself; it waits for the menu to close,
    // which 0.4 s covers.
    EXPECT_EQ(Popup::findActive("PopupGameOver"), nullptr);
    seconds(0.4f);
    EXPECT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupGameOver"});
    EXPECT_FALSE(SceneHelper::transitionRunning());
}

TEST_F(MenuTest, TheHighScorePanelListsTheStoredScoresAndSlidesBack) {
    GameProgress::listHighscore = {3000, 2000, 1000};
    PopupMenu* m = openMenu();
    ASSERT_TRUE(click("PopupMenu/ButtonHighscore"));
    seconds(0.4f);
    EXPECT_TRUE(m->panelHighscore->activeSelf());
    // An x of 0 is the panel's place once the slide has ended.
    EXPECT_FLOAT_EQ(m->panelHighscore->position().x, 0.f);
    EXPECT_FALSE(m->panelMenu->activeSelf());
    auto texts = run({{"cmd", "texts"}, {"under", "PanelHighscore"}})["texts"];
    EXPECT_EQ(texts["TextScore1"], "3,000");
    EXPECT_EQ(texts["TextScore3"], "1,000");
    // There are three scores for five labels, so the remaining two read 0.
    EXPECT_EQ(texts["TextScore4"], "0");
    EXPECT_EQ(texts["TextScore5"], "0");
    ASSERT_TRUE(click("PanelHighscore/ButtonBack"));
    seconds(0.4f);
    EXPECT_TRUE(m->panelMenu->activeSelf());
    EXPECT_FALSE(m->panelHighscore->activeSelf());
}

TEST_F(MenuTest, ReopeningStartsOnTheMainPanel) {
    PopupMenu* m = openMenu();
    ASSERT_TRUE(click("PopupMenu/ButtonHighscore"));
    seconds(0.4f);
    // From the high-score panel, back closes the whole menu instead of returning to the main
    // panel. The cached popup is left on that panel, so the next opening has to reset it.
    back();
    seconds(0.5f);
    EXPECT_FALSE(m->activeSelf());
    openMenu();
    EXPECT_TRUE(m->panelMenu->activeSelf());
    EXPECT_FALSE(m->panelHighscore->activeSelf());
    EXPECT_TRUE(click("PopupMenu/ButtonResume"));
}

TEST_F(MenuTest, PrivacyOpensThePrivacyPage) {
    openMenu();
    ASSERT_TRUE(click("PopupMenu/ButtonPrivacy"));
    // The cast is unchecked and holds only while the headless backend supplies a RecordingSystem
    // as its system service.
    auto* system = static_cast<platform::headless::RecordingSystem*>(services.services.system);
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(system->openedUrls.size(), 1u);
    EXPECT_EQ(system->openedUrls[0], services.services.settings.privacyUrl);
}

}  // namespace
