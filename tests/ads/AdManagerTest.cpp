/*
 * Drives AdManager against two networks: a scripted one that answers by itself, and a manual one
 * whose callbacks the tests fire by hand. The timeline gathers the Show and Hide steps and the
 * request callbacks in one list, so the tests check order as well as counts. Answers mostly arrive
 * on later frames, so a test makes a request, advances frames or seconds, and then looks. A test
 * that wants the manual network calls useManualNetwork before startedManager. The adapter tests
 * instead set the manager's fields directly and never start it.
 */
#include "AdsFixture.h"
#include "ads/SimpleAdAdapter.h"

using Vantor::AdFormat;
using Strings = std::vector<std::string>;

namespace {

class AdManagerTest : public AdsFixture {
protected:
    int successes = 0, failures = 0;
    // Each callback both counts and adds a step to the timeline that also holds Show and Hide. The
    // counters catch a double answer, and the steps show that the answer falls between Show and
    // Hide.
    void requestValidated(AdManager& m) {
        m.showRewardedVideoValidated(
            [this] {
                ++successes;
                timeline.steps.push_back("success");
            },
            [this] {
                ++failures;
                timeline.steps.push_back("failed");
            });
    }
};

TEST_F(AdManagerTest, BeforeItsStartARewardedRequestGetsTheToastAndAFailureAtOnce) {
    AdManager& m = AdManager::instance();
    m.startupInit();
    // Half a second is too short for the manager to finish starting, so the request below meets it
    // with no ad to show.
    seconds(0.5f);
    requestValidated(m);
    EXPECT_EQ(failures, 1) << "answered inside the call";
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(toastText(), AdManager::NO_ADS_MESSAGE);
    EXPECT_EQ(scripted.rewardedShows, 0);
    EXPECT_EQ(analytics.count("show_ad"), 0);
    EXPECT_EQ(timeline.steps, (Strings{"failed"})) << "no AdActionEvent without a video";

    int finished = 0;
    // An interstitial request has no failure answer: its one callback runs even though nothing was
    // shown, so a caller that waits for it can go on.
    m.showInterstitialAd([&] { ++finished; });
    EXPECT_EQ(finished, 1);
}

TEST_F(AdManagerTest, ACompletedVideoPaysOnTheFrameAfterTheRewardThenHides) {
    useManualNetwork();
    AdManager& m = startedManager();
    requestValidated(m);
    EXPECT_EQ(timeline.steps, (Strings{"Show"}));
    EXPECT_EQ(manual.rewardedShows, 1);
    frames(3);
    manual.reward();
    EXPECT_EQ(successes, 0) << "never inside the network's callback";
    frames(1);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(timeline.steps, (Strings{"Show", "success", "Hide"}));

    // The request is already answered, so this close must start no grace period and the second
    // reward must not pay again. The wait runs half a second past the grace, so a failure still
    // pending would show up in the counts.
    manual.rewardedClosed();
    manual.reward();
    seconds(AdManager::REWARDED_CLOSE_GRACE + 0.5f);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(timeline.steps, (Strings{"Show", "success", "Hide"})) << "a later close or reward does nothing";
}

TEST_F(AdManagerTest, AVideoClosedWithNeitherRewardNorFailureFailsAfterAShortGrace) {
    useManualNetwork();
    AdManager& m = startedManager();
    requestValidated(m);
    manual.rewardedClosed();
    frames(2);
    EXPECT_EQ(failures, 0) << "a reward may still follow the close";
    // Two frames of the grace are already used, so waiting its full length again is sure to pass
    // the end.
    seconds(AdManager::REWARDED_CLOSE_GRACE);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(timeline.steps, (Strings{"Show", "failed", "Hide"}));
    // The failure has been given, so a reward this late must not turn into a second answer.
    manual.reward();
    frames(2);
    EXPECT_EQ(successes, 0);
}

TEST_F(AdManagerTest, ARewardJustAfterTheCloseStillPays) {
    useManualNetwork();
    AdManager& m = startedManager();
    requestValidated(m);
    manual.rewardedClosed();
    // Five frames must stay well inside REWARDED_CLOSE_GRACE; a grace shorter than that would make
    // this reward come too late.
    frames(5);
    manual.reward();
    seconds(AdManager::REWARDED_CLOSE_GRACE + 0.5f);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(timeline.steps, (Strings{"Show", "success", "Hide"}));
}

// The expected outcome of one scripted answer. The toast also stands for "no video was shown", so
// the number of show_ad events is derived from it.
struct ScriptedCase {
    platform::RewardedAnswer answer;
    int successes, failures;
    Strings steps;
    bool toast;
};

class AdManagerScriptedTest : public AdManagerTest, public ::testing::WithParamInterface<ScriptedCase> {};

TEST_P(AdManagerScriptedTest, EachAnswerEndsInOneCallbackAndHideFollowsShow) {
    const ScriptedCase& c = GetParam();
    // The script holds the rewarded, interstitial and banner answers in that order; only the
    // rewarded one is set here.
    scripted.applyScript({c.answer, std::nullopt, std::nullopt});
    AdManager& m = startedManager();
    requestValidated(m);
    // Read right after the request, because the toast may be gone once the three seconds below
    // have passed.
    const bool toast = toastText() == AdManager::NO_ADS_MESSAGE;
    seconds(3);
    EXPECT_EQ(successes, c.successes);
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(timeline.steps, c.steps);
    EXPECT_EQ(toast, c.toast);
    // Skip and Fail still log one show_ad, since the video was shown even though it paid nothing.
    // Unavailable logs none.
    EXPECT_EQ(analytics.count("show_ad"), c.toast ? 0 : 1);
    EXPECT_FALSE(m.isShowingRewarded());
}

// Unavailable is the one case without Show, and so it has no Hide either: its steps are just
// "failed", and the toast tells the player why.
INSTANTIATE_TEST_SUITE_P(
    Answers, AdManagerScriptedTest,
    ::testing::Values(ScriptedCase{platform::RewardedAnswer::Complete, 1, 0, {"Show", "success", "Hide"}, false},
                      ScriptedCase{platform::RewardedAnswer::Skip, 0, 1, {"Show", "failed", "Hide"}, false},
                      ScriptedCase{platform::RewardedAnswer::Fail, 0, 1, {"Show", "failed", "Hide"}, false},
                      ScriptedCase{platform::RewardedAnswer::Unavailable, 0, 1, {"failed"}, true}));

TEST_F(AdManagerTest, AFailedPlayFailsOnTheNextFrame) {
    useManualNetwork();
    AdManager& m = startedManager();
    requestValidated(m);
    // A reported failure is answered on the next frame, without the grace that follows a bare
    // close, because no reward is expected after it.
    manual.rewardedFailed();
    EXPECT_EQ(failures, 0);
    frames(1);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(timeline.steps, (Strings{"Show", "failed", "Hide"}));
}

TEST_F(AdManagerTest, ASecondRequestWhileOneIsOutIsRefusedAndTheFirstIsStillAnswered) {
    AdManager& m = startedManager();
    requestValidated(m);
    bool secondFailed = false, secondSucceeded = false;
    // The second request reports into its own flags, so the shared counters below speak for the
    // first request alone.
    m.showRewardedVideoValidated([&] { secondSucceeded = true; }, [&] { secondFailed = true; });
    EXPECT_TRUE(secondFailed) << "refused at once";
    EXPECT_EQ(toastText(), "") << "the video on screen is no reason for the no-ads toast";
    bool plainRefused = false;
    // The plain variant has one callback with a bool; false is its refusal, and it too arrives
    // inside the call.
    m.showRewardedVideo([&](bool r) { plainRefused = !r; });
    EXPECT_TRUE(plainRefused);
    seconds(1);
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(secondSucceeded);
    EXPECT_EQ(scripted.rewardedShows, 1);
    EXPECT_EQ(timeline.steps, (Strings{"Show", "success", "Hide"}));
}

TEST_F(AdManagerTest, RewardedShowIsLoggedWithServiceAndFormat) {
    AdManager& m = startedManager();
    requestValidated(m);
    const auto* e = analytics.last("show_ad");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text("service"), "Morrowlink");
    EXPECT_EQ(e->text("format"), "Rewarded");
}

