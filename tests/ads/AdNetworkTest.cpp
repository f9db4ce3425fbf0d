/*
 * Checks which listener calls the ad networks make, in which order and on which frame. One
 * recording listener takes the calls of all three ad formats, first from the scripted network and,
 * in the desktop tests, from the desktop network as well. The scripted tests set answers through
 * the driver's ads command and expect them one per frame. The desktop tests show real panels,
 * press their buttons by node path and let short, fixed times run out.
 */
#include "AdsFixture.h"
#include "platform/ads/DesktopAdNetwork.h"
#include "board/SuitData.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"
#include "platform/engine/Input.h"

using platform::AdScript;
using Strings = std::vector<std::string>;

namespace {

// Every listener call with the frame it arrived in.
struct RecordingListener : platform::InterstitialListener, platform::RewardedVideoListener, platform::BannerListener {
    // The two lists run in parallel: entry i of frames is the frame in which entry i of calls
    // arrived. note is the one place that adds to them, and it adds to both.
    std::vector<std::string> calls;
    std::vector<uint64_t> frames;
    void note(std::string what) {
        calls.push_back(std::move(what));
        frames.push_back(engine::world().time().frameCount);
    }
    void onInterstitialAdShow(const std::string&) override { note("interstitialShow"); }
    void onInterstitialAdClose(const std::string&) override { note("interstitialClose"); }
    void onRewardedVideoAdPlayStart(const std::string&) override { note("start"); }
    void onRewardedVideoAdPlayFail(const std::string&, int, const std::string&) override { note("fail"); }
    void onRewardedVideoAdPlayClosed(const std::string&) override { note("closed"); }
    void onReward(const std::string&) override { note("reward"); }
    void onAdImpress(const std::string&) override { note("impress"); }
    void onAdClick(const std::string&) override { note("click"); }
    void onBannerAdLoadFailed(const std::string&, int, const std::string&) override { note("bannerFailed"); }
    // One object serves as all three listeners, so calls from different formats land in a single
    // ordered list.
    void listenTo(platform::AdNetwork& n) {
        n.setInterstitialListener(this);
        n.setRewardedVideoListener(this);
        n.setBannerListener(this);
    }
};

class AdNetworkTest : public AdsFixture {
protected:
    RecordingListener listener;
    // The fixture has to be set up first; only then is the listener attached to its scripted
    // network.
    void SetUp() override {
        AdsFixture::SetUp();
        listener.listenTo(scripted);
    }
};

// One scripted answer and the listener calls it should cause, in order. ready is what the network
// should say about having an ad before the show.
struct SequenceCase {
    const char* script;  // the ads command's members
    const char* show;    // "rewarded", "interstitial" or "banner"
    Strings calls;
    bool ready;
};

class ScriptedSequenceTest : public AdNetworkTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ScriptedSequenceTest, AnswersOneCallPerLaterFrameAsScripted) {
    const SequenceCase& c = GetParam();
    auto cmd = app::Driver::Json::parse(c.script);
    // The cases list just the answers; the command name is added here.
    cmd["cmd"] = "ads";
    ASSERT_TRUE(run(cmd).value("ok", false));
    const std::string show = c.show;
    // Taken before the show call, as the base for the frame numbers checked at the end.
    const uint64_t before = world->time().frameCount;
    if (show == "rewarded") {
        EXPECT_EQ(scripted.hasReward(), c.ready);
        scripted.showReward("test");
    } else if (show == "interstitial") {
        EXPECT_EQ(scripted.hasInterstitial(), c.ready);
        scripted.showInterstitial("test");
    } else {
        scripted.showOrReShowBanner(platform::BannerPosition::Bottom);
    }
    EXPECT_TRUE(listener.calls.empty()) << "nothing inside the show call";
    frames(10);
    EXPECT_EQ(listener.calls, c.calls);
    // The first call is due one frame after the show, and each further one a frame later. For
    // "complete", start arrives at before + 1, reward at before + 2 and closed at before + 3.
    for (size_t i = 0; i < listener.frames.size(); ++i) EXPECT_EQ(listener.frames[i], before + 1 + i) << i;
}

