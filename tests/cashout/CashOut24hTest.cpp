// The 24-hour redeem: its entry points, the account and confirmation popups, the stage row and
// the board-side triggers.
#include "cashout/CashOutFixture.h"

#include "app/PrefKeys.h"
#include "cashout/CashOutRouting.h"
#include "cashout/CashOutTutorials.h"
#include "cashout/ItemCashOut24h.h"
#include "cashout/Popup24hCashOut.h"
#include "cashout/PopupCashOut.h"
#include "cashout/PopupRedeem24h.h"
#include "ui/CanvasLocal.h"
#include "ui/IngameUI.h"

using namespace cashouttest;
using Vantor::Currency;
using cashout::View24h;

namespace {

// Helpers that put the 24-hour record into a chosen stage directly, so that a test can start in
// the middle of the flow. The stages run NotStarted, Redeem, Pending, Processing, then Login or
// Successful, and at last Disappeared.
class CashOut24h : public CashOutFixture {
protected:
    // The status and the start date belong together: the status says that the redeem is on, and
    // the date is what the 24 hours are measured from.
    void openWindow(Currency c) {
        CashOutHelper::setRdm24hStatus(c, Rdm24hStatus::Redeem);
        CashOutHelper::setDateStart24hRedeem(c);
    }
    // Goes straight to the routing that a counter press leads to; the half second lets the popup
    // appear. Since the clock moves with the frames, that time also counts in the countdown tests.
    void counter(Currency c) {
        CashOutRouting::onClickButtonCashOut(c);
        run(0.5);
    }
    // Moves the record to Pending through the same accept step and store call, but without a
    // confirmation popup or a server answer. The current number of shown ads goes in as the
    // starting point, so only videos watched after this call count towards the stage.
    void startPending(Currency c, double amount) {
        const cashout::Record24h before = CashOutHelper::load24hRecord(c);
        const auto step = cashout::acceptCashOut24h(before, amount, RdmApi::GetShowAdNumber(), cashout::localNow());
        CashOutHelper::store24hRecord(c, before, step.record, step.pendingStarted);
    }
    // Null when the list is not open or has no stage row, so tests assert on it before reading a
    // view.
    ItemCashOut24h* row() {
        PopupCashOut* p = popup<PopupCashOut>();
        return p ? p->item24h.get() : nullptr;
    }
    // Closes what was open at the moment of the call. Each id is looked up again because closing
    // one popup may already have removed another. A popup that opens in reaction to a close,
    // during the second that follows, stays open, and some tests depend on that.
    void closeAll() {
        for (const auto& id : popups())
            if (Popup* p = Popup::findActive(id)) p->Close();
        run(1);
    }
};

}  // namespace

