// The collect flow: what each answer of the reward engine credits, shows and completes.
#include "CashFixture.h"

using namespace cashtest;
using Vantor::Currency;

namespace {

class CollectFlowTest : public CashFixture {
protected:
    // Runs the flow and counts its completion.
    void collect(Currency c, const std::string& event) { RdmCurrencyHelper::showCollectWithEvent(c, event, done.fn()); }
    // Waits until the popup reports itself open, because existing or being visible is not enough
    // for its buttons. The limit of 120 frames keeps a popup that never opens from hanging the
    // run. A failed ASSERT leaves only this helper, so the calling test goes on after it.
    void untilCardOpened() {
        for (int i = 0; i < 120 && !(cardPopup() && cardPopup()->isOpened()); ++i) frames(1);
        ASSERT_TRUE(cardPopup() && cardPopup()->isOpened());
    }
    // The close button stays hidden for 3 seconds after opening, so 3.6 is past that. The last
    // second lets the popup finish closing, after which the completion has run.
    void closeAfterItsDelay() {
        seconds(3.6f);
        ASSERT_TRUE(click("PopupCardReward/Close"));
        seconds(1.f);
    }
    Completion done;
};

// A closed engine, a disabled board and an unknown event are refused at different points, yet each
// must still call the completion. The game waits for it, so a refusal that stayed silent would
// leave it stuck.
TEST_F(CollectFlowTest, NothingHappensButTheCompletionWhileTheGateIsClosedOrTheEngineRefuses) {
    collect(Currency::PayPal, "FreePP");  // the engine is not even open
    EXPECT_EQ(done.calls, 1);
    openEngine({{"FreePP", "direct"}});
    board->isRdmEnabled = false;  // the board's own copy is what counts
    collect(Currency::PayPal, "FreePP");
    EXPECT_EQ(done.calls, 2);
    EXPECT_EQ(pp(), 0);
    board->isRdmEnabled = true;
    collect(Currency::PayPal, "NotConfiguredPP");
    frames(2);
    EXPECT_EQ(done.calls, 3);
    EXPECT_FALSE(cardShown());
    EXPECT_EQ(pp(), 0);
}

TEST_F(CollectFlowTest, AnAcceptedAnswerWorthNothingIsNoAward) {
    // A whole-unit currency rounds the fixed 0.5 down to 0: accepted, but worth nothing.
    openEngine({{"FreePP", "direct", 0.5}, {"FreeAM", "ad", 0.5}, {"CountAM", "nopop", 0.5}}, false);
    // Covers the direct, ad and nopop answers in turn. The completion runs inside the call in all
    // three, and no popup may follow later, which is what the two frames check.
    for (auto [c, e] : {std::pair{Currency::PayPal, "FreePP"}, {Currency::Amazon, "FreeAM"}, {Currency::Amazon, "CountAM"}}) {
        SCOPED_TRACE(e);
        const int before = done.calls;
        collect(c, e);
        EXPECT_EQ(done.calls, before + 1);
        frames(2);
        EXPECT_FALSE(cardShown());
    }
    EXPECT_EQ(pp(), 0);
    EXPECT_EQ(am(), 0);
}

// The direct answer pays first and shows the popup afterwards, so the popup is only an
// announcement. The completion still waits until it has closed.
TEST_F(CollectFlowTest, DirectCreditsAtOnceAndShowsThePopupWithoutAClose) {
    openEngine({{"FreePP", "direct", 0.5}});
    collect(Currency::PayPal, "FreePP");
    EXPECT_DOUBLE_EQ(pp(), 0.5) << "credited before the popup shows";
    untilCardOpened();
    EXPECT_EQ(done.calls, 0);
    EXPECT_TRUE(click("PopupCardReward/ButtonCollect"));
    EXPECT_FALSE(click("PopupCardReward/ButtonCollectAd"));
    seconds(3.5f);
    EXPECT_FALSE(click("PopupCardReward/Close")) << "direct has no close button, ever";
    EXPECT_EQ(done.calls, 1);
    EXPECT_DOUBLE_EQ(pp(), 0.5) << "collecting credits nothing more";
    EXPECT_FALSE(cardShown());
}

// Here the popup is an offer: the balance stays at 0 until a video has been watched to its end. A
// skipped one leaves the popup open with its button usable again.
TEST_F(CollectFlowTest, AdCreditsOnlyAfterACompletedVideo) {
    openEngine({{"ComboPP", "ad", 0.3}});
    scriptAds("skip");
    collect(Currency::PayPal, "ComboPP");
    untilCardOpened();
    EXPECT_EQ(pp(), 0);
    ASSERT_TRUE(click("PopupCardReward/ButtonCollectAd"));
    seconds(2.f);
    EXPECT_EQ(pp(), 0) << "a skipped video pays nothing";
    EXPECT_TRUE(cardShown());
    scriptAds("complete");
    ASSERT_TRUE(click("PopupCardReward/ButtonCollectAd"));
    seconds(2.f);
    EXPECT_DOUBLE_EQ(pp(), 0.3);
    // The skipped video is not counted either, so the total is 1 after two attempts.
    EXPECT_EQ(RdmApi::GetShowAdNumber(), 1);
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(cardShown());
}

TEST_F(CollectFlowTest, AdClosedWithoutTheVideoCreditsNothingAndShowsAnInterstitialFirst) {
    openEngine({{"ComboPP", "ad", 0.3}});
    collect(Currency::PayPal, "ComboPP");
    untilCardOpened();
    seconds(2.5f);
    EXPECT_FALSE(click("PopupCardReward/Close")) << "hidden for 3 s";
    seconds(1.1f);
    // The number is noted before the click so that only the interstitial caused by closing is
    // measured.
    const int shownBefore = ads.interstitialShows;
    ASSERT_TRUE(click("PopupCardReward/Close"));
    frames(1);
    // The interstitial comes up right after the press, and the popup goes away after it.
    EXPECT_EQ(ads.interstitialShows, shownBefore + 1);
    seconds(1.5f);
    EXPECT_FALSE(cardShown());
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(pp(), 0);

    // No interstitial ready: it closes at once.
    scriptAds("complete", "unavailable");
    collect(Currency::PayPal, "ComboPP");
    untilCardOpened();
    closeAfterItsDelay();
    // The count has not moved since the first half, so this close showed no interstitial and still
    // completed.
    EXPECT_EQ(ads.interstitialShows, shownBefore + 1);
    EXPECT_FALSE(cardShown());
    EXPECT_EQ(done.calls, 2);
}

TEST_F(CollectFlowTest, DoubleCreditsTheBaseAndTheVideoCreditsItAgain) {
    openEngine({{"MergePP", "double", 0.5}});  // the engine halves a double: 0.25 a credit
    collect(Currency::PayPal, "MergePP");
    EXPECT_DOUBLE_EQ(pp(), 0.25);
    untilCardOpened();
    EXPECT_EQ(textOf("PopupCardReward", "Label"), "COLLECT X2");
    ASSERT_TRUE(click("PopupCardReward/ButtonCollectAd"));
    seconds(1.f);
    EXPECT_DOUBLE_EQ(pp(), 0.5);
    // The counter on screen runs behind the balance, so the text is read only after time for its
    // count-up.
    seconds(2.f);
    EXPECT_EQ(textOf("UIDirectorCashPP", "TextValue"), "$0.50");
    EXPECT_EQ(done.calls, 1);
}

TEST_F(CollectFlowTest, DoubleClosedWithoutTheVideoKeepsTheBaseAndCountsItUp) {
    openEngine({{"MergePP", "double", 0.5}});
    collect(Currency::PayPal, "MergePP");
    untilCardOpened();
    // The balance is already 0.25 at this point. The counter holds back so that the amount rises
    // where the player can see it, after the popup has closed.
    EXPECT_EQ(textOf("UIDirectorCashPP", "TextValue"), "$0.00") << "the counter waits for the popup";
    closeAfterItsDelay();
    EXPECT_EQ(done.calls, 1);
    EXPECT_DOUBLE_EQ(pp(), 0.25);
    EXPECT_EQ(cashFx(), 0) << "a plain count-up, no icons";
    seconds(1.2f);
    EXPECT_EQ(textOf("UIDirectorCashPP", "TextValue"), "$0.25");
}

TEST_F(CollectFlowTest, NopopCreditsAndCountsUpWithoutAPopup) {
    openEngine({{"CountAM", "nopop", 0.4}});
    collect(Currency::Amazon, "CountAM");
    // The completion runs before the count-up has begun, so the game does not wait for the
    // animation.
    EXPECT_EQ(done.calls, 1);
    EXPECT_DOUBLE_EQ(am(), 0.4);
    frames(2);
    EXPECT_FALSE(cardShown());
    seconds(0.15f);
    EXPECT_EQ(textOf("UIDirectorCashAM", "TextValue"), "$0.00") << "the count-up starts after 0.2 s";
    seconds(0.5f);
    // Read halfway through: a text that is neither the start nor the end shows that the value is
    // counted up and does not jump.
    const std::string mid = textOf("UIDirectorCashAM", "TextValue");
    EXPECT_NE(mid, "$0.00");
    EXPECT_NE(mid, "$0.40");
    seconds(0.5f);
    EXPECT_EQ(textOf("UIDirectorCashAM", "TextValue"), "$0.40");
}

// There is one card popup, and a second award cannot take it over. An ad award without its popup
// has no video to pay for it and is worth nothing, while direct and double still owe their
// immediate part: 0.5 + 0.25 = 0.75.
TEST_F(CollectFlowTest, WithACardPopupOnScreenAdIsDroppedAndDirectOrDoubleCreditTheBaseOnly) {
    openEngine({{"ComboPP", "ad", 0.3}, {"FreePP", "direct", 0.5}, {"MergePP", "double", 0.5}, {"FlyAM", "ad", 1}});
    collect(Currency::PayPal, "ComboPP");
    untilCardOpened();
    // A separate counter, so that the completions of the later awards are not mixed up with that
    // of the popup still open.
    Completion second;
    RdmCurrencyHelper::showCollectWithEvent(Currency::Amazon, "FlyAM", second.fn());
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(am(), 0);
    RdmCurrencyHelper::showCollectWithEvent(Currency::PayPal, "FreePP", second.fn());
    RdmCurrencyHelper::showCollectWithEvent(Currency::PayPal, "MergePP", second.fn());
    EXPECT_EQ(second.calls, 3);
    EXPECT_DOUBLE_EQ(pp(), 0.75);
    frames(1);
    EXPECT_EQ(textOf("UIDirectorCashPP", "TextValue"), "$0.75") << "credited without effect, but shown";
    EXPECT_EQ(cashFx(), 0);
    closeAfterItsDelay();
    EXPECT_EQ(done.calls, 1);
    EXPECT_DOUBLE_EQ(pp(), 0.75) << "the ad award was never collected";
}

TEST_F(CollectFlowTest, EveryButtonOfAnAppearanceActsOnce) {
    openEngine({{"ComboPP", "ad", 0.3}, {"FreePP", "direct", 0.5}});
    // Presses while the video plays do nothing: one video, one credit.
    collect(Currency::PayPal, "ComboPP");
    untilCardOpened();
    // Waits past the delay of the close button. The close below is then ignored because a video is
    // playing and not because it is too early.
    seconds(3.6f);
    const int videos = ads.rewardedShows;
    PopupCardReward* p = cardPopup();
    // The handlers are called directly, several in the same frame, so the popup itself has to
    // refuse the repeats without help from the button's state.
    p->onClickButtonCollectAd();
    p->onClickButtonCollectAd();
    p->onClickClose();
    EXPECT_EQ(ads.rewardedShows, videos + 1);
    seconds(2.f);
    EXPECT_DOUBLE_EQ(pp(), 0.3);
    EXPECT_EQ(done.calls, 1);
    // A double press of the plain collect closes once and completes once.
    collect(Currency::PayPal, "FreePP");
    untilCardOpened();
    p = cardPopup();
    p->onClickButtonCollect();
    p->onClickButtonCollect();
    seconds(1.f);
    EXPECT_EQ(done.calls, 2);
    // 0.3 from the video and 0.5 from the direct award, each credited once.
    EXPECT_DOUBLE_EQ(pp(), 0.8);
}

// A video that fails is treated like a skipped one: no credit, no completion, and the button works
// again. Completing here would take the offer away for a fault that is not the player's.
TEST_F(CollectFlowTest, AFailedVideoLeavesTheOfferOpenForAnotherTry) {
    openEngine({{"ComboPP", "ad", 0.3}});
    scriptAds("fail");
    collect(Currency::PayPal, "ComboPP");
    untilCardOpened();
    ASSERT_TRUE(click("PopupCardReward/ButtonCollectAd"));
    seconds(1.f);
    EXPECT_TRUE(cardShown());
    scriptAds("complete");
    ASSERT_TRUE(click("PopupCardReward/ButtonCollectAd"));
    seconds(1.5f);
    EXPECT_DOUBLE_EQ(pp(), 0.3);
    EXPECT_EQ(done.calls, 1);
}

TEST_F(CollectFlowTest, ThePopupTakenAwayWithoutClosingStillCompletesOnce) {
    openEngine({{"ComboPP", "ad", 0.3}, {"FreePP", "direct", 0.5}});
    collect(Currency::PayPal, "ComboPP");
    untilCardOpened();
    // Switches the popup off without its closing steps. The completion must not depend on those
    // steps alone, or the game would wait for a popup that is gone.
    cardPopup()->setActive(false);
    frames(2);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(pp(), 0);
    // Opened again and destroyed outright.
    collect(Currency::PayPal, "FreePP");
    untilCardOpened();
    cardPopup()->destroy();
    frames(2);
    EXPECT_EQ(done.calls, 2);
    // The direct award was credited before the popup showed, so destroying it loses nothing.
    EXPECT_DOUBLE_EQ(pp(), 0.5);
    // The next award finds a fresh popup.
    collect(Currency::PayPal, "FreePP");
    untilCardOpened();
    ASSERT_TRUE(click("PopupCardReward/ButtonCollect"));
    seconds(1.f);
    EXPECT_EQ(done.calls, 3);
}

// The popup lives on the global layer and outlasts the board that started the award. Its
// completion and its credit must not rely on that board, which no longer exists when the video
// ends.
TEST_F(CollectFlowTest, ANewGameUnderAnOpenCardPopupCompletesOnceWhenItCloses) {
    openEngine({{"ComboPP", "ad", 0.3}});
    collect(Currency::PayPal, "ComboPP");
    untilCardOpened();
    // A Ref turns false once its object is gone. A plain pointer to the old board could not be
    // tested after the transition.
    const engine::Ref<GameController> oldBoard = board->ref<GameController>();
    ASSERT_TRUE(SceneHelper::performSceneTransition(SceneHelper::SN_GAME, 0.5f, 0.5f, 0.3f));
    seconds(2.f);
    EXPECT_FALSE(oldBoard) << "the old board is gone";
    ASSERT_NE(GameController::instance, nullptr);
    // The fixture's own pointer has to follow to the new board, since the old one is destroyed.
    board = GameController::instance;
    ASSERT_TRUE(cardShown()) << "the offer stays on the global layer";
    // Tearing down the old board does not complete the award. That happens only when the popup
    // closes.
    EXPECT_EQ(done.calls, 0);
    ASSERT_TRUE(click("PopupCardReward/ButtonCollectAd"));
    seconds(2.f);
    EXPECT_EQ(done.calls, 1);
    EXPECT_DOUBLE_EQ(pp(), 0.3);
    seconds(2.f);
    EXPECT_EQ(textOf("UIDirectorCashPP", "TextValue"), "$0.30") << "the new game's counter shows it";
}

// Back neither closes the popup nor completes the award, so the player has to leave through one of
// the popup's own buttons.
TEST_F(CollectFlowTest, TheBackKeyDoesNothingOnTheCardPopup) {
    openEngine({{"FreePP", "direct", 0.5}});
    collect(Currency::PayPal, "FreePP");
    untilCardOpened();
    run({{"cmd", "back"}});
    seconds(1.f);
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(done.calls, 0);
}

}  // namespace