// An unavailable rewarded video still answers a show with "fail", but an unavailable interstitial
// answers with nothing at all. Whoever shows an interstitial has to ask hasInterstitial first or
// wait in vain.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptedSequenceTest,
    ::testing::Values(SequenceCase{R"({"rewarded":"complete"})", "rewarded", {"start", "reward", "closed"}, true},
                      SequenceCase{R"({"rewarded":"skip"})", "rewarded", {"start", "closed"}, true},
                      SequenceCase{R"({"rewarded":"fail"})", "rewarded", {"fail"}, true},
                      SequenceCase{R"({"rewarded":"unavailable"})", "rewarded", {"fail"}, false},
                      SequenceCase{R"({"interstitial":"close"})", "interstitial", {"interstitialShow", "interstitialClose"}, true},
                      SequenceCase{R"({"interstitial":"unavailable"})", "interstitial", {}, false},
                      SequenceCase{R"({"banner":"show"})", "banner", {"impress"}, true},
                      SequenceCase{R"({"banner":"unavailable"})", "banner", {"bannerFailed"}, true}));

TEST_F(AdNetworkTest, TheAdsCommandChecksEveryMemberAndChangesOnlyWhatItNames) {
    EXPECT_TRUE(run({{"cmd", "ads"}, {"rewarded", "skip"}}).value("ok", false));
    EXPECT_EQ(scripted.rewardedAnswer(), platform::RewardedAnswer::Skip);
    EXPECT_EQ(scripted.interstitialAnswer(), platform::InterstitialAnswer::Close);
    EXPECT_EQ(scripted.bannerAnswer(), platform::BannerAnswer::Show);
    // Each bad command breaks a different rule: "close" belongs to interstitials and "skip" to
    // rewarded videos, 1 is not a string, and the last pairs a good member with a bad one. That
    // last case demands that every member is checked before the first is applied.
    for (auto bad : {app::Driver::Json{{"cmd", "ads"}, {"rewarded", "close"}},
                     app::Driver::Json{{"cmd", "ads"}, {"interstitial", "skip"}},
                     app::Driver::Json{{"cmd", "ads"}, {"banner", 1}},
                     app::Driver::Json{{"cmd", "ads"}, {"rewarded", "fail"}, {"banner", "hide"}}}) {
        auto answer = run(bad);
        EXPECT_FALSE(answer.value("ok", true)) << bad.dump();
        EXPECT_TRUE(answer["error"].is_string());
    }
    EXPECT_EQ(scripted.rewardedAnswer(), platform::RewardedAnswer::Skip) << "a refused command changes nothing";
    EXPECT_EQ(scripted.bannerAnswer(), platform::BannerAnswer::Show);
    // With no network registered the command has nothing to set, so it must report an error even
    // though its members are valid.
    services.services.adNetwork = nullptr;
    EXPECT_FALSE(run({{"cmd", "ads"}, {"rewarded", "fail"}}).value("ok", true));
}

TEST_F(AdNetworkTest, ALateCallbackOfAGoneNetworkIsDropped) {
    auto gone = std::make_unique<platform::ScriptedAdNetwork>();
    listener.listenTo(*gone);
    // The show call leaves its answers waiting for later frames, and the network is destroyed
    // before any of them is due. The frames that follow must not deliver them.
    gone->showReward("test");
    gone.reset();
    frames(5);
    EXPECT_TRUE(listener.calls.empty());
}

// The desktop network: panels on the persistent root, driven through clicks.
class DesktopAdNetworkTest : public AdNetworkTest {
protected:
    // Sets short, round times that the tests below count on: the first video is ready after 1
    // second, which is why most tests begin by waiting that long. The listener then moves on to
    // the desktop network, which also becomes the one the driver's commands reach.
    void SetUp() override {
        AdNetworkTest::SetUp();
        platform::DesktopAdNetwork::Options o;
        o.rewardedStock = 2;
        o.firstLoadSeconds = 1;
        o.rewardedRefillSeconds = 20;
        o.rewardedVideoSeconds = 5;
        o.interstitialVideoSeconds = 3;
        o.bannerRefreshSeconds = 30;
        desktop = std::make_unique<platform::DesktopAdNetwork>(o);
        listener.listenTo(*desktop);
        services.services.adNetwork = desktop.get();
    }
    // The services still point at the desktop network, so the fixture is torn down before the
    // network is destroyed.
    void TearDown() override {
        AdsFixture::TearDown();
        desktop.reset();
    }
    std::unique_ptr<platform::DesktopAdNetwork> desktop;
};