TEST_F(CashOut24h, FromTheCounterThroughTheAccountToAnAcceptedCashOut) {
    // 12 is above the 10 that allows an immediate redeem, so the missing account is all that holds
    // the flow back.
    addCash(Currency::PayPal, 12);
    EXPECT_TRUE(CashOutRouting::setup24hEvent(true)) << "the HUD's button shows";
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::PayPal), Rdm24hStatus::Redeem) << "the gate opened PayPal's redeem";
    counter(Currency::PayPal);
    ASSERT_NE(popup<PopupRedeem24h>(), nullptr) << "no account yet, whatever the balance";
    EXPECT_EQ(text("PopupRedeem24h", "TextAmountCollected"), "$ 12.00");
    EXPECT_EQ(text("PopupRedeem24h", "TextAmountG0"), "Collect $10 to redeem immediately without waiting");
    EXPECT_EQ(text("PopupRedeem24h", "TextTimeLeft"), "Time left: 24h 00m 00s");
    run(1);
    EXPECT_EQ(text("PopupRedeem24h", "TextTimeLeft"), "Time left: 23h 59m 59s");
    EXPECT_TRUE(text("PopupRedeem24h", "TextEmail").empty());

    ASSERT_TRUE(click("PopupRedeem24h/ButtonFillAccount"));
    run(0.5);
    // Both fields get the same text, so the refusal can only be about its form and not about a
    // mismatch.
    ASSERT_TRUE(type("PopupInputEmail24h/InputEmail", "a@"));
    ASSERT_TRUE(type("PopupInputEmail24h/InputConfirmEmail", "a@"));
    ASSERT_TRUE(click("PopupInputEmail24h/ButtonConfirm"));
    EXPECT_EQ(toast(), "Please input a valid account");
    ASSERT_TRUE(type("PopupInputEmail24h/InputEmail", ACCOUNT));
    // Now the first field is valid and only the confirmation differs, which brings the other
    // message. The stored account is not checked until both fields agree.
    ASSERT_TRUE(type("PopupInputEmail24h/InputConfirmEmail", "other@example.com"));
    ASSERT_TRUE(click("PopupInputEmail24h/ButtonConfirm"));
    EXPECT_EQ(toast(), "The confirmation account is not correct");
    ASSERT_TRUE(type("PopupInputEmail24h/InputConfirmEmail", ACCOUNT));
    ASSERT_TRUE(click("PopupInputEmail24h/ButtonConfirm"));
    EXPECT_EQ(CashOutHelper::getEmailFor24hRedeem(Currency::PayPal), ACCOUNT);
    run(1.5);
    // The account is there and the balance reaches G0: on to the confirmation.
    ASSERT_EQ(popups(), std::vector<std::string>{"Popup24hCashOut"});
    EXPECT_EQ(text("Popup24hCashOut", "TextAmountCollected"), "You have collected $12.00. Please confirm your PayPal account");
    EXPECT_EQ(text("Popup24hCashOut", "TextAccount"), ACCOUNT);

    ASSERT_TRUE(click("Popup24hCashOut/ButtonCashOut"));
    // Checked before any frame runs: the amount is stored on the click and does not wait for the
    // server's answer.
    EXPECT_EQ(CashOutHelper::getAmountCashOut24h(Currency::PayPal), 12);
    run(1.5);
    ASSERT_EQ(submits(), 1u);
    EXPECT_EQ(cash(Currency::PayPal), 0);
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::PayPal), Rdm24hStatus::Pending);
    // The number of ads at acceptance is the zero point of the Pending stage's video count.
    EXPECT_EQ(CashOutHelper::getWatchedAdsOnStart24hPending(Currency::PayPal), RdmApi::GetShowAdNumber());
    ASSERT_EQ(popups(), std::vector<std::string>{"PopupCashOut"}) << "the list opens with the stage row";
    ASSERT_NE(row(), nullptr);
    EXPECT_EQ(row()->shownView, View24h::Pending);
    // Y grows downwards here, so the smaller value is the higher row.
    EXPECT_LT(row()->position().y, popup<PopupCashOut>()->rows.front()->position().y) << "at the top";
    EXPECT_EQ(text("ItemCashOut24h", "TextAmount"), "$12");
    EXPECT_EQ(text("Status24hPending", "TextAsk"), "You Must Watch 3 videos to activate order");
    EXPECT_EQ(text("ItemProgressPending", "TextOrderTime"), "Order Delivery Time: 23:59:59") << "a second after the answer";
}