TEST_F(AdManagerTest, AnInterstitialWithNoneReadyFinishesAtOnceWithoutEvents) {
    // Only the interstitial answer is set, the second of the three.
    scripted.applyScript({std::nullopt, platform::InterstitialAnswer::Unavailable, std::nullopt});
    AdManager& m = startedManager();
    int finished = 0;
    m.showInterstitialAd([&] { ++finished; });
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(timeline.steps.empty());
    EXPECT_EQ(scripted.interstitialShows, 0);
}

TEST_F(AdManagerTest, AnInterstitialFinishesAfterItClosesThenHides) {
    AdManager& m = startedManager();
    // mark gives a callback that adds the named step to the timeline, so "finished" can be
    // compared in order with Show and Hide.
    m.showInterstitialAd(timeline.mark("finished"));
    EXPECT_EQ(timeline.steps, (Strings{"Show"}));
    const auto* e = analytics.last("show_ad");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text("format"), "Interstitial");
    seconds(1);
    EXPECT_EQ(timeline.steps, (Strings{"Show", "finished", "Hide"}));
}

TEST_F(AdManagerTest, AnInterstitialThatNeverClosesIsFinishedAfterTheTimeOut) {
    useManualNetwork();
    AdManager& m = startedManager();
    m.showInterstitialAd(timeline.mark("finished"));
    int refused = 0;
    m.showInterstitialAd([&] { ++refused; });
    EXPECT_EQ(refused, 1) << "a second one while the first shows finishes at once";
    EXPECT_EQ(manual.interstitialShows, 1);
    // One second before the limit the ad still counts as showing. The two seconds after that end
    // one second past the limit, so the check doesn't depend on the exact frame.
    seconds(AdManager::INTERSTITIAL_TIMEOUT - 1);
    EXPECT_EQ(timeline.steps, (Strings{"Show"}));
    seconds(2);
    EXPECT_EQ(timeline.steps, (Strings{"Show", "finished", "Hide"}));
    manual.interstitialClosed();
    frames(2);
    EXPECT_EQ(timeline.steps, (Strings{"Show", "finished", "Hide"})) << "the late close does nothing";
}