TEST_F(DesktopAdNetworkTest, TheVideoCountsDownPaysOnCompletionAndClosesOnClose) {
    seconds(1);
    desktop->showReward("test");
    frames(1);
    auto texts = run({{"cmd", "texts"}, {"under", "AdVideoPanel"}})["texts"];
    EXPECT_EQ(texts.value("TextCountdown", ""), "Reward in 5 s");
    EXPECT_FALSE(click("AdVideoPanel/ButtonClose")) << "no Close before the end";
    // One frame has already run, so 4.9 seconds more stay just short of the 5-second video; the
    // next 0.2 seconds cross its end. The reward comes at that moment, before the player closes
    // the panel.
    seconds(4.9f);
    EXPECT_EQ(listener.calls, (Strings{"start"}));
    seconds(0.2f);
    EXPECT_EQ(listener.calls, (Strings{"start", "reward"}));
    EXPECT_FALSE(click("AdVideoPanel/ButtonSkip")) << "no Skip after the end";
    ASSERT_TRUE(click("AdVideoPanel/ButtonClose"));
    EXPECT_EQ(listener.calls, (Strings{"start", "reward"})) << "the close is reported on a later frame";
    frames(2);
    EXPECT_EQ(listener.calls, (Strings{"start", "reward", "closed"}));
    EXPECT_FALSE(desktop->videoShowing());
    // Asking for texts under a node that doesn't exist is refused, so a false "ok" shows that the
    // panel is gone. The default of true makes a missing "ok" fail the check.
    EXPECT_EQ(run({{"cmd", "texts"}, {"under", "AdVideoPanel"}}).value("ok", true), false);
}

// The stand-in video's picture shows the board's own tiles, once the game has set up its ads.
TEST_F(DesktopAdNetworkTest, TheVideoShowsTheBoardsOwnTiles) {
    // Has to run before the show, since it is what provides the tile colours the panel is built
    // with.
    registerAdsResources(*world);
    seconds(1);
    desktop->showReward("test");
    frames(1);
    const std::vector<SuitData>& suits = defaultSuitList();
    // Tile names count from 1 while the suit list counts from 0, so Tile1 is compared with
    // suits[0] and Tile5 with suits[4].
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        auto* tile = dynamic_cast<engine::Image*>(world->root().find("AdVideoPanel/Screen/Tile" + std::to_string(n)));
        ASSERT_NE(tile, nullptr);
        auto* number = dynamic_cast<engine::Text*>(tile->find("Number"));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(tile->color, suits[static_cast<size_t>(n - 1)].face);
        EXPECT_EQ(number->color(), suits[static_cast<size_t>(n - 1)].text);
    }
}

TEST_F(DesktopAdNetworkTest, SkippingClosesWithoutReward) {
    seconds(1);
    desktop->showReward("test");
    seconds(2);
    ASSERT_TRUE(click("AdVideoPanel/ButtonSkip"));
    // Two seconds were watched, so six more go past the 5-second mark. A countdown that kept
    // running after Skip would add a reward to the list.
    seconds(6);
    EXPECT_EQ(listener.calls, (Strings{"start", "closed"}));
}

// Counts the back presses that reach the game.
struct BackCounter : engine::Node {
    int presses = 0;
    BackCounter() : Node("BackCounter") {}
    // Asks for the back key on every frame, as game code would. A press that the ad has claimed
    // reads as false and adds 0.
    void onUpdate(float) override { presses += engine::world().input().backKeyDown(); }
};