TEST_F(CashOut24h, ARefusalOrAnEmptyBalanceLeavesTheRedeemOpen) {
    openWindow(Currency::PayPal);
    CashOutHelper::setAccountEmailFor24hRedeem(Currency::PayPal, ACCOUNT);
    addCash(Currency::PayPal, 15);
    submitAnswer = Answer::Refuse;
    counter(Currency::PayPal);
    ASSERT_TRUE(click("Popup24hCashOut/ButtonCashOut"));
    run(1.5);
    EXPECT_EQ(toast(), "Redeem failed: review is not pass right now.daily limit reached");
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::PayPal), Rdm24hStatus::Redeem);
    // The refusal undoes nothing in the record: status, amount and balance stay as they were, and
    // the player can try again.
    EXPECT_EQ(CashOutHelper::getAmountCashOut24h(Currency::PayPal), 15) << "the amount stays stored";
    EXPECT_EQ(cash(Currency::PayPal), 15);
    EXPECT_TRUE(popups().empty());

    // The window over with nothing collected: the confirmation opens, but nothing is sent.
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "PayPal", -15);
    ASSERT_EQ(cash(Currency::PayPal), 0);
    // A full day passes, so the window is over. That alone leads the counter to the confirmation,
    // even with a balance of zero; the empty balance is caught only on the click.
    w.wallClock().setEpoch(w.wallClock().epochSeconds() + cashout::SECONDS_PER_DAY);
    counter(Currency::PayPal);
    ASSERT_TRUE(click("Popup24hCashOut/ButtonCashOut"));
    EXPECT_EQ(toast(), "You have no cash to redeem");
    run(1);
    // Still the one request that was refused earlier; the empty attempt added none.
    EXPECT_EQ(submits(), 1u);
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::PayPal), Rdm24hStatus::Redeem);
}

TEST_F(CashOut24h, AConfirmationReopenedWhileTheCashOutIsOnItsWayClosesOnAcceptanceAndSendsNothingMore) {
    openWindow(Currency::PayPal);
    CashOutHelper::setAccountEmailFor24hRedeem(Currency::PayPal, ACCOUNT);
    addCash(Currency::PayPal, 12);
    // The answer is held back, which keeps the cash-out between the click and the acceptance for
    // as long as the test needs.
    submitAnswer = Answer::Hold;
    counter(Currency::PayPal);
    ASSERT_TRUE(click("Popup24hCashOut/ButtonCashOut"));
    run(1);
    ASSERT_TRUE(popups().empty());
    counter(Currency::PayPal);  // still Redeem: the counter leads to the confirmation again
    ASSERT_EQ(popups(), std::vector<std::string>{"Popup24hCashOut"});
    EXPECT_FALSE(click("Popup24hCashOut/ButtonCashOut")) << "being confirmed";
    // Answers the newest submit by its id. The acceptance has to move the stage, close the
    // reopened confirmation and open the list, all without a further click.
    http.answer(http.to("/submitV2_1").back().id, rdmtest::sealed(ACCEPT));
    run(1);
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::PayPal), Rdm24hStatus::Pending);
    EXPECT_EQ(popups(), std::vector<std::string>{"PopupCashOut"}) << "no confirmation left offering a second cash-out";

    // Cash collected afterwards is not sent as a second 24-hour cash-out, whoever asks.
    addCash(Currency::PayPal, 3);
    // Calls the submit directly, past the popups and their disabled button, so the stage check
    // must sit in the submit itself. The 3 collected later stay in the balance.
    EXPECT_FALSE(CashOutRedeem::submitAll(Currency::PayPal, ACCOUNT));
    EXPECT_EQ(toast(), "Your 24-hour cash-out has already been sent");
    run(1);
    EXPECT_EQ(submits(), 1u);
    EXPECT_EQ(cash(Currency::PayPal), 3);
}

TEST_F(CashOut24h, TheConfirmationNamesTheCurrencyItCashesOut) {
    openWindow(Currency::Amazon);
    CashOutHelper::setAccountEmailFor24hRedeem(Currency::Amazon, ACCOUNT);
    // Exactly Amazon's limit of 5 with the window still open: a balance equal to the limit is
    // enough to reach the confirmation.
    addCash(Currency::Amazon, 5);
    counter(Currency::Amazon);
    EXPECT_EQ(text("Popup24hCashOut", "TextAmountCollected"), "You have collected $5.00. Please confirm your Amazon account");
    EXPECT_EQ(text("Popup24hCashOut", "TextAmountCard"), "$ 5.00");
}