TEST_F(AdManagerTest, EveryBannerImpressionLogsShowAdAndAnOutstandingRequestIsNotRepeated) {
    AdManager& m = startedManager();
    int shown = 0;
    // Both calls come before any frame passes, so the second finds the first still unanswered. It
    // is dropped along with its callback, which is why shown ends at 1 and not 2.
    m.loadAndShowBannerAd([&] { ++shown; });
    m.loadAndShowBannerAd([&] { ++shown; });
    EXPECT_EQ(scripted.bannerRequests, 1) << "ignored while the first is out";
    frames(3);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(m.isBannerAdLoaded());
    // Once a banner is loaded, each further call makes a new impression: one from above and two
    // here give the three show_ad events. The callback may be null.
    m.loadAndShowBannerAd(nullptr);
    frames(3);
    m.loadAndShowBannerAd(nullptr);
    frames(3);
    EXPECT_EQ(analytics.count("show_ad"), 3);
    EXPECT_EQ(analytics.last("show_ad")->text("format"), "Banner");
}

TEST_F(AdManagerTest, ABannerLoadFailureIsLoggedAndOnlyTheBannerLosesItsAdapter) {
    scripted.applyScript({std::nullopt, std::nullopt, platform::BannerAnswer::Unavailable});
    AdManager& m = startedManager();
    // At the start the three formats share one adapter object, so losing it for the banner must
    // not shut it down for the other two.
    auto shared = m.rewardedAdapter;
    ASSERT_TRUE(shared);
    EXPECT_EQ(m.bannerAdapter, shared);
    EXPECT_EQ(m.interstitialAdapter, shared);
    m.loadAndShowBannerAd(nullptr);
    frames(3);
    const auto* e = analytics.last("load_ad_failed");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text("service"), "Morrowlink");
    EXPECT_EQ(e->text("format"), "Banner");
    EXPECT_NE(e->text("error"), "<none>");
    // After the failure the factor goes from 1 to 10, which moves on to the next digit of the
    // priority. Priority 3 has nothing in the tens place, so no service is left for the banner.
    EXPECT_EQ(m.bannerAdapter, nullptr) << "priority 3 has no second digit";
    EXPECT_EQ(m.bannerFactor, 10);
    EXPECT_FALSE(m.isLoadingBanner);
    EXPECT_TRUE(shared->rewardedCallback) << "still held by two formats: not destroyed";
    requestValidated(m);
    seconds(1);
    EXPECT_EQ(successes, 1);
    // Without an adapter the request never reaches the network, so the count stays at the one that
    // failed.
    m.loadAndShowBannerAd(nullptr);
    EXPECT_EQ(scripted.bannerRequests, 1);
}

