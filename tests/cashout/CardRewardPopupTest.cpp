// The card reward popup's own timing: the amount, the close button, the progress group.
#include "CashFixture.h"

using namespace cashtest;
using Vantor::Currency;

namespace {

class CardRewardPopupTest : public CashFixture {
protected:
    // Opens the popup the way the game does, through the global canvas, and gives it callbacks
    // that only count. A failed cast is reported without ending the test, so the null check keeps
    // setData from being called on nothing, and the caller may get null back.
    PopupCardReward* open(PickCondition pc, double amount = 0.5, Currency c = Currency::PayPal) {
        auto* p = dynamic_cast<PopupCardReward*>(cg->showPopupCardReward());
        EXPECT_NE(p, nullptr);
        if (p) p->setData(amount, c, pc, [this](engine::Vec2) { ++collects; }, [this] { ++closes; });
        return p;
    }
    std::string amountText() { return cardPopup()->textAmount->plainText(); }
    // A group that is active but fully transparent counts as hidden, so this turns true on the
    // first frame of the fade and not at its end.
    bool closeVisible() {
        engine::CanvasGroup* g = cardPopup()->buttonClose.get();
        return g && g->activeInHierarchy() && g->alpha() > 0;
    }
    int collects = 0, closes = 0;
};

TEST_F(CardRewardPopupTest, TheAmountCountsUpFromHalfASecondOverOneSecond) {
    open(PickCondition::direct, 1.5);
    // The checks fall at 1, 28, 61 and 97 frames, or about 0.02, 0.47, 1.02 and 1.62 s: before the
    // count starts, just before it starts, half way, and after its end at 1.5 s.
    frames(1);
    EXPECT_EQ(amountText(), "+0 USD");
    seconds(0.45f);
    EXPECT_EQ(amountText(), "+0 USD");
    seconds(0.55f);  // 1.0 s: half way
    const std::string mid = amountText();
    EXPECT_NE(mid, "+0 USD");
    EXPECT_NE(mid, "+1.50USD");
    seconds(0.6f);
    EXPECT_EQ(amountText(), "+1.50USD");
    EXPECT_TRUE(cardPopup()->fxCash->activeSelf());
}

TEST_F(CardRewardPopupTest, TheCloseButtonFadesInAfterThreeSecondsForAdAndDoubleOnly) {
    for (PickCondition pc : {PickCondition::ad, PickCondition::doubleRule, PickCondition::direct, PickCondition::nopop}) {
        SCOPED_TRACE(PickConditionName(pc));
        open(pc);
        // 174 frames, then 12, then 30: the looks are at 2.9, 3.1 and 3.6 s, on both sides of the
        // three-second mark and after the fade.
        seconds(2.9f);
        EXPECT_FALSE(closeVisible());
        seconds(0.2f);
        const bool offered = pc == PickCondition::ad || pc == PickCondition::doubleRule;
        EXPECT_EQ(closeVisible(), offered);
        if (offered) {
            EXPECT_LT(cardPopup()->buttonClose->alpha(), 1.f) << "still fading";
        }
        seconds(0.5f);
        if (offered) {
            EXPECT_FLOAT_EQ(cardPopup()->buttonClose->alpha(), 1.f);
        }
        EXPECT_EQ(cardPopup()->nodeCollectAd->positive->activeSelf(), offered);
        cardPopup()->Close();
        seconds(1.f);
    }
    EXPECT_EQ(closes, 4);
    EXPECT_EQ(collects, 0);
}

TEST_F(CardRewardPopupTest, TheProgressGroupShowsTheWayToTheFirstItemUntilReachedOrOrdered) {
    openEngine({{"FreePP", "direct", 0.5}});
    // 2.50 of the 10 that the first item costs, which leaves the 7.50 in the second text.
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "PayPal", 2.5);
    open(PickCondition::direct);
    seconds(1.f);
    EXPECT_TRUE(cardPopup()->groupAmountProgress->activeSelf());
    EXPECT_EQ(textOf("PopupCardReward", "TextProgress"), "$2.50 / $10.00");
    EXPECT_EQ(textOf("PopupCardReward", "TextAmountLeft"), "Collect another $7.50 to exchange for gift cards!");
    cardPopup()->Close();
    seconds(1.f);
    // Ordered: the first PayPal item is in delivery.
    services.encrypted.setInt(PrefKeys::itemKey(PrefKeys::RDM_ITEM_STATUS, Currency::PayPal, 0), 1);
    open(PickCondition::direct);
    EXPECT_FALSE(cardPopup()->groupAmountProgress->activeSelf());
    cardPopup()->Close();
    seconds(1.f);
    services.encrypted.setInt(PrefKeys::itemKey(PrefKeys::RDM_ITEM_STATUS, Currency::PayPal, 0), 0);
    // 2.5 + 7.5 makes exactly 10, so a balance equal to the price already counts as reached. The
    // order status was set back to 0 first, leaving the balance as the sole reason to hide the
    // group.
    RdmApi::AddCashWithType(CoinRuleType::Fixed, "PayPal", 7.5);
    open(PickCondition::direct);
    EXPECT_FALSE(cardPopup()->groupAmountProgress->activeSelf()) << "the balance reached the item";
}

TEST_F(CardRewardPopupTest, ACollectClosesFirstThenHandsOverTheIconPositionOnce) {
    PopupCardReward* p = open(PickCondition::direct);
    seconds(0.6f);
    engine::Vec2 at{-1, -1};
    // A second setData on an open popup ends the first appearance: its close callback runs at
    // once, before any frame, and the new callbacks take over.
    p->setData(0.5, Currency::Amazon, PickCondition::direct, [&](engine::Vec2 v) { at = v; }, [this] { ++closes; });
    EXPECT_EQ(closes, 1) << "the replaced appearance still closed once";
    p->onClickButtonCollect();
    EXPECT_TRUE(p->isClosing());
    EXPECT_NEAR(at.x, p->iconCurrencyPoint->worldPosition().x, 1e-3f);
    seconds(1.f);
    // One close for each setData: the first from the replacement, the second from the collect.
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(cardShown());
}

}  // namespace