TEST_F(CashOut24h, TheWindowAndTheBalanceDecideAndTheCounterTrustsTheServerClock) {
    // Set before the window opens, so that the start date can be measured against the server clock
    // as well as the local one.
    ServerTimeHelper::serverTimeAtAppOpen = 1'800'000'000;
    openWindow(Currency::PayPal);
    CashOutHelper::setAccountEmailFor24hRedeem(Currency::PayPal, ACCOUNT);
    // 3 is below PayPal's limit of 10, so while the window is open only its end can lead to the
    // confirmation.
    addCash(Currency::PayPal, 3);
    counter(Currency::PayPal);
    EXPECT_EQ(popups(), std::vector<std::string>{"PopupRedeem24h"}) << "too little, the window open";
    EXPECT_EQ(text("PopupRedeem24h", "TextEmail"), ACCOUNT);
    closeAll();

    // The device clock a day on: by the server clock the window is still open, so the counter
    // opens the redeem popup; that popup's own countdown is on the local clock and moves on.
    w.wallClock().setEpoch(w.wallClock().epochSeconds() + cashout::SECONDS_PER_DAY);
    // Read without running a frame, because the popup's own countdown would see the local clock a
    // day ahead and replace the popup as soon as time moves.
    CashOutRouting::onClickButtonCashOut(Currency::PayPal);
    EXPECT_EQ(popups(), std::vector<std::string>{"PopupRedeem24h"});
    run(1.5);
    EXPECT_EQ(popups(), std::vector<std::string>{"Popup24hCashOut"});
    closeAll();
    // The HUD's button measures on the local clock only.
    CashOutRouting::onClick24hEvent();
    run(0.5);
    EXPECT_EQ(popups(), std::vector<std::string>{"Popup24hCashOut"});
    closeAll();
    // Without a server time the counter falls back to the local clock, which is a day on, and goes
    // to the confirmation directly.
    ServerTimeHelper::reset();
    counter(Currency::PayPal);
    EXPECT_EQ(popups(), std::vector<std::string>{"Popup24hCashOut"}) << "without the server time, the local clock";
}

TEST_F(CashOut24h, TheRedeemPopupsCountdownEndsInTheConfirmationAndStandsStillWhileHidden) {
    openWindow(Currency::PayPal);
    // A day less ten seconds after the start leaves ten seconds, short enough to run the countdown
    // out in frames.
    w.wallClock().setEpoch(w.wallClock().epochSeconds() + cashout::SECONDS_PER_DAY - 10);
    counter(Currency::PayPal);
    PopupRedeem24h* p = popup<PopupRedeem24h>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(text("PopupRedeem24h", "TextTimeLeft"), "Time left: 00h 00m 10s");
    closeAll();
    run(5);
    // Still 10 although the clock went on, because a hidden popup does not count down.
    EXPECT_EQ(p->countdown()->seconds(), 10) << "hidden: it stood still";
    counter(Currency::PayPal);
    EXPECT_EQ(popup<PopupRedeem24h>(), p) << "reused from the cache";
    // Half a second open, one second closing and five hidden make 6.5 s since the first opening.
    // The text is worked out again from the start date, so it reads 4 and not the 10 at which the
    // countdown stood.
    EXPECT_EQ(text("PopupRedeem24h", "TextTimeLeft"), "Time left: 00h 00m 04s") << "started anew from the clock";
    run(6);
    EXPECT_EQ(popups(), std::vector<std::string>{"PopupRedeem24h"}) << "no account: nothing to open at the end";
    // The account is what was missing: with it stored and the window over, the same counter press
    // goes to the confirmation, though no cash was added.
    CashOutHelper::setAccountEmailFor24hRedeem(Currency::PayPal, ACCOUNT);
    closeAll();
    counter(Currency::PayPal);
    EXPECT_EQ(popups(), std::vector<std::string>{"Popup24hCashOut"});
}

