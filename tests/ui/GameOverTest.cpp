/*
 * Follows the game-over popup from the final score to the start of the next game: the reward and
 * its credit, the counted-up labels, the new-best banner, the stored high scores and the buttons
 * that lead out. The fixture makes the boardScore link read its own score member, so
 * showGameOver() sets that member first and then opens the popup through cg. Tests step the clock
 * to reach a stage of the animation, then read the labels through the texts command and the
 * balance from the encrypted store.
 */
#include "UiFixture.h"
#include "app/PlayerPrefsX.h"
#include "app/PrefKeys.h"
#include "ui/PopupGameOver.h"
#include "ui/UIDirectorDiamond.h"

using namespace engine;

namespace {

class GameOverTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Leaving the popup loads the scene "Game", so it has to be registered before a test
        // clicks its way out.
        registerGameScene();
        ui::links().boardScore = [this] { return score; };
    }
    void TearDown() override {
        // A test may end in the middle of the fade, so the transition is completed before the
        // fixture is taken down.
        finishTransition();
        UiFixture::TearDown();
    }
    PopupGameOver* showGameOver(int finalScore) {
        score = finalScore;
        cg->showPopupGameOver();
        // The result is null when no active popup has that name or when it is of another type.
        return dynamic_cast<PopupGameOver*>(Popup::findActive(PopupGameOver::CLASS_NAME));
    }
    int diamonds() { return services.encrypted.getInt(PrefKeys::DIAMONDS, 0); }
    // Returns a marker text instead of failing, so a missing popup or label shows up as a readable
    // mismatch in the caller's comparison.
    std::string label(const char* name) {
        auto answer = run({{"cmd", "texts"}, {"under", "PopupGameOver"}});
        if (!answer.value("ok", false)) return "<no popup>";
        return answer["texts"].value(name, std::string("<none>"));
    }
    int score = 0;
};

struct RewardCase {
    int score, diamonds;
    const char* shown;
};

class GameOverRewardTest : public GameOverTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(GameOverRewardTest, OneDiamondPerFull800PointsAtMost200) {
    PopupGameOver* p = showGameOver(GetParam().score);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->diamondReward, GetParam().diamonds);
    EXPECT_EQ(diamonds(), GetParam().diamonds) << "credited at once";
    // The label needs 2.4 s to finish counting, whereas the balance was checked without any wait
    // because the credit does not depend on the animation.
    seconds(1.5f + 0.8f + 0.1f);
    EXPECT_EQ(label("TextDiamondReward"), GetParam().shown);
    EXPECT_EQ(p->buttonX2Reward->interactable(), GetParam().diamonds > 0);
}

// The division rounds down, so 799 earns nothing and 800 earns 1. 160000 / 800 = 200 meets the cap
// exactly, and 500000 / 800 = 625 is cut to 200.
INSTANTIATE_TEST_SUITE_P(GameOver, GameOverRewardTest,
                         ::testing::Values(RewardCase{0, 0, "0"}, RewardCase{799, 0, "0"}, RewardCase{800, 1, "1"},
                                           RewardCase{1600, 2, "2"}, RewardCase{160000, 200, "200"},
                                           RewardCase{500000, 200, "200"}));

TEST_F(GameOverTest, TheScoreCountsUpAfterHalfASecond) {
    showGameOver(12345);
    // 0.45 s is just short of the delay, 0.9 s falls in the middle of the count, and 1.4 s lies
    // past its end.
    seconds(0.45f);
    EXPECT_EQ(label("TextScoreValue"), "0");
    seconds(0.45f);
    std::string mid = label("TextScoreValue");
    EXPECT_NE(mid, "0");
    EXPECT_NE(mid, "12,345");
    seconds(0.5f);
    EXPECT_EQ(label("TextScoreValue"), "12,345");
}

TEST_F(GameOverTest, TheNewBestBannerShowsOnlyForAHigherScore) {
    struct Case {
        int best, score;
        bool banner;
    };
    // An equal score is not a new best, and neither is a 0 when there is no earlier score.
    for (Case c : {Case{1000, 1000, false}, Case{1000, 1001, true}, Case{1000, 400, false}, Case{0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "best " << c.best << ", score " << c.score);
        // A best of 0 stands for an empty list, not for a list holding 0. The list is set anew in
        // each round because showing the popup adds the final score to it.
        GameProgress::listHighscore = c.best > 0 ? std::vector<int>{c.best} : std::vector<int>{};
        PopupGameOver* p = showGameOver(c.score);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->bannerNewBest->activeSelf(), c.banner);
        p->Close();
        seconds(1.f);
    }
}

TEST_F(GameOverTest, TheHighScoreListIsStoredBeforeAnyButton) {
    GameProgress::listHighscore = {5000, 500};
    showGameOver(900);
    // Showing the popup is enough to insert 900 in descending order, both in memory and in the
    // store, so the score survives whichever way the player leaves.
    EXPECT_EQ(GameProgress::listHighscore, (std::vector<int>{5000, 900, 500}));
    EXPECT_EQ(Vantor::PlayerPrefsX::GetIntArray(PrefKeys::LIST_HIGHSCORE), (std::vector<int>{5000, 900, 500}));
}

TEST_F(GameOverTest, BackDoesNothingOnGameOver) {
    PopupGameOver* p = showGameOver(2000);
    seconds(0.5f);
    back();
    seconds(1.f);
    EXPECT_TRUE(p->activeInHierarchy());
    EXPECT_FALSE(p->isClosing());
    EXPECT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupGameOver"});
}

