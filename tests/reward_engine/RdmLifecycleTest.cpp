/*
 * Runs the reward engine's start through its public facade, with scripted HTTP answers and a clock
 * that moves when a test calls run(). The onConfig hook decides how a configuration request ends,
 * init() starts the engine, and the tests then read the status, the stored copy of the
 * configuration and the events sent to the sdk fake. restart() ends the engine but keeps the
 * stored copy and the request history, so a test can follow one start with another. Later tests
 * open the engine with start() and check the items, the cash and the driver snapshot.
 */
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reward_engine/RdmApi.h"
#include "app/Driver.h"
#include "app/LineSource.h"
#include "reward_engine/RdmDriver.h"
#include "reward_engine/RdmFakes.h"

using namespace rdmtest;

namespace {

class RdmLifecycle : public RdmFixture {
protected:
    // Both counters run on over several init() calls in one test, because restart() does not reset
    // them.
    int successes = 0, failures = 0;
    std::string failMessage;
    // The two callbacks write into the fixture, so a test reads the result of a start from its own
    // members after run().
    void init() {
        RdmApi::Init(
            InitInfo(sdk.info, "organic"), [this](const RdmConfig&) { ++successes; },
            [this](const std::string& msg) {
                ++failures;
                failMessage = msg;
            });
    }
    std::vector<FakeHttp::Request> configPosts() const { return http.to("/mulitConfigV2_1"); }
};

}  // namespace

TEST_F(RdmLifecycle, OpensFromTheServerAndStoresItsAnswer) {
    namespace fs = std::filesystem;
    const std::string copy = dir.path + "/" + RdmConfigManager::fileName;
    // This text is no configuration, so opening below has to come from the server's answer and not
    // from the copy on disk.
    writeStoredCopy("an older copy, readable by everyone");
    // The wide permissions matter: the check after the start shows that storing the answer narrows
    // them to reading and writing by the owner.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::NOT_INIT);
    init();
    // The request is out but unanswered until time moves, which makes the waiting state visible
    // here.
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::INITING);
    run(0.1);
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(storedCopy(), PROFILE);
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(RdmApi::GetAllCurrency(), (std::vector<std::string>{"PayPal", "Amazon"}));

    auto posts = configPosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].contentType, "text/plain");
    EXPECT_DOUBLE_EQ(posts[0].timeout, 15);
    EXPECT_EQ(opened(posts[0]),
              R"({"gameId":"quintile","system":"android","packageName":"com.quintile.game","deviceId":"device-4242",)"
              R"("idfa":"adid-9999","channel":"organic","appVersion":"1.0.0"})");

    // An open start reports two events in this order, first the opening and then the status with
    // the achievement counters packed as JSON text.
    ASSERT_EQ(sdk.events.size(), 2u);
    EXPECT_EQ(sdk.events[0].first, "rdm_open");
    EXPECT_EQ(sdk.events[0].second.at("rdm_sdk_version"), "rdmv2-v0.2.3");
    EXPECT_EQ(sdk.events[0].second.at("is_open"), "True");
    EXPECT_EQ(sdk.events[0].second.at("open_times"), "1");
    EXPECT_EQ(sdk.events[1].first, "rdm_status");
    EXPECT_EQ(sdk.events[1].second.at("archieves"), R"({"RDM_open_times":"1"})");
}

TEST_F(RdmLifecycle, ServerDownWithoutAStoredCopyTriesThreeTimesTenSecondsApart) {
    onConfig = [](const FakeHttp::Request&) { return std::optional(down()); };
    init();
    // Attempts fall at 0, 10 and 20 seconds, so 25 seconds cover the third one and its failure.
    // The tolerance grows per attempt because a late attempt also delays those after it.
    run(25);
    auto posts = configPosts();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_NEAR(posts[0].sentAt, 0, 0.1);
    EXPECT_NEAR(posts[1].sentAt, 10, 0.2);
    EXPECT_NEAR(posts[2].sentAt, 20, 0.3);
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_CLOSE);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(failMessage, "did not pass the rule");
    EXPECT_EQ(successes, 0);
    // Another minute would reveal a fourth attempt or a second failure callback.
    run(60);
    EXPECT_EQ(configPosts().size(), 3u);
    EXPECT_EQ(failures, 1);
}

