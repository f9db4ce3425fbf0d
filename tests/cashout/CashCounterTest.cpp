// The cash counters: their text, the registry per kind, and the two effects.
#include "CashFixture.h"
#include "cashout/PopupCashOut.h"
#include "cashout/CashCounterRules.h"

using namespace cashtest;
using namespace engine;
using Vantor::Currency;

namespace {

// The text is the part after the prefix, which the test adds itself.
struct TextCase {
    double value;
    const char* shown;
};

class CashCounterText : public ::testing::TestWithParam<TextCase> {};

// The dollar sign carries its own size tag, so the raw string is compared here, while the counter
// tests below read the plain text without tags. The cases sit on both sides of the limit:
// 999999.99 is still written in full and 1000000 becomes 1M. A minus sign comes after the prefix.
TEST_P(CashCounterText, InFullBelowAMillionShortenedFromIt) {
    EXPECT_EQ(cashout::formatCashCounter(cashout::CASH_PREFIX, GetParam().value), std::string("<size=30>$</size>") + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cash, CashCounterText,
                         ::testing::Values(TextCase{0, "0.00"}, TextCase{0.05, "0.05"}, TextCase{1234.5, "1,234.50"},
                                           TextCase{999999.99, "999,999.99"}, TextCase{1000000, "1M"},
                                           TextCase{1500000.75, "1.5M"}, TextCase{-2.75, "-2.75"}));

// Icons are numbered from 0, so the fifteenth is 14. It spawns at 0.42 s and lands 0.9 s later, at
// 1.32 s. The count-up starts at 0.9 s and runs on past the last landing, to 1.65 s.
TEST(CashFlyInTiming, FifteenIconsSpawnTill042LandTill132AndCountFrom09To165) {
    using cashout::FlyInTiming;
    EXPECT_NEAR(FlyInTiming::spawnAt(14), 0.42f, 1e-5f);
    EXPECT_NEAR(FlyInTiming::landingAt(14), 1.32f, 1e-5f);
    EXPECT_NEAR(FlyInTiming::countUpStart(), 0.9f, 1e-5f);
    EXPECT_NEAR(FlyInTiming::countUpEnd(15), 1.65f, 1e-5f);
}

class CashCounterTest : public CashFixture {
protected:
    // The base builds the scene that the counters live in, so it has to run before the engine is
    // opened and the instances are read. A failed assertion here keeps the test body from running
    // with null counters.
    void SetUp() override {
        CashFixture::SetUp();
        openEngine({{"CountPP", "nopop", 0.25}});
        ppCounter = UIDirectorCashPP::instance();
        amCounter = UIDirectorCashAM::instance();
        ASSERT_NE(ppCounter, nullptr);
        ASSERT_NE(amCounter, nullptr);
    }
    // Changes the engine's balance only. The counters keep their old text until a refresh or an
    // effect, which the tests below rely on.
    void credit(Currency c, double amount) {
        RdmApi::AddCashWithType(CoinRuleType::Fixed, std::string(Vantor::enumName(c)), amount);
    }
    std::string ppText() { return ppCounter->textValueUI->plainText(); }
    UIDirectorCashPP* ppCounter = nullptr;
    UIDirectorCashAM* amCounter = nullptr;
};

TEST_F(CashCounterTest, TheCountersShowTheEngineBalanceOnlyWithTheGateOpen) {
    credit(Currency::PayPal, 1234.5);
    UIDirectorCashPP::refreshAll();
    EXPECT_EQ(textOf("CashGroup", "TextValue"), "$1,234.50");
    EXPECT_TRUE(ppCounter->activeInHierarchy());
    // Setting the flag alone does not tell the counters; the event does, and the frame after it
    // lets them react.
    RdmHelper::isRdmEnabled = false;
    EventManager::TriggerEvent(RdmStatusChangedEvent{});
    frames(1);
    EXPECT_FALSE(ppCounter->activeInHierarchy());
    EXPECT_EQ(UIDirectorCashPP::instance(), nullptr) << "a hidden counter leaves its stack";
    EXPECT_FALSE(click("UIDirectorCashPP"));
}

TEST_F(CashCounterTest, EachKindKeepsItsOwnStackAndRefreshAllReachesOnlyItsKind) {
    // A later counter of the same kind goes on top of the stack and becomes the instance, while
    // the first one stays registered beneath it. That is why refreshAll changes both and why
    // destroying the extra one brings the first back.
    auto* extra = cg->globalCanvas->add<UIDirectorCashPP>("ExtraPP");
    frames(1);
    EXPECT_EQ(UIDirectorCashPP::instance(), extra);
    EXPECT_EQ(UIDirectorCashAM::instance(), amCounter);
    credit(Currency::PayPal, 2);
    credit(Currency::Amazon, 3);
    UIDirectorCashPP::refreshAll();
    EXPECT_EQ(ppText(), "$2.00");
    EXPECT_EQ(extra->textValueUI->plainText(), "$2.00");
    // 3 was credited to Amazon as well, so the old text proves that the PayPal refresh did not
    // touch this counter.
    EXPECT_EQ(amCounter->textValueUI->plainText(), "$0.00");
    extra->destroy();
    frames(1);
    EXPECT_EQ(UIDirectorCashPP::instance(), ppCounter);
}

TEST_F(CashCounterTest, TheFlyInCountsUpFromTheOldBalanceWhileFifteenIconsFly) {
    credit(Currency::PayPal, 1);
    UIDirectorCashPP::refreshAll();
    credit(Currency::PayPal, 0.5);  // credited, then shown
    // The balance is already 1.50 when the effect starts, so the old value is worked out
    // backwards: 1.50 - 0.50 = 1.00.
    RdmCurrencyHelper::showCollectFx(Currency::PayPal, {}, 0.5);
    frames(1);
    EXPECT_EQ(ppText(), "$1.00");
    // 28 frames in all, about 0.47 s: later than the last spawn at 0.42 s and earlier than the
    // first landing, so all fifteen icons are in the air together.
    seconds(0.45f);
    EXPECT_EQ(cashFx(), 15);
    seconds(0.5f);  // 0.95 s: the count-up is under way
    const std::string mid = ppText();
    EXPECT_NE(mid, "$1.00");
    EXPECT_NE(mid, "$1.50");
    seconds(0.8f);  // 1.75 s: done
    EXPECT_EQ(ppText(), "$1.50");
    seconds(0.5f);
    EXPECT_EQ(cashFx(), 0) << "every icon lands and goes";
}

TEST_F(CashCounterTest, AnAmazonAwardAnimatesOnlyTheAmazonCounter) {
    credit(Currency::Amazon, 0.75);
    credit(Currency::PayPal, 2);
    RdmCurrencyHelper::showCollectFx(Currency::Amazon, {}, 0.75);
    frames(1);
    EXPECT_EQ(ppText(), "$2.00") << "the other currency is only refreshed";
    // 0.75 balance less the 0.75 award gives the starting text of zero.
    EXPECT_EQ(amCounter->textValueUI->plainText(), "$0.00");
    seconds(2.f);
    EXPECT_EQ(amCounter->textValueUI->plainText(), "$0.75");
}

TEST_F(CashCounterTest, TwoEffectsInOneFramePlayTheFlyingSoundOnce) {
    auto* audio = static_cast<platform::headless::NullAudio*>(services.backend.audio());
    const int before = audio->plays;
    ppCounter->showCollectingFx({540, 960}, 0, 3);
    EXPECT_TRUE(ppCounter->playedSoundThisFrame());
    // No frame runs between the two calls, so the second finds the flag still set and adds no
    // play; the total at the end rises by one for both.
    ppCounter->showCollectingFx({540, 960}, 0, 3);
    EXPECT_TRUE(ppCounter->playedSoundThisFrame());
    EXPECT_FALSE(amCounter->playedSoundThisFrame()) << "per counter";
    frames(1);
    EXPECT_FALSE(ppCounter->playedSoundThisFrame()) << "the next frame may play it again";
    EXPECT_EQ(audio->plays, before + 1);
}

TEST_F(CashCounterTest, NothingOfAnEffectOutlivesItsCounterAndItsCompletionStillRuns) {
    int completions = 0;
    ppCounter->showCollectingFx({540, 960}, 1, 15, [&] { ++completions; });
    ppCounter->showCollectNonFx(1, [&] { ++completions; });
    // Well before the count-up starts at 0.9 s, so both effects are cut off midway and their
    // completions can come only from the destruction.
    seconds(0.3f);
    EXPECT_GT(cashFx(), 0);
    ppCounter->destroy();
    frames(1);
    EXPECT_EQ(cashFx(), 0);
    EXPECT_EQ(completions, 2);
    // Longer than a whole fly-in, to show that no leftover timer calls a completion a second time.
    seconds(2.f);
    EXPECT_EQ(completions, 2);
}

TEST_F(CashCounterTest, NoCounterOnScreenSkipsTheEffectAndTheCreditStands) {
    ppCounter->destroy();
    frames(1);
    credit(Currency::PayPal, 0.5);
    // The currency's counter is gone, so both effects have nowhere to play. They must return
    // quietly and leave the balance alone, since the credit was made before them.
    RdmCurrencyHelper::showCollectFx(Currency::PayPal, {}, 0.5);
    RdmCurrencyHelper::showCollectNonFx(Currency::PayPal, 0.5);
    frames(30);
    EXPECT_EQ(cashFx(), 0);
    EXPECT_DOUBLE_EQ(pp(), 0.5);
}

TEST_F(CashCounterTest, TheCounterButtonGoesToTheCashOutRouting) {
    // PayPal's 24-hour redeem opens with the gate: its counter leads there; Amazon's has not
    // started, so its counter opens the cash-out list.
    ASSERT_TRUE(click("UIDirectorCashPP"));
    frames(2);
    EXPECT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupRedeem24h"});
    // The redeem popup is closed and given a second to go, so that the Amazon click lands on the
    // counter and not on a popup above it.
    Popup::findActive("PopupRedeem24h")->Close();
    seconds(1.f);
    ASSERT_TRUE(click("UIDirectorCashAM"));
    frames(2);
    auto* list = dynamic_cast<PopupCashOut*>(Popup::findActive(PopupCashOut::CLASS_NAME));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currency, Currency::Amazon);
}

}  // namespace