TEST_F(CashOut24h, PendingProcessingAndTheProcessingButtonsTwentyVideos) {
    startPending(Currency::Amazon, 5);
    cg->showPopupCashOutAM();
    run(0.5);
    ASSERT_NE(row(), nullptr);
    EXPECT_EQ(text("Status24hPending", "TextAsk"), "You Must Watch 3 videos to activate order") << "PayPal's first item counts";
    EXPECT_EQ(text("Status24hPending", "TextNumAds"), "0 / 3");
    EXPECT_TRUE(row()->itemProgressPending->pulsing());
    EXPECT_FLOAT_EQ(row()->progressSlider->fillAmount, 0.02f);
    // Each click counts a watched video at once, with no frame in between. The third one fills the
    // 3 asked for and changes the view on the spot.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(click("ItemCashOut24h/ButtonWatchAdPending"));
    EXPECT_EQ(row()->shownView, View24h::Processing);
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::Amazon), Rdm24hStatus::Processing);
    // The count starts again from zero for the new stage; the three Pending videos are not carried
    // over.
    EXPECT_EQ(text("Status24hProcessing", "TextNumAds"), "0 / 80");
    EXPECT_EQ(text("Status24hProcessing", "TextAsk"), "Watch 80 videos to apply directly without waiting");
    EXPECT_TRUE(row()->itemProgressPending->iconDone->activeSelf());
    EXPECT_TRUE(row()->itemProgressProcessing->pulsing());
    EXPECT_FLOAT_EQ(row()->progressSlider->fillAmount, 0.5f);
    // Nineteen leave the stage as it is and the twentieth ends it. So twenty videos through this
    // button are enough, although the text asks for 80.
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(click("ItemCashOut24h/ButtonWatchAdProcessing"));
    EXPECT_EQ(row()->shownView, View24h::Processing);
    EXPECT_EQ(text("Status24hProcessing", "TextNumAds"), "19 / 80");
    ASSERT_TRUE(click("ItemCashOut24h/ButtonWatchAdProcessing"));
    EXPECT_EQ(row()->shownView, View24h::Successful);
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::Amazon), Rdm24hStatus::Successful);
    EXPECT_FLOAT_EQ(row()->progressSlider->fillAmount, 1.f);
    // This path goes from Processing straight to Successful, and the permission to introduce
    // Amazon comes with the login stage that it skips.
    EXPECT_FALSE(CashOutHelper::canIntroduce24hAM()) << "finished without the login stage";
}

TEST_F(CashOut24h, TheFirstListsHintPointsAtTheFirstItemBelowThe24HourRow) {
    // The record must be Pending before the list opens, so that the stage row is there and pushes
    // the first item down.
    startPending(Currency::PayPal, 10);
    PopupCashOut* p = cg->showPopupCashOutPP();
    run(1);
    ASSERT_NE(row(), nullptr);
    ASSERT_TRUE(p->tutorialFinger);
    ASSERT_FALSE(p->rows.empty());
    ILvCashOut* first = p->rows.front().get();
    EXPECT_EQ(p->tutorialFinger->parent(), first) << "it scrolls with the row it points at";
    const float fingerY = p->tutorialFinger->worldPosition().y;
    // Half a height is added to each centre to get a lower edge: the finger has to be below the
    // 24-hour row's edge and above the first item's.
    EXPECT_GT(fingerY, row()->worldPosition().y + ItemCashOut24h::HEIGHT * 0.5f) << "not over the 24-hour row's texts";
    EXPECT_LT(fingerY, first->worldPosition().y + ILvCashOut::HEIGHT * 0.5f);
    // Using the stage row dismisses the hint too, not only the item that it points at.
    ASSERT_TRUE(click("ItemCashOut24h/ButtonWatchAdPending"));
    EXPECT_FALSE(p->tutorialFinger);
}

TEST_F(CashOut24h, EightyVideosElsewhereLeadToTheLoginAndAllowTheAmazonIntroduction) {
    startPending(Currency::PayPal, 10);
    // The three videos come after startPending, so they count. Nobody clicks in the row; the list
    // finds them when it opens and shows Processing at once.
    addAds(3);
    cg->showPopupCashOutPP();
    run(0.5);
    ASSERT_EQ(row()->shownView, View24h::Processing);
    closeAll();
    // The list was opened in between so that Processing has begun and its own count runs from
    // there. The full 80 are needed here, because the videos are not watched through the row's
    // button, where twenty are enough.
    addAds(80);
    cg->showPopupCashOutPP();
    run(0.5);
    EXPECT_EQ(row()->shownView, View24h::Login);
    EXPECT_EQ(text("Status24hLogin", "TextAskLogin"), "Login in 5 days: 1/5");
    EXPECT_FALSE(row()->nodeProgressNormal_Login->positive->activeSelf());
    EXPECT_TRUE(CashOutHelper::canIntroduce24hAM());
}