TEST_F(RdmLifecycle, StatusStaysInitingBetweenAttempts) {
    // An HTTP error status uses up an attempt just as an unreachable server does.
    onConfig = [](const FakeHttp::Request&) { return std::optional(platform::HttpResponse{503, "", ""}); };
    init();
    // This stops half a second before the third attempt, with two failures behind it and the
    // outcome still undecided.
    run(19.5);
    EXPECT_EQ(configPosts().size(), 2u);
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::INITING);
    EXPECT_EQ(failures, 0);
}

TEST_F(RdmLifecycle, ServerDownWithAStoredCopyOpensFromItAtOnce) {
    writeStoredCopy(PROFILE);
    onConfig = [](const FakeHttp::Request&) { return std::optional(down()); };
    init();
    run(0.1);
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN);
    EXPECT_EQ(successes, 1);
    // The retries at 10 and 20 seconds would fall in this span; opening from the stored copy has
    // to cancel them.
    run(30);
    EXPECT_EQ(configPosts().size(), 1u);
}

// An answer that cannot be decoded, parsed or recognised as a configuration must not overwrite a
// good copy, or the next offline start would have nothing to open from.
TEST_F(RdmLifecycle, UnusableAnswersLeaveTheStoredCopyAlone) {
    const std::string stored = PROFILE;
    struct Case {
        const char* name;
        platform::HttpResponse answer;
    } cases[] = {
        {"another key", sealed(R"({"isSuccess":true,"data":{"mulit_currency":[]}})", OTHER_KEY)},
        {"not base64", {200, "%%%not base64%%%", ""}},
        {"empty body", {200, "", ""}},
        {"not json", sealed("<html>busy</html>")},
        {"not a configuration", sealed(R"({"isSuccess":true})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeStoredCopy(stored);
        // The handler outlives this statement, so it carries its own copy of the answer.
        platform::HttpResponse answer = c.answer;
        onConfig = [answer](const FakeHttp::Request&) { return std::optional(answer); };
        init();
        run(0.1);
        EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN) << "opened from the stored copy";
        EXPECT_EQ(storedCopy(), stored);
        // Without a fresh engine the next init() would be answered from the finished start and
        // send no request.
        restart();
    }
}

// A refusal is a readable answer, so unlike an unusable one it replaces the stored copy, even a
// copy that would have opened.
TEST_F(RdmLifecycle, AServerRefusalIsStoredAndCloses) {
    writeStoredCopy(PROFILE);
    onConfig = [](const FakeHttp::Request&) { return std::optional(sealed(CLOSED)); };
    init();
    run(0.1);
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_CLOSE);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(storedCopy(), CLOSED);
    // A closed start sends one event where an open one sends two.
    ASSERT_EQ(sdk.events.size(), 1u);
    EXPECT_EQ(sdk.events[0].second.at("is_open"), "False");

    // The stored refusal also closes an offline start.
    restart();
    onConfig = [](const FakeHttp::Request&) { return std::optional(down()); };
    init();
    run(0.1);
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_CLOSE);
    // One request per start: the stored refusal settles the second start, so no retry follows.
    EXPECT_EQ(configPosts().size(), 2u);
}

TEST_F(RdmLifecycle, ASecondInitBeforeTheAnswerReplacesTheCallbacksOnly) {
    // An empty optional leaves the request hanging until http.answer() ends it by hand.
    onConfig = [](const FakeHttp::Request&) { return std::optional<platform::HttpResponse>(); };
    init();
    int second = 0;
    RdmApi::Init(InitInfo(sdk.info, "other"), [&] { ++second; }, [] {});
    ASSERT_EQ(configPosts().size(), 1u);
    // The answer is handled inside this call, so the checks need no run() in between.
    http.answer(configPosts()[0].id, sealed(PROFILE));
    EXPECT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(successes, 0);
    // The request had already left with the first channel, and the second Init does not send
    // another one.
    EXPECT_NE(opened(configPosts()[0]).find("\"channel\":\"organic\""), std::string::npos);
}

