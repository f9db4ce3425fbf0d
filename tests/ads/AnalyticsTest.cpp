/*
 * Follows analytics reports from the typed helper calls to the service that receives them, and
 * checks when they are let through. The first tests send a table of reports and compare what the
 * recorder got, with the availability flag open and closed. The boot tests add the InitScript and
 * step time across its check to see when the flag opens and the locale goes out. Another test
 * reads back the file written by the JSON lines service, and the last suite plays scripted
 * rewarded ads to compare the ad count, the callbacks and the order of events.
 */
#include <fstream>

#include <nlohmann/json.hpp>

#include "AdsFixture.h"
#include "app/RdmHelper.h"
#include "platform/analytics/JsonlAnalytics.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmSdk.h"
#include "support/Quintile.h"

using Strings = std::vector<std::string>;

namespace {

class AnalyticsTest : public AdsFixture {};

// Every typed report with the event it becomes.
struct Report {
    std::function<void()> send;
    std::string name;
    // An array of [name, value] pairs, because a plain nlohmann object sorts its keys and would
    // hide a wrong order. A banner show is [["service","Morrowlink"],["format","Banner"]].
    nlohmann::json params;  // in order
};

nlohmann::json paramsOf(const RecordingAnalytics::Event& e) {
    // Starts as an array and not as null, so an event without parameters gives [] and equals the
    // J::array() expected for "plain".
    nlohmann::json j = nlohmann::json::array();
    for (auto& p : e.params) std::visit([&](const auto& v) { j.push_back({p.name, v}); }, p.value);
    return j;
}

// J::array is spelled out because nlohmann would otherwise read a list of string-keyed pairs as an
// object. The resource report puts the currency into the event name, so Diamond becomes
// "add_Diamond" and does not appear among the parameters.
std::vector<Report> reports() {
    using J = nlohmann::json;
    return {
        {[] { AnalyticHelper::logEventShowAd("Morrowlink", "Banner"); }, "show_ad",
         J::array({{"service", "Morrowlink"}, {"format", "Banner"}})},
        {[] { AnalyticHelper::logEventLoadAdFailed("Morrowlink", "Rewarded", "no fill"); }, "load_ad_failed",
         J::array({{"service", "Morrowlink"}, {"format", "Rewarded"}, {"error", "no fill"}})},
        {[] { AnalyticHelper::logEventRequestWatchRewardedAd("xtra_wheel_spin"); }, "request_watch_rewarded_ad",
         J::array({{"item_id", "xtra_wheel_spin"}})},
        {[] { AnalyticHelper::logEventWatchRewardedAdSuccess("xtra_wheel_spin"); }, "watch_rewarded_ad_success",
         J::array({{"item_id", "xtra_wheel_spin"}})},
        {[] { AnalyticHelper::logEventResourceFlowTypeSource(Vantor::Currency::Diamond, 100, "Shop", "DiamondFree"); },
         "add_Diamond", J::array({{"amount", 100}, {"item_type", "Shop"}, {"item_id", "DiamondFree"}})},
        {[] { AnalyticHelper::logEvent("plain", {}); }, "plain", J::array()},
    };
}

TEST_F(AnalyticsTest, EveryEventCarriesItsParametersInOrder) {
    for (auto& r : reports()) {
        SCOPED_TRACE(r.name);
        // Emptied for each report, so the size check below also catches a call that sends two
        // events.
        analytics.events.clear();
        r.send();
        ASSERT_EQ(analytics.events.size(), 1u);
        EXPECT_EQ(analytics.events[0].name, r.name);
        EXPECT_EQ(paramsOf(analytics.events[0]), r.params);
    }
}

TEST_F(AnalyticsTest, NothingIsSentOrQueuedWhileTheServiceIsNotAvailable) {
    InitScript::analyticsAvailable = false;
    for (auto& r : reports()) r.send();
    AnalyticHelper::setUserProperty("user_country", "DE");
    EXPECT_TRUE(analytics.events.empty());
    EXPECT_TRUE(analytics.properties.empty());
    // Opening the gate and sending one more report would bring out anything that had been held
    // back; only that one report may show up.
    InitScript::analyticsAvailable = true;
    AnalyticHelper::logEventShowAd("Morrowlink", "Banner");
    EXPECT_EQ(analytics.names(), (Strings{"show_ad"})) << "no event was kept for later";
}

// The boot: the check starts 0.1 s in; country and language wait for it.
class BootAnalyticsTest : public AnalyticsTest {
protected:
    void SetUp() override {
        AnalyticsTest::SetUp();
        // The base SetUp opened the gate, so it is closed again here to leave the opening to the
        // boot.
        InitScript::analyticsAvailable = false;
        auto* sys = static_cast<platform::headless::RecordingSystem*>(services.backend.system());
        sys->country = "DE";
        sys->language = "de";
    }
    void TearDown() override {
        AnalyticsTest::TearDown();
        RdmSdk::Destroy();
    }
    void boot() {
        world->sceneRoot()->add<InitScript>();
        frames(1);
    }
};

TEST_F(BootAnalyticsTest, NothingGoesOutBeforeTheCheckAndTheLocaleFollowsIt) {
    boot();
    AnalyticHelper::logEventShowAd("Morrowlink", "Banner");
    // Three frames after the one in boot() is about 0.067 s, still short of the check at 0.1 s.
    // The 0.2 s further down brings the total to 16 frames, about 0.27 s, well past it.
    seconds(0.05f);
    EXPECT_FALSE(InitScript::analyticsAvailable);
    EXPECT_TRUE(analytics.events.empty());
    EXPECT_TRUE(analytics.properties.empty());
    seconds(0.2f);
    ASSERT_TRUE(InitScript::analyticsAvailable);
    EXPECT_EQ(analytics.properties,
              (std::vector<std::pair<std::string, std::string>>{{"user_country", "DE"}, {"user_language", "de"}}));
    EXPECT_TRUE(analytics.events.empty()) << "the early event was dropped, not queued";
}

TEST_F(BootAnalyticsTest, AFailedCheckKeepsEverythingOutForTheRun) {
    // Set before boot(), because the recorder hands over its status at the moment it is asked.
    analytics.status = "missing dependencies";
    boot();
    seconds(2);
    AnalyticHelper::logEventRequestWatchRewardedAd("x2_reward");
    EXPECT_FALSE(InitScript::analyticsAvailable);
    EXPECT_TRUE(analytics.properties.empty());
    EXPECT_TRUE(analytics.events.empty());
}

TEST(JsonlAnalyticsTest, OneLinePerReportWithNameParametersAndTime) {
    testsupport::TempDir dir;
    const std::string path = dir.path + "/analytics.jsonl";
    {
        // The clock is fixed, and a fraction of .25 is exact in binary, so the time can be
        // compared as text. The inner scope destroys the writer before the file is read.
        platform::JsonlAnalytics a(path, [] { return 1767225600.25; });
        a.logEvent("show_ad", {{"service", std::string("Morrowlink")}, {"format", std::string("Rewarded")}});
        a.logEvent("add_Diamond", {{"amount", int64_t{100}}, {"item_type", std::string("Shop")}});
        a.logEvent("bare", {});
        a.setUserProperty("user_country", "DE");
    }
    std::ifstream in(path);
    // The ordered type keeps the keys as they stand in the file; plain json would put "format"
    // before "service" and the text comparison would fail.
    std::vector<nlohmann::ordered_json> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::ordered_json::parse(l));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].dump(), R"({"name":"show_ad","parameters":{"service":"Morrowlink","format":"Rewarded"},"time":1767225600.25})");
    EXPECT_EQ(lines[1]["parameters"].dump(), R"({"amount":100,"item_type":"Shop"})");
    EXPECT_TRUE(lines[1]["parameters"]["amount"].is_number_integer());
    // A report without parameters still writes an empty object, not null and not a missing key.
    EXPECT_EQ(lines[2]["parameters"], nlohmann::ordered_json::object());
    EXPECT_EQ(lines[3].dump(), R"({"user_property":"user_country","value":"DE","time":1767225600.25})");
}