TEST_F(DesktopAdNetworkTest, TheAdOwnsTheBackKeyAndClosesWithItOnceClosable) {
    // The scene root takes ownership of the node; the raw pointer is kept just to read the count.
    auto* counter = static_cast<BackCounter*>(world->sceneRoot()->addChild(std::make_unique<BackCounter>()));
    // Two frames per press give the panel time to react and the close time to be reported.
    auto back = [&] {
        run({{"cmd", "back"}});
        frames(2);
    };
    seconds(1);
    desktop->showReward("test");
    frames(1);
    back();
    EXPECT_TRUE(desktop->videoShowing()) << "back does nothing before Close is offered";
    // Together with the frames already run this passes the 5-second end, so Close is on offer and
    // the next press may use it.
    seconds(5);
    back();
    EXPECT_FALSE(desktop->videoShowing());
    EXPECT_EQ(listener.calls, (Strings{"start", "reward", "closed"}));
    EXPECT_EQ(counter->presses, 0) << "no press reached the game while the ad showed";
    back();
    EXPECT_EQ(counter->presses, 1) << "the game has the key again";
}

TEST_F(DesktopAdNetworkTest, ThePanelCoversTheGameWhileItShows) {
    seconds(1);
    desktop->showInterstitial("test");
    frames(1);
    engine::Node* panel = world->root().find(platform::DesktopAdNetwork::PANEL_NAME);
    ASSERT_NE(panel, nullptr);
    engine::Node* hit = nullptr;
    // Tests the whole tree from the root, game included. The hit may be any node inside the panel,
    // so it is enough that the panel is its ancestor.
    engine::hitTest(world->root(), {540, 1500}, &hit);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(panel->isAncestorOf(hit)) << "hit " << hit->name();
    seconds(3.1f);
    ASSERT_TRUE(click("AdVideoPanel/ButtonClose"));
    frames(2);
    EXPECT_EQ(listener.calls, (Strings{"interstitialShow", "interstitialClose"}));
}

TEST_F(DesktopAdNetworkTest, StockRunsOutAndRefillsAfterTheDelay) {
    seconds(1);
    // Skipping uses up a video just as watching does, so two passes empty the stock of 2. Each
    // pass lasts a few frames, far less than the 20-second refill, so nothing comes back in
    // between.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(desktop->hasReward()) << i;
        desktop->showReward("test");
        frames(1);
        ASSERT_TRUE(click("AdVideoPanel/ButtonSkip"));
        frames(2);
    }
    EXPECT_FALSE(desktop->hasReward()) << "both used up";
    // Drops the calls of the two skipped videos, leaving the list to the failed show alone.
    listener.calls.clear();
    desktop->showReward("test");
    frames(1);
    EXPECT_EQ(listener.calls, (Strings{"fail"})) << "a show with none in stock fails";
    seconds(20);
    EXPECT_TRUE(desktop->hasReward());
}

TEST_F(DesktopAdNetworkTest, TheBannerMakesAnImpressionWhenShownAndOnEveryRefresh) {
    // There is no one-second wait here: the banner doesn't depend on the first load of the videos.
    desktop->showOrReShowBanner(platform::BannerPosition::Bottom);
    frames(1);
    EXPECT_EQ(listener.calls, (Strings{"impress"}));
    // Passes one 30-second refresh but not a second one, so exactly one more impression is due.
    seconds(30.1f);
    EXPECT_EQ(listener.calls, (Strings{"impress", "impress"}));
    ASSERT_TRUE(click(platform::DesktopAdNetwork::BANNER_NAME));
    EXPECT_EQ(listener.calls.back(), "click");
    desktop->hideBanner();
    // Longer than a refresh interval, so a banner timer still running after hideBanner would add a
    // fourth call to the two impressions and the click.
    seconds(31);
    EXPECT_EQ(listener.calls.size(), 3u) << "a hidden banner makes no impressions";
}

// No loading time has passed, yet hasReward is true: once a script is set, it decides instead of
// the stock. The show then answers "fail" and no panel opens.
TEST_F(DesktopAdNetworkTest, AScriptTakesOverFromThePanels) {
    ASSERT_TRUE(run({{"cmd", "ads"}, {"rewarded", "fail"}}).value("ok", false));
    EXPECT_TRUE(desktop->scripted());
    EXPECT_TRUE(desktop->hasReward());
    desktop->showReward("test");
    frames(3);
    EXPECT_EQ(listener.calls, (Strings{"fail"}));
    EXPECT_FALSE(desktop->videoShowing());
}

}  // namespace