TEST_F(RdmLifecycle, InitAfterTheStartHasFinishedAnswersAtOnce) {
    init();
    run(0.1);
    ASSERT_EQ(RdmApi::GetRdmStatus(), RdmStatus::RDM_OPEN);
    // The counts carry over into the second half, where opened has to stay at 1 while closed goes
    // from 0 to 1.
    int opened = 0, closed = 0;
    RdmApi::Init(InitInfo(), [&] { ++opened; }, [&] { ++closed; });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(configPosts().size(), 1u);

    restart();
    onConfig = [](const FakeHttp::Request&) { return std::optional(sealed(CLOSED)); };
    init();
    run(0.1);
    RdmApi::Init(InitInfo(), [&] { ++opened; }, [&] { ++closed; });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(RdmLifecycle, GatedOperationsAnswerNothingUntilOpen) {
    // The reason is the same before Init and while the answer is awaited, so a caller cannot tell
    // these two states apart by it.
    EXPECT_EQ(RdmApi::ShowCollectWithEvent("PayPal", "ComboPP").reason, "rdmsdk is not init");
    onConfig = [](const FakeHttp::Request&) { return std::optional<platform::HttpResponse>(); };
    init();
    EXPECT_EQ(RdmApi::ShowCollectWithEvent("PayPal", "ComboPP").reason, "rdmsdk is not init");
    EXPECT_FALSE(RdmApi::GetAllCurrency());
    EXPECT_EQ(RdmApi::GetAllItems("PayPal"), nullptr);
    EXPECT_EQ(RdmApi::GetRdmItemByIndex("PayPal", 0), nullptr);
    bool called = false;
    RdmApi::SendReviewWithAllAmount("a@b.c", "a@b.c", "PayPal", [&](const std::string&, int) { called = true; },
                                    [&](long long, const std::string&) { called = true; });
    // The request is dropped silently: neither callback comes, not even later.
    run(1);
    EXPECT_FALSE(called);
    EXPECT_TRUE(http.to("/submitV2_1").empty());
}

TEST_F(RdmLifecycle, ItemsAreReadFromTheOpenConfiguration) {
    ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
    auto* items = RdmApi::GetAllItems("PayPal");
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 2u);
    EXPECT_EQ(RdmApi::GetRdmItemByIndex("PayPal", 1)->name, "PayPal 10");
    // With two items the valid indexes are 0 and 1; an index on either side gives null, as an
    // unknown currency does.
    EXPECT_EQ(RdmApi::GetRdmItemByIndex("PayPal", -1), nullptr);
    EXPECT_EQ(RdmApi::GetRdmItemByIndex("PayPal", 2), nullptr);
    EXPECT_EQ(RdmApi::GetAllItems("Euro"), nullptr);

    // The same object is asked before and after the third ad, so CanBuy has to use the current
    // counts. A balance equal to the price is enough.
    RdmItem& five = *RdmApi::GetRdmItemByIndex("PayPal", 0);
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "PayPal", 5);
    RdmApi::IncShowAdNumber();
    RdmApi::IncShowAdNumber();
    EXPECT_FALSE(five.CanBuy()) << "two of three ads";
    RdmApi::IncShowAdNumber();
    EXPECT_TRUE(five.CanBuy());
    EXPECT_FALSE(RdmApi::GetRdmItemByIndex("PayPal", 1)->CanBuy()) << "balance below the price";
}

