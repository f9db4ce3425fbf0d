/*
 * Plays the rating question from the board's request to the player's answer, with a wall clock the
 * tests set themselves. ask() sends the request and runs frames; the tests then click stars and
 * buttons through the driver and look at the popup, the toast, the stored values and the store
 * reviews and links recorded by the device. The date of the last request and the answer are static
 * fields of RatingHelper and decide whether a later request opens anything. The fixture therefore
 * resets both before and after each test. The last test turns to the registration that connects
 * these features to the board and the interface.
 */
#include "AdsFixture.h"
#include "ads/PopupRating.h"
#include "ads/RatingHelper.h"

namespace {

class RatingTest : public AdsFixture {
protected:
    // The base comes first, because setDay needs the world's clock. A last request of 0 stands for
    // "never asked".
    void SetUp() override {
        AdsFixture::SetUp();
        RatingHelper::lastDayRequestRating = 0;
        RatingHelper::alreadyRated = false;
        setDay("2026-03-05T10:00:00");
    }
    void TearDown() override {
        RatingHelper::lastDayRequestRating = 0;
        RatingHelper::alreadyRated = false;
        AdsFixture::TearDown();
    }
    void setDay(const char* iso) { ASSERT_TRUE(world->wallClock().setLocal(iso)); }
    platform::headless::RecordingSystem& device() {
        return *static_cast<platform::headless::RecordingSystem*>(services.backend.system());
    }
    // The board's question; true when the popup opened. done counts onDone.
    bool ask() {
        // The callback may run much later: when the popup opens, it is held until the popup
        // closes; when the request is refused, it runs at once.
        RatingHelper::checkToShowPopupRating([this] { ++done; });
        seconds(0.5f);
        return popup() != nullptr;
    }
    // Looked up afresh on each call and null once the popup has closed, so no test keeps a pointer
    // to a closed one.
    PopupRating* popup() { return dynamic_cast<PopupRating*>(Popup::findActive(PopupRating::CLASS_NAME)); }
    // False as well when the driver does not answer ok, so a closed popup counts as showing no
    // text.
    bool visible(const std::string& name) {
        auto t = run({{"cmd", "texts"}, {"under", "PopupRating"}});
        return t.value("ok", false) && t["texts"].contains(name);
    }
    bool buttonShown(const std::string& name) {
        engine::Node* n = popup() ? popup()->find(name) : nullptr;
        // Asks for the whole parent chain, since a button can be active itself and still be hidden
        // with its parent.
        return n && n->activeInHierarchy();
    }
    // Call it only while the popup is open.
    int litStars() {
        int n = 0;
        for (auto& s : popup()->stars) n += s->positive->activeSelf();
        return n;
    }
    int done = 0;
};

struct DateCase {
    // The date as one number, year * 10000 + month * 100 + day, so 2026-03-05 is 20260305; 0 means
    // never asked.
    int lastRequest;
    bool rated;
    bool allowed;
};

class RatingDateTest : public RatingTest, public ::testing::WithParamInterface<DateCase> {};

// The whole date is compared, not the day alone, and an answer outweighs it: with the answer
// given, even a last request of 0 is refused.
TEST_P(RatingDateTest, AskedAtMostOncePerCalendarDateAndNeverAfterAnAnswer) {
    RatingHelper::lastDayRequestRating = GetParam().lastRequest;
    RatingHelper::alreadyRated = GetParam().rated;
    EXPECT_EQ(RatingHelper::canRequestRating(), GetParam().allowed);
}

// Today is 2026-03-05.
INSTANTIATE_TEST_SUITE_P(Dates, RatingDateTest,
                         ::testing::Values(DateCase{0, false, true}, DateCase{20260305, false, false},
                                           DateCase{20260205, false, true},  // the 5th of another month
                                           DateCase{20250305, false, true}, DateCase{20260304, false, true},
                                           DateCase{20260304, true, false}, DateCase{0, true, false}));

TEST_F(RatingTest, TheRequestDateAndTheAnswerAreStoredAndSaved) {
    // Compared with the count before, since the setup may already have saved.
    const int savesBefore = services.plain.saves;
    RatingHelper::setDayRequestRating();
    EXPECT_EQ(services.plain.getInt(RatingHelper::KEY_DATE_REQUEST_RATING), 20260305);
    EXPECT_GT(services.plain.saves, savesBefore);
    RatingHelper::setRated();
    EXPECT_EQ(services.plain.getInt(RatingHelper::KEY_ALREADY_RATED), 1);
    // The static fields are wiped, so init() can only get the values back from the store.
    RatingHelper::lastDayRequestRating = 0;
    RatingHelper::alreadyRated = false;
    RatingHelper::init();
    EXPECT_EQ(RatingHelper::lastDayRequestRating, 20260305);
    EXPECT_TRUE(RatingHelper::alreadyRated);
}

TEST_F(RatingTest, ThePopupOpensOncePerDayAndTheTurnGoesOnWhenItCloses) {
    ASSERT_TRUE(ask());
    EXPECT_EQ(done, 0) << "the board waits for the popup";
    EXPECT_EQ(RatingHelper::lastDayRequestRating, 20260305);
    EXPECT_TRUE(visible("TextTapStar"));
    EXPECT_TRUE(buttonShown("ButtonRate"));
    ASSERT_TRUE(click("PopupRating/ButtonClose"));
    seconds(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(popup(), nullptr);

    EXPECT_FALSE(ask()) << "closing counts as asked today";
    EXPECT_EQ(done, 2) << "answered at once";
    // Only about 23 hours after the first request at 10:00, so it is the calendar date that counts
    // and not a full day gone by.
    setDay("2026-03-06T09:00:00");
    EXPECT_TRUE(ask()) << "closed without an answer: asked again the next day";
    EXPECT_EQ(litStars(), 0) << "a fresh look each opening";
}

TEST_F(RatingTest, StarsSwitchBetweenTheFeedbackAndTheRateButton) {
    ASSERT_TRUE(ask());
    struct Step {
        const char* star;
        int lit;
        bool rate;
    };
    // Goes up and down on purpose: Star1 after Star4 must put three stars out again and bring the
    // feedback button back. The switch lies between 3 and 4 stars.
    for (Step s : {Step{"Star3", 3, false}, Step{"Star4", 4, true}, Step{"Star1", 1, false}, Step{"Star5", 5, true}}) {
        SCOPED_TRACE(s.star);
        ASSERT_TRUE(click(std::string("PopupRating/") + s.star));
        EXPECT_EQ(popup()->ratedStars, s.lit);
        EXPECT_EQ(litStars(), s.lit);
        EXPECT_FALSE(visible("TextTapStar"));
        EXPECT_EQ(visible("TextDoRate"), s.rate);
        EXPECT_EQ(visible("TextDoFeedback"), !s.rate);
        EXPECT_EQ(buttonShown("ButtonRate"), s.rate);
        EXPECT_EQ(buttonShown("ButtonSendFeedback"), !s.rate);
    }
    popup()->onTriggerStar(42);
    EXPECT_EQ(popup()->ratedStars, 5) << "clamped to the last star";
}

TEST_F(RatingTest, RatingWithoutAStarAsksForOneAndStaysOpen) {
    ASSERT_TRUE(ask());
    ASSERT_TRUE(click("PopupRating/ButtonRate"));
    EXPECT_EQ(toastText(), PopupRating::NO_STAR_MESSAGE);
    seconds(1);
    EXPECT_NE(popup(), nullptr);
    EXPECT_EQ(device().storeReviews, 0);
    // A press without a star must not count as an answer, or the player would never be asked
    // again.
    EXPECT_FALSE(RatingHelper::alreadyRated);
}

TEST_F(RatingTest, ChoosingAStarHidesTheReminderToChooseOne) {
    ASSERT_TRUE(ask());
    ASSERT_TRUE(click("PopupRating/ButtonRate"));
    seconds(0.6f);
    // The message is still up after 0.6 s, so its disappearance below can be put down to the
    // chosen star.
    ASSERT_EQ(toastText(), PopupRating::NO_STAR_MESSAGE);
    popup()->onTriggerStar(2);
    // 21 frames, three more than the 0.3 s fade takes.
    seconds(0.35f);
    EXPECT_EQ(toastText(), "") << "gone within its 0.3 s fade";
    // Another message is left alone.
    cg->showToast("Something else", 1.5f);
    // Choosing a star takes away only the popup's own reminder; the other toast, shown for 1.5 s,
    // has to survive the same wait.
    popup()->onTriggerStar(4);
    seconds(0.35f);
    EXPECT_EQ(toastText(), "Something else");
}

class RatingAnswerTest : public RatingTest, public ::testing::WithParamInterface<int> {};

TEST_P(RatingAnswerTest, FourOrFiveStarsAskForTheStoreReviewFewerOpenTheFeedbackMail) {
    const int stars = GetParam();
    ASSERT_TRUE(ask());
    ASSERT_TRUE(click("PopupRating/Star" + std::to_string(stars)));
    // Only one of the two buttons is shown for a given number of stars, so the click has to follow
    // the same limit as the popup.
    ASSERT_TRUE(click(stars > 3 ? "PopupRating/ButtonRate" : "PopupRating/ButtonSendFeedback"));
    seconds(1);
    EXPECT_EQ(device().storeReviews, stars > 3 ? 1 : 0);
    if (stars > 3) {
        EXPECT_TRUE(device().openedUrls.empty());
    } else {
        EXPECT_EQ(device().openedUrls,
                  std::vector<std::string>{"mailto:support@quintile.example?subject=Feedback%20for%20Quintile"});
    }
    EXPECT_TRUE(RatingHelper::alreadyRated);
    EXPECT_EQ(services.plain.getInt(RatingHelper::KEY_ALREADY_RATED), 1);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(done, 1);
    // Weeks later the date alone would allow the question, so only the stored answer can refuse
    // it.
    setDay("2026-04-20T09:00:00");
    EXPECT_FALSE(ask()) << "never again after an answer";
}

INSTANTIATE_TEST_SUITE_P(Stars, RatingAnswerTest, ::testing::Values(1, 2, 3, 4, 5));

// Spaces are not allowed in a link, so those in the fixed words and those in the game's name all
// become %20: four in this example.
TEST_F(RatingTest, TheFeedbackSubjectEscapesEverySpace) {
    EXPECT_EQ(RatingHelper::feedbackMailLink("help@example.org", "My Puzzle Game"),
              "mailto:help@example.org?subject=Feedback%20for%20My%20Puzzle%20Game");
}

TEST_F(RatingTest, TheSupportAddressComesFromTheSettings) {
    services.services.settings.supportEmail = "team@example.net";
    ASSERT_TRUE(ask());
    ASSERT_TRUE(click("PopupRating/Star2"));
    ASSERT_TRUE(click("PopupRating/ButtonSendFeedback"));
    ASSERT_EQ(device().openedUrls.size(), 1u);
    // rfind from position 0 is a "starts with" test, which leaves the subject out of it.
    EXPECT_EQ(device().openedUrls[0].rfind("mailto:team@example.net?subject=", 0), 0u) << device().openedUrls[0];
}

TEST_F(RatingTest, SetUpFillsOnlyTheHooksNobodyElseSet) {
    EXPECT_TRUE(BoardHooks::defaults().checkToShowPopupRating);
    EXPECT_TRUE(BoardHooks::defaults().onBoardStarted);
    EXPECT_TRUE(ui::links().showRewardedVideoValidated);
    int mine = 0;
    // One hook is replaced and one link emptied before registering again: the first must stay as
    // the test set it, the second must be filled anew.
    BoardHooks::defaults().checkToShowPopupRating = [&](std::function<void()>) { ++mine; };
    ui::links().showRewardedVideoValidated = nullptr;
    registerAdsResources(*world);
    BoardHooks::defaults().checkToShowPopupRating(nullptr);
    EXPECT_EQ(mine, 1);
    // The interface's rewarded video now goes through the ad manager: before its start, the toast.
    bool failed = false;
    // The manager has not been started, so the failure callback runs within the call and no frames
    // are needed before the checks.
    ui::showRewardedVideoValidated(nullptr, [&] { failed = true; });
    EXPECT_TRUE(failed);
    EXPECT_EQ(toastText(), AdManager::NO_ADS_MESSAGE);
}

}  // namespace