// RdmHelper's gate for cash features: the watched-ad count and the placement's events.
struct RdmCase {
    bool rdmEnabled;
    platform::RewardedAnswer answer;
    // Expected value of RdmApi::GetShowAdNumber after the ad is over.
    int adsCounted;
    Strings events;
};

class RdmHelperAdsTest : public AnalyticsTest, public ::testing::WithParamInterface<RdmCase> {
protected:
    void TearDown() override {
        // The gate is a static flag, so it is closed again for the tests that follow.
        RdmHelper::isRdmEnabled = false;
        RdmSdk::Destroy();
        AnalyticsTest::TearDown();
    }
};

TEST_P(RdmHelperAdsTest, CountsTheWatchedAdOnlyWithTheGateOpenAndLogsTheItem) {
    const RdmCase& c = GetParam();
    RdmSdk::Create();
    RdmHelper::isRdmEnabled = c.rdmEnabled;
    scripted.applyScript({c.answer, std::nullopt, std::nullopt});
    startedManager();
    // Drops whatever the start of the manager may have reported, so the list compared below holds
    // only this one show.
    analytics.events.clear();
    // -1 tells "onSuccess never ran" apart from "ran with a count of 0", which is the expected
    // result with the gate closed.
    int countAtSuccess = -1;
    bool failed = false;
    RdmHelper::showRewardedVideoValidated(
        "xtra_wheel_spin", [&] { countAtSuccess = RdmApi::GetShowAdNumber(); }, [&] { failed = true; });
    // The callbacks refer to locals of this test, so the ad has to be over before it returns.
    seconds(3);
    EXPECT_EQ(RdmApi::GetShowAdNumber(), c.adsCounted);
    if (c.answer == platform::RewardedAnswer::Complete) {
        EXPECT_EQ(countAtSuccess, c.adsCounted) << "counted before onSuccess";
    }
    EXPECT_EQ(failed, c.answer != platform::RewardedAnswer::Complete);
    EXPECT_EQ(analytics.names(), c.events);
    // show_ad names the service and the format, not the placement, so it is left out of the item
    // check.
    for (auto& e : analytics.events)
        if (e.name != "show_ad") {
            EXPECT_EQ(e.text("item_id"), "xtra_wheel_spin");
        }
}

// The count rises only with the gate open and the ad watched to the end; the other three cases
// stay at 0. A closed gate changes no event. A skipped ad lacks the success event, and an
// unavailable one lacks show_ad too, though the request is still logged.
INSTANTIATE_TEST_SUITE_P(
    Cases, RdmHelperAdsTest,
    ::testing::Values(
        RdmCase{true, platform::RewardedAnswer::Complete, 1, {"show_ad", "request_watch_rewarded_ad", "watch_rewarded_ad_success"}},
        RdmCase{false, platform::RewardedAnswer::Complete, 0, {"show_ad", "request_watch_rewarded_ad", "watch_rewarded_ad_success"}},
        RdmCase{true, platform::RewardedAnswer::Skip, 0, {"show_ad", "request_watch_rewarded_ad"}},
        RdmCase{true, platform::RewardedAnswer::Unavailable, 0, {"request_watch_rewarded_ad"}}));

}  // namespace