TEST_F(RdmLifecycle, CollectAnswersAndCreditsThroughTheFacade) {
    ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
    EXPECT_EQ(RdmApi::ShowCollectWithEvent("Euro", "ComboPP").reason, "not find this currency Euro");
    EXPECT_EQ(RdmApi::ShowCollectWithEvent("PayPal", "LevelPP").reason, "not found this event pop manager");

    CanShowResult r = RdmApi::ShowCollectWithEvent("PayPal", "ComboPP");
    ASSERT_TRUE(r.canShow);
    // The amount is drawn from a range that includes 0.1 and excludes 0.5.
    EXPECT_GE(r.value, 0.1);
    EXPECT_LT(r.value, 0.5);
    RdmApi::CollectCash(r);
    RdmApi::CollectCash(r);  // the double flow credits the same result twice
    EXPECT_NEAR(RdmApi::GetCash("PayPal"), 2 * r.value, 1e-12);  // stored with 15 digits
    EXPECT_NEAR(RdmSdk::instance->achievementManager->GetRandCash("PayPal"), 2 * r.value, 1e-12);

    CanShowResult fixed = RdmApi::ShowCollectWithEvent("PayPal", "FixTaskPP");
    ASSERT_TRUE(fixed.canShow);
    RdmApi::CollectCash(fixed);
    // A fixed reward of 0.02 raises the balance but not the random tally, which stays at twice the
    // drawn value.
    EXPECT_NEAR(RdmApi::GetCash("PayPal"), 2 * r.value + 0.02, 1e-12);
    EXPECT_NEAR(RdmSdk::instance->achievementManager->GetRandCash("PayPal"), 2 * r.value, 1e-12);

    CanShowResult refused = RdmApi::ShowCollectWithEvent("PayPal", "MergePP");
    // The first question is granted and the one right after it refused, which yields a genuine
    // refusal to tamper with.
    ASSERT_TRUE(refused.canShow);
    refused = RdmApi::ShowCollectWithEvent("PayPal", "MergePP");
    ASSERT_FALSE(refused.canShow);
    refused.value = 3;  // even a doctored refusal credits nothing
    refused.currency = "PayPal";
    RdmApi::CollectCash(refused);
    EXPECT_NEAR(RdmApi::GetCash("PayPal"), 2 * r.value + 0.02, 1e-12);
}

TEST_F(RdmLifecycle, AnswersFollowTheProcessSeedAndTheQuestionsAloneNotOtherDraws) {
    // The board, the effects and the engine share one process seed; the engine's answers must
    // not move when something else draws between two questions (a replay or the economy
    // simulator asks the same questions and must get the same amounts).
    auto answers = [&](uint64_t seed, int drawsBetween) {
        // The old engine goes first and the seed is set before the start, so a run begins from the
        // same state of the generator.
        RdmSdk::Destroy();
        w.random().reseed(seed);
        EXPECT_EQ(start(), RdmStatus::RDM_OPEN);
        std::vector<std::string> out;
        for (int i = 0; i < 5; ++i) {
            // With 3 draws per question the five questions see 15 foreign draws in total, and the
            // answers must still match the quiet run.
            for (int d = 0; d < drawsBetween; ++d) w.random().next();
            const CanShowResult r = RdmApi::ShowCollectWithEvent("PayPal", "ComboPP");
            out.push_back(r.canShow ? RdmBase::DoubleToString(r.value) : r.reason);
        }
        return out;
    };
    const auto quiet = answers(7, 0);
    EXPECT_EQ(answers(7, 3), quiet);
    // Another seed has to give other answers; otherwise constant amounts would pass the check
    // above.
    EXPECT_NE(answers(8, 0), quiet);
}

TEST_F(RdmLifecycle, TheDriverSnapshotShowsTheEngine) {
    registerRewardEngineDriver();
    app::LineSource lines(std::make_unique<std::istringstream>());  // its reader thread owns the stream
    std::ostringstream out;
    app::Driver driver(lines, out, {});
    // The snapshot works before any start and already lists both currencies with zero cash.
    // Comparing the dumped text also fixes the order of the fields.
    EXPECT_EQ(driver.snapshot()["rdm"].dump(),
              R"({"status":"NOT_INIT","enabled":false,"cash":{"PayPal":0.0,"Amazon":0.0},"showAdNumber":0,)"
              R"("pending":null,"lastRedeem":null})");
    ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "PayPal", 1.5);
    RdmApi::IncShowAdNumber();
    EXPECT_EQ(driver.snapshot()["rdm"].dump(),
              R"({"status":"RDM_OPEN","enabled":false,"cash":{"PayPal":1.5,"Amazon":0.0},"showAdNumber":1,)"
              R"("pending":null,"lastRedeem":null})");
}