TEST_F(GameOverTest, NoThanksStartsANewGameThroughTheFade) {
    PopupGameOver* p = showGameOver(2000);
    seconds(0.5f);
    ASSERT_TRUE(click("PopupGameOver/ButtonNoThank"));
    EXPECT_TRUE(SceneHelper::transitionRunning());
    EXPECT_TRUE(cg->groupSceneTransition->activeSelf());
    EXPECT_TRUE(p->isClosing());
    // By now the new scene is loaded and the popup inactive, but the fade overlay goes only once
    // the transition has been finished.
    seconds(0.6f);
    EXPECT_EQ(world->scenes().activeScene(), "Game");
    EXPECT_FALSE(p->activeSelf());
    finishTransition();
    EXPECT_FALSE(cg->groupSceneTransition->activeSelf());
}

TEST_F(GameOverTest, DoublingPaysTheRewardAgainAndStartsANewGameAfterTheFlight) {
    int adRequests = 0;
    // Acts as a video watched to the end. The success callback runs inside the request, so the
    // second payout has already happened when click() returns.
    ui::links().showRewardedVideoValidated = [&](std::function<void()> ok, std::function<void()>) {
        ++adRequests;
        ok();
    };
    PopupGameOver* p = showGameOver(800);
    seconds(0.5f);
    EXPECT_EQ(diamonds(), 1);
    ASSERT_TRUE(click("PopupGameOver/ButtonX2Reward"));
    EXPECT_EQ(adRequests, 1);
    EXPECT_EQ(diamonds(), 2) << "1 + 1 for a score of 800";
    EXPECT_TRUE(p->touchLocked);
    // During the payout both buttons do nothing.
    click("PopupGameOver/ButtonNoThank");
    click("PopupGameOver/ButtonX2Reward");
    EXPECT_EQ(adRequests, 1);
    EXPECT_FALSE(SceneHelper::transitionRunning());
    EXPECT_FALSE(p->isClosing());
    // The wait is taken from the effect's own duration, so it keeps fitting when the default
    // options change; 0.1 s is margin.
    seconds(UIDirectorDiamond::collectingFxDuration(UIDirectorDiamond::defaultCollectingFxOption()) + 0.1f);
    // Depending on how far the closing animation has come, the popup is still closing or already
    // inactive.
    EXPECT_TRUE(p->isClosing() || !p->activeSelf());
    EXPECT_TRUE(SceneHelper::transitionRunning());
    // The end of the flight must not pay again: the doubled reward was credited at the click.
    EXPECT_EQ(diamonds(), 2);
}

TEST_F(GameOverTest, TheRewardFliesIntoThePopupsOwnCounter) {
    PopupGameOver* p = showGameOver(8000);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(UIDirectorDiamond::instance(), p->diamondCounter.get()) << "the latest counter on screen";
    // 8000 points earn 10 diamonds. At 2.8 s the flight is over and the count has begun but not
    // reached 10; a further 1.5 s completes it.
    seconds(1.5f + 1.f + 0.3f);
    const int counting = std::stoi(p->diamondCounter->textValueUI->plainText());
    EXPECT_LT(counting, 10) << "counting up from the balance before the reward";
    seconds(1.5f);
    EXPECT_EQ(p->diamondCounter->textValueUI->plainText(), "10");
}

TEST_F(GameOverTest, TheDoubledRewardCompletesWithNoCounterOnScreen) {
    ui::links().showRewardedVideoValidated = [](std::function<void()> ok, std::function<void()>) { ok(); };
    PopupGameOver* p = showGameOver(1600);
    seconds(0.5f);
    // With the popup's counter inactive no instance is left, so there is nowhere for the icons to
    // fly and the completion must come at once.
    p->diamondCounter->setActive(false);
    ASSERT_EQ(UIDirectorDiamond::instance(), nullptr);
    ASSERT_TRUE(click("PopupGameOver/ButtonX2Reward"));
    EXPECT_EQ(diamonds(), 4);
    EXPECT_TRUE(SceneHelper::transitionRunning()) << "no flight to wait for: the new game starts";
    p->diamondCounter->setActive(true);
}

TEST_F(GameOverTest, WithoutAVideoTheRewardStaysSingleAndThePopupUsable) {
    // This test installs no video link. The request then ends in a toast, and the popup must not
    // stay locked, or the player could not leave it.
    PopupGameOver* p = showGameOver(1600);
    seconds(0.5f);
    ASSERT_TRUE(click("PopupGameOver/ButtonX2Reward"));
    EXPECT_EQ(toastText(), "No more ads are available, please try again later!");
    EXPECT_EQ(diamonds(), 2);
    EXPECT_FALSE(p->touchLocked);
    EXPECT_TRUE(click("PopupGameOver/ButtonNoThank"));
}

TEST_F(GameOverTest, AZeroRewardAsksForNoVideo) {
    int adRequests = 0;
    ui::links().showRewardedVideoValidated = [&](std::function<void()>, std::function<void()>) { ++adRequests; };
    PopupGameOver* p = showGameOver(799);
    seconds(0.5f);
    EXPECT_FALSE(click("PopupGameOver/ButtonX2Reward"));
    // The button already refuses the click; calling the handler directly shows that it also guards
    // itself against a zero reward.
    p->onClickButtonX2Reward();
    EXPECT_EQ(adRequests, 0);
}

TEST_F(GameOverTest, EachShowingRecomputesFromTheNewScore) {
    PopupGameOver* p = showGameOver(8000);
    seconds(0.2f);
    // Closes the popup while its first count is still running, so leftovers of that animation
    // would show in the second round. The credits do add up: 10 for 8000 and 2 for 1600 make 12.
    p->Close();
    seconds(1.f);
    showGameOver(1600);
    seconds(2.5f);
    EXPECT_EQ(label("TextScoreValue"), "1,600");
    EXPECT_EQ(label("TextDiamondReward"), "2");
    EXPECT_EQ(diamonds(), 12);
}

}  // namespace