struct PriorityCase {
    int priority, factor;
    bool adapter;
};

class AdapterSetupTest : public AdManagerTest, public ::testing::WithParamInterface<PriorityCase> {};

// Sets the priority and the factor by hand and calls setupAdapter directly, so the choice of
// service is tested without starting the manager or loading an ad.
TEST_P(AdapterSetupTest, TheCurrentDigitOfThePriorityPicksTheService) {
    AdManager& m = AdManager::instance();
    m.rewardedPriority = GetParam().priority;
    m.rewardedFactor = GetParam().factor;
    m.setupAdapter(AdFormat::Rewarded);
    EXPECT_EQ(m.rewardedAdapter != nullptr, GetParam().adapter);
    if (GetParam().adapter) {
        EXPECT_EQ(m.rewardedServiceName, "Morrowlink");
        EXPECT_NE(dynamic_cast<Vantor::SimpleAdAdapter*>(m.rewardedAdapter.get()), nullptr);
    }
}

// The factor names the digit to read, and in these cases only the digit 3 gives an adapter.
// Priority 31 at factor 10 reads 3 and gets one; 13 at factor 10 reads 1 and gets none, while 13
// at factor 1 reads 3. A factor of 0 also gives none.
INSTANTIATE_TEST_SUITE_P(Digits, AdapterSetupTest,
                         ::testing::Values(PriorityCase{3, 1, true}, PriorityCase{3, 10, false}, PriorityCase{31, 10, true},
                                           PriorityCase{13, 1, true}, PriorityCase{13, 10, false},
                                           PriorityCase{2, 1, false}, PriorityCase{0, 1, false},
                                           PriorityCase{3, 0, false}));

TEST_F(AdManagerTest, TheInstanceIsOnePersistentNodeThatSurvivesSceneLoads) {
    world->scenes().registerScene("Other", [](engine::Node&) {});
    AdManager& m = AdManager::instance();
    EXPECT_EQ(&AdManager::instance(), &m);
    EXPECT_EQ(m.name(), "AdManager");
    // Loading another scene replaces the scene's own nodes. The manager has to keep its address
    // and stay under the persistent root, or ad requests in progress would be lost with the old
    // scene.
    ASSERT_TRUE(world->scenes().loadScene("Other"));
    frames(2);
    EXPECT_EQ(AdManager::instanceOrNull(), &m);
    EXPECT_TRUE(world->persistentRoot().isAncestorOf(&m));
}

}  // namespace