TEST_F(CashOut24h, SixteenDaysAfterTheSuccessTheRowAndTheHudButtonAreGone) {
    // A canvas and a HUD are added by hand, so that there is a button for the list to switch off.
    auto* canvas = w.sceneRoot()->add<CanvasLocal>();
    auto* hud = canvas->add<IngameUI>();
    run(0.1);
    startPending(Currency::PayPal, 10);
    cashout::Record24h before = CashOutHelper::load24hRecord(Currency::PayPal);
    // The unchanged record is kept beside the edited copy because the store call takes both the
    // state before and the state after.
    cashout::Record24h done = before;
    done.status = static_cast<int>(Rdm24hStatus::Successful);
    done.successfulDate = cashout::localNow();
    CashOutHelper::store24hRecord(Currency::PayPal, before, done);
    // Switched on by force, so that finding it off at the end proves that the removal did it.
    hud->setupButton24hEvent(true);
    EXPECT_TRUE(hud->button24hEvent->activeSelf());
    w.wallClock().setEpoch(w.wallClock().epochSeconds() + 16 * cashout::SECONDS_PER_DAY);
    // Opening the list is what notices the 16 days: it hides the row, stores Disappeared and takes
    // the HUD's button away. The row object itself remains, inactive, so it can still be asked for
    // its view.
    cg->showPopupCashOutPP();
    run(0.5);
    EXPECT_EQ(row()->shownView, View24h::Removed);
    EXPECT_FALSE(row()->activeSelf());
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::PayPal), Rdm24hStatus::Disappeared);
    EXPECT_FALSE(hud->button24hEvent->activeSelf());
}

TEST_F(CashOut24h, TheGateOpensPayPalsRedeemOnlyWhenOpen) {
    RdmHelper::isRdmEnabled = false;
    // With the gate shut the setup must not start the redeem, as that would set the 24 hours
    // running for a player who cannot see it.
    CashOutRouting::setup24hEvent(false);
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::PayPal), Rdm24hStatus::NotStarted);
    CashOutRouting::onClickButtonCashOut(Currency::PayPal);
    run(0.5);
    EXPECT_EQ(popups(), std::vector<std::string>{"PopupCashOut"}) << "not started: the list";
    closeAll();
    RdmHelper::isRdmEnabled = true;
    EXPECT_TRUE(CashOutRouting::setup24hEvent(true));
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::PayPal), Rdm24hStatus::Redeem);
    CashOutHelper::setRdm24hStatus(Currency::PayPal, Rdm24hStatus::Disappeared);
    // Once the stage is Disappeared the open gate no longer brings the button back.
    EXPECT_FALSE(CashOutRouting::setup24hEvent(true));
    // The HUD's button in any other stage: the PayPal list, then the introduction check.
    CashOutHelper::enableIntroducing24hAM();
    CashOutRouting::onClick24hEvent();
    run(0.5);
    ASSERT_EQ(popups(), std::vector<std::string>{"PopupCashOut"});
    // The list is the only popup open at the call, so it alone is closed; the Amazon redeem opens
    // during the second that follows and is still there for the next check.
    closeAll();
    EXPECT_EQ(popups(), std::vector<std::string>{"PopupRedeem24h"}) << "Amazon introduced when the list closed";
    EXPECT_EQ(popup<PopupRedeem24h>()->currency, Currency::Amazon);
}

