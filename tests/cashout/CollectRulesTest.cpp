// The collect flow's and the card popup's decisions, as plain functions.
#include <gtest/gtest.h>

#include "cashout/CardRewardRules.h"
#include "cashout/CollectRules.h"

using namespace cashout;

namespace {

// Checks the collect decisions without a running game: each case builds an answer from a pick
// condition and a value, hands it to planCollect together with whether another popup is up, and
// compares every field of the plan that comes back. The other tests cover the log text, the look
// of the card popup for each condition and the progress shown toward a first item. The helper here
// fixes the other arguments of an accepted answer, so that only condition and value vary.
CanShowResult accepted(PickCondition pc, double v) { return CanShowResult::Success("PayPal", true, pc, CoinRuleType::Fixed, v); }

TEST(CollectPlanTable, EachAnswerAndPopupStateLeadsToItsPlan) {
    // Inputs first, then the expected plan; the rows are filled by position, so a field added in
    // the middle shifts every value after it. In the double row 0.25 is credited at once,
    // collecting shows 2 x 0.25 = 0.5, and a plain close counts up only the 0.25.
    struct Case {
        const char* what;
        CanShowResult result;
        // With another popup up, ad loses its award, direct and double still credit at once but
        // only refresh, and nopop gives the same plan either way.
        bool popupShown;
        bool award, creditNow, openPopup, creditOnCollect;
        double fxOnCollect, countUpOnPlainClose, countUpNow;
        bool refreshNow;
    } cases[] = {
        {"refused", CanShowResult::Fail("block by rate 70 60"), false, false, false, false, false, 0, 0, 0, false},
        {"accepted but worth 0", accepted(PickCondition::direct, 0), false, false, false, false, false, 0, 0, 0, false},
        {"accepted but negative", accepted(PickCondition::nopop, -1), false, false, false, false, false, 0, 0, 0, false},
        {"ad: a popup, credit on collect", accepted(PickCondition::ad, 0.3), false, true, false, true, true, 0.3, 0, 0, false},
        {"ad behind another popup: dropped", accepted(PickCondition::ad, 0.3), true, false, false, false, false, 0, 0, 0, false},
        {"direct: credit now, a popup", accepted(PickCondition::direct, 0.5), false, true, true, true, false, 0.5, 0.5, 0, false},
        {"direct behind another popup", accepted(PickCondition::direct, 0.5), true, true, true, false, false, 0, 0, 0, true},
        {"double: base now, the video doubles", accepted(PickCondition::doubleRule, 0.25), false, true, true, true, true, 0.5,
         0.25, 0, false},
        {"double behind another popup", accepted(PickCondition::doubleRule, 0.25), true, true, true, false, false, 0, 0, 0, true},
        {"nopop: credit and count up", accepted(PickCondition::nopop, 0.4), false, true, true, false, false, 0, 0, 0.4, false},
        {"nopop ignores popups", accepted(PickCondition::nopop, 0.4), true, true, true, false, false, 0, 0, 0.4, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const CollectPlan p = planCollect(k.result, k.popupShown);
        EXPECT_EQ(p.award, k.award);
        EXPECT_EQ(p.creditNow, k.creditNow);
        EXPECT_EQ(p.openPopup, k.openPopup);
        EXPECT_EQ(p.creditOnCollect, k.creditOnCollect);
        EXPECT_DOUBLE_EQ(p.fxOnCollect, k.fxOnCollect);
        EXPECT_DOUBLE_EQ(p.countUpOnPlainClose, k.countUpOnPlainClose);
        EXPECT_DOUBLE_EQ(p.countUpNow, k.countUpNow);
        EXPECT_EQ(p.refreshNow, k.refreshNow);
    }
}

TEST(CollectPlanLog, RefusalsAndEmptyAwardsSayWhy) {
    EXPECT_EQ(planCollect(CanShowResult::Fail("not found this event pop manager"), false).log,
              "fail to pop.reason is:not found this event pop manager");
    EXPECT_EQ(planCollect(accepted(PickCondition::direct, 0), false).log, "nothing to award, value is 0");
    EXPECT_EQ(planCollect(accepted(PickCondition::ad, 0.3), false).log, "");
    // A number outside the known conditions must neither award nor credit, even with a positive
    // value; the log then prints the raw number.
    const CollectPlan odd = planCollect(accepted(static_cast<PickCondition>(7), 0.3), false);
    EXPECT_FALSE(odd.award);
    EXPECT_FALSE(odd.creditNow);
    EXPECT_EQ(odd.log, "unknow pick condition 7");
    EXPECT_EQ(describeAnswer(accepted(PickCondition::doubleRule, 0.3), "MergePP"),
              "==showCollectWithEvent== PayPal : MergePP : doubleRule");
}

TEST(CardRewardLookTable, VideoButtonsAndCloseOnlyForAdAndDouble) {
    EXPECT_TRUE(cardRewardLook(PickCondition::ad).videoButton);
    EXPECT_EQ(cardRewardLook(PickCondition::ad).caption, "COLLECT");
    EXPECT_TRUE(cardRewardLook(PickCondition::ad).closeButton);
    EXPECT_EQ(cardRewardLook(PickCondition::doubleRule).caption, "COLLECT X2");
    EXPECT_TRUE(cardRewardLook(PickCondition::doubleRule).closeButton);
    // In the plan table neither of these waits for the collect press to credit, so there is no
    // video to offer.
    for (PickCondition pc : {PickCondition::direct, PickCondition::nopop}) {
        EXPECT_FALSE(cardRewardLook(pc).videoButton);
        EXPECT_FALSE(cardRewardLook(pc).closeButton);
    }
    EXPECT_EQ(formatCardAmount(1234.5), "+1,234.50<size=26>USD</size>");
}

TEST(CardProgressTable, ShownOnlyOnTheWayToAFirstItemNotYetOrdered) {
    // 2.5 of 10 fills the slider to 0.25 and leaves 10 - 2.5 = 7.50 to collect.
    auto p = cardProgress(10.0, ITEM_STATUS_REDEEM, 2.5);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->slider, 0.25f);
    EXPECT_EQ(p->textProgress, "$2.50 / $10.00");
    EXPECT_EQ(p->textAmountLeft, "Collect another <color=#FFD026>$7.50</color> to exchange for gift cards!");
    // The boundary counts as reached: exactly 10 of 10 already hides the progress.
    EXPECT_FALSE(cardProgress(10.0, ITEM_STATUS_REDEEM, 10.0)) << "reached";
    EXPECT_FALSE(cardProgress(10.0, 1, 2.5)) << "ordered: in delivery";
    EXPECT_FALSE(cardProgress(std::nullopt, ITEM_STATUS_REDEEM, 2.5)) << "no item";
}

}  // namespace