TEST_F(CashOut24h, TheAmazonIntroductionComesOnceWithItsTutorial) {
    // Asked too early, the check does nothing and does not use up the one introduction, which
    // still comes after the permission below.
    CashOut24hTriggers::checkToIntroduce24hAM();
    run(0.5);
    EXPECT_TRUE(popups().empty()) << "not allowed yet";
    CashOutHelper::enableIntroducing24hAM();
    CashOut24hTriggers::checkToIntroduce24hAM();
    run(0.5);
    ASSERT_EQ(popups(), std::vector<std::string>{"PopupRedeem24h"});
    // The introduction itself starts Amazon's redeem; no counter press or gate setup is needed for
    // it.
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::Amazon), Rdm24hStatus::Redeem);
    EXPECT_TRUE(CashOutHelper::is24hAMIntroduced());
    EXPECT_EQ(text("PopupRedeem24h", "TextAmountG0"), "Collect $5 to redeem immediately without waiting");
    // The tutorial waits for this popup to close, and its preference is set to 1 when it comes.
    ASSERT_TRUE(click("PopupRedeem24h/ButtonClose"));
    run(1);
    EXPECT_EQ(ts.plain.getInt(PrefKeys::TUT_OPEN_24H_AM, 0), 1);
    EXPECT_NE(CanvasGlobal::instanceTransform()->find(TutorialOpen24hAM::CLASS_NAME), nullptr);
    // The permission is still given, so it is the introduced mark that stops the second one.
    CashOut24hTriggers::checkToIntroduce24hAM();
    run(0.5);
    EXPECT_TRUE(popups().empty()) << "once";
}

TEST_F(CashOut24h, TheAutomaticAmazonCheckRunsOncePerRun) {
    openWindow(Currency::Amazon);
    // The automatic check is for a player who has already met Amazon's redeem, so the mark and an
    // open window are both set up first.
    CashOutHelper::set24hAMIntroduced();
    CashOut24hTriggers::checkToOpen24hAM();
    run(0.5);
    ASSERT_EQ(popups(), std::vector<std::string>{"PopupRedeem24h"});
    closeAll();
    // Stage, window and mark are the same as at the first call; only the fact that it already ran
    // makes the difference.
    CashOut24hTriggers::checkToOpen24hAM();
    run(0.5);
    EXPECT_TRUE(popups().empty()) << "the second board of the run";
}

TEST_F(CashOut24h, TheFreeCardsListLeadsToTheMenuTutorialThenTheRedeem) {
    int done = 0;
    // The callback has to run exactly once on each way through, whichever popups come between, so
    // the counter goes up by one per call.
    CashOutRouting::showCashOutAfterFreeCard([&] { ++done; });
    run(0.5);
    ASSERT_EQ(popups(), std::vector<std::string>{"PopupCashOut"});
    closeAll();
    EXPECT_EQ(done, 1) << "no PayPal cash: no tutorial, the chain ends";

    // A small amount is enough; the tutorial asks for some PayPal cash, not for the redeem limit.
    addCash(Currency::PayPal, 0.2);
    CashOutRouting::showCashOutAfterFreeCard([&] { ++done; });
    run(0.5);
    closeAll();
    run(0.3);
    auto* tut = dynamic_cast<TutorialDirector*>(CanvasGlobal::instanceTransform()->find(Tutorial24hMenu::CLASS_NAME));
    ASSERT_NE(tut, nullptr);
    // The chain is held while the tutorial is up; the callback waits until it has been skipped or
    // finished.
    EXPECT_EQ(done, 1);
    tut->skipTuts();
    run(1);
    EXPECT_EQ(done, 2);
    ASSERT_EQ(popups(), std::vector<std::string>{"PopupRedeem24h"});
    EXPECT_EQ(popup<PopupRedeem24h>()->currency, Currency::PayPal);
    closeAll();
    // The cash is still there, so only the earlier showing keeps the tutorial away, and the
    // callback runs when the list closes.
    CashOutRouting::showCashOutAfterFreeCard([&] { ++done; });
    run(0.5);
    closeAll();
    EXPECT_EQ(done, 3) << "the tutorial is shown once; the chain still ends";
}
