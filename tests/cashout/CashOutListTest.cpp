// The cash-out list and an item's way through its stages, through the popups' own buttons.
#include "cashout/CashOutFixture.h"

#include "app/EventManager.h"
#include "app/PrefKeys.h"
#include "cashout/ILvCashOut.h"
#include "cashout/PopupCashOut.h"
#include "cashout/PopupInputEmail.h"
#include "cashout/PopupOrderRequest.h"

using namespace cashouttest;
using Vantor::Currency;
using cashout::ItemView;

namespace {

// Works on two sides of an item: stage reads the stored status, row gives the widget that shows
// it. Tests check both, because a stage can be stored some time before its row is redrawn. The
// helpers stage, redeem and putInDelivery work on PayPal items.
class CashOutList : public CashOutFixture {
protected:
    // The half second lets the popup settle before a test presses its buttons. Tests that look at
    // the first moments call the canvas directly instead.
    PopupCashOut* open(Currency c) {
        PopupCashOut* p = c == Currency::PayPal ? cg->showPopupCashOutPP() : cg->showPopupCashOutAM();
        run(0.5);
        return p;
    }
    // Searches by item index, not by place in the vector: item 0 has no row, so row(1) is rows[0].
    // Null when no list is open or the item has no row.
    ILvCashOut* row(int index) {
        PopupCashOut* p = popup<PopupCashOut>();
        if (!p) return nullptr;
        for (auto& r : p->rows)
            if (r && r->index == index) return r.get();
        return nullptr;
    }
    RdmItemStatus stage(int index) { return CashOutHelper::getRdmItemStatus(Currency::PayPal, index); }
    // Opens the account popup of row index and sends account.
    void redeem(int index, const std::string& account = ACCOUNT) {
        // The row's name in the path picks this row's button among the equally named ones. The
        // helper returns right after the last press, so the caller must run some time before it
        // looks at the outcome.
        ASSERT_TRUE(click("ILvCashOut" + std::to_string(index) + "/ButtonRedeem"));
        run(0.5);
        ASSERT_TRUE(type("InputEmail", account));
        ASSERT_TRUE(type("InputConfirmEmail", account));
        ASSERT_TRUE(click("PopupInputEmail/ButtonGo"));
    }
    // The item at index in the delivery stage since `ago` seconds, with `watched` of its videos.
    void putInDelivery(int index, int watched, int64_t ago = 60) {
        // Skips the submit and writes the stage directly, so no price is taken. The old record is
        // kept because the store call wants both the old and the new one.
        cashout::ItemRecord r = CashOutHelper::loadItemRecord(Currency::PayPal, index);
        // The present video total becomes the starting point, so the videos must be added after
        // this. With a total of 0 and 4 watched, the row counts 4 - 0 and shows 4/5.
        const cashout::ItemRecord next = cashout::startDelivery(r, RdmApi::GetShowAdNumber(), cashout::localNow() - ago, 0);
        CashOutHelper::storeItemRecord(Currency::PayPal, index, r, next);
        addAds(watched);
    }
};

}  // namespace

TEST_F(CashOutList, ItemsFromTheSecondOnAndTheBalance) {
    addCash(Currency::PayPal, 12.5);
    PopupCashOut* p = open(Currency::PayPal);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->rows.size(), 2u) << "the first item's price is the 24-hour threshold, not a row";
    EXPECT_EQ(p->rows[0]->index, 1);
    EXPECT_EQ(p->rows[1]->index, 2);
    EXPECT_FALSE(p->item24h) << "no 24-hour cash-out runs";
    EXPECT_EQ(text("PopupCashOut", "TextMyCash"), "My cash 12.50 USD");
    EXPECT_EQ(text("ILvCashOut1", "TextAmount"), "$50");
    EXPECT_EQ(text("ILvCashOut1", "TextFillAmount"), "$12.50 / $50.00");
    // 12.5 of 50 is a quarter; the same balance against the price of 100 gives 0.125.
    EXPECT_FLOAT_EQ(row(1)->statusRedeem.barFill->fillAmount, 0.25f);
    EXPECT_FLOAT_EQ(row(2)->statusRedeem.barFill->fillAmount, 0.125f);
    // Rows stack from the top, one row height and a gap apart.
    EXPECT_FLOAT_EQ(row(2)->position().y - row(1)->position().y, ILvCashOut::HEIGHT + PopupCashOut::ROW_GAP);

    ASSERT_TRUE(click("PopupCashOut/ButtonClose"));
    run(1);
    EXPECT_TRUE(popups().empty());
    p = open(Currency::Amazon);
    ASSERT_NE(p, nullptr);
    // The profile's one Amazon item has index 0, the one left out of the rows.
    EXPECT_TRUE(p->rows.empty()) << "a currency with a single item has no rows";
}

TEST_F(CashOutList, RedeemNeedsTheBalanceAndAnAccountTwice) {
    // One cent short of the price. The 0.01 added below reaches exactly 50, which is enough.
    addCash(Currency::PayPal, 49.99);
    open(Currency::PayPal);
    ASSERT_TRUE(click("ILvCashOut1/ButtonRedeem"));
    EXPECT_EQ(toast(), "Not enough money");
    EXPECT_EQ(popups(), std::vector<std::string>{"PopupCashOut"});

    addCash(Currency::PayPal, 0.01);
    // The money went straight to the engine, so the row is told by hand to look at the balance
    // again.
    row(1)->refresh();
    ASSERT_TRUE(click("ILvCashOut1/ButtonRedeem"));
    run(0.5);
    ASSERT_NE(popup<PopupInputEmail>(), nullptr);
    EXPECT_EQ(text("PopupInputEmail", "TextAsk"), "This gift card is ready, please input your PayPal account");
    EXPECT_EQ(text("PopupInputEmail", "TextAmount"), "$50.00");
    // The same short text goes in both fields, so the accounts agree and only the form of the
    // account can be at fault.
    ASSERT_TRUE(type("InputEmail", "ab"));
    ASSERT_TRUE(type("InputConfirmEmail", "ab"));
    ASSERT_TRUE(click("PopupInputEmail/ButtonGo"));
    EXPECT_EQ(toast(), "Please input a valid account");
    ASSERT_TRUE(type("InputEmail", ACCOUNT));
    ASSERT_TRUE(type("InputConfirmEmail", "player.two@example.com"));
    ASSERT_TRUE(click("PopupInputEmail/ButtonGo"));
    EXPECT_EQ(toast(), "The confirmation account is not correct");
    // Each of the refused attempts stopped before the network.
    EXPECT_EQ(submits(), 0u);
}

TEST_F(CashOutList, TheDeliveryStartsOnlyWhenTheServerAccepts) {
    addCash(Currency::PayPal, 60);
    // Keeps the request open, so the state between sending and answer can be looked at.
    submitAnswer = Answer::Hold;
    open(Currency::PayPal);
    redeem(1);
    run(0.1);
    ASSERT_EQ(submits(), 1u);
    EXPECT_EQ(stage(1), RdmItemStatus::Redeem) << "nothing recorded before the answer";
    EXPECT_TRUE(CashOutRedeem::isRequesting(Currency::PayPal, 1));
    run(1);
    EXPECT_EQ(popups(), std::vector<std::string>{"PopupCashOut"}) << "the account popup closed";
    // The request in flight: the row says so and cannot send it again.
    EXPECT_EQ(row(1)->shownView, ItemView::Redeem);
    EXPECT_FALSE(row(1)->statusRedeem.buttonRedeem->activeSelf());
    EXPECT_EQ(text("ILvCashOut1", "TextRequesting"), "Your cash-out is being confirmed");
    // The driver does not press a hidden button and reports false.
    EXPECT_FALSE(click("ILvCashOut1/ButtonRedeem"));
    // Sending takes no money; the price leaves the balance when the acceptance arrives.
    EXPECT_EQ(cash(Currency::PayPal), 60);

    struct Heard : EventListener<RedeemEmailSuccessEvent> {
        int n = 0;
        std::string item;
        void OnEvent(RedeemEmailSuccessEvent e) override {
            ++n;
            if (e.rdmItem) item = e.rdmItem->name;
        }
    } heard;
    // The register is given a pointer to a local object, so the listener must be stopped before
    // the test ends.
    EventRegister::StartEventListener<RedeemEmailSuccessEvent>(&heard);
    // Answers the held request by its id, as a late reply would.
    http.answer(http.to("/submitV2_1").back().id, rdmtest::sealed(ACCEPT));
    run(0.1);
    EventRegister::StopEventListener<RedeemEmailSuccessEvent>(&heard);
    EXPECT_EQ(heard.n, 1);
    EXPECT_EQ(heard.item, "PayPal50");
    EXPECT_EQ(stage(1), RdmItemStatus::Delivery);
    // 60 - 50 = 10.
    EXPECT_EQ(cash(Currency::PayPal), 10) << "the price, once";
    EXPECT_EQ(row(1)->shownView, ItemView::Delivery);
    EXPECT_EQ(text("PopupCashOut", "TextMyCash"), "My cash 10.00 USD");
    EXPECT_EQ(text("ILvCashOut1", "TextAskWatchAd"), "You Must Watch 5 videos to activate order");
    // The 5 is the item's show_ad_number from the profile, and counting starts at the acceptance.
    EXPECT_EQ(text("ILvCashOut1", "TextAdCount"), "0/5");
    EXPECT_EQ(text("ILvCashOut1", "TextTimeLeft"), "24:00:00");
    EXPECT_FALSE(CashOutRedeem::isRequesting(Currency::PayPal, 1));
}

TEST_F(CashOutList, ARefusalLeavesTheItemAndTheBalance) {
    addCash(Currency::PayPal, 60);
    open(Currency::PayPal);
    // The tags are there to show that the server's text is stripped before it reaches the toast.
    refusal = "<b>daily</b> limit reached";
    submitAnswer = Answer::Refuse;
    redeem(1);
    run(1);
    // The toast adds "Redeem failed: " in front of the engine's message, which ends with the
    // server's own words.
    EXPECT_EQ(toast(), "Redeem failed: review is not pass right now.daily limit reached") << "without the markup";
    EXPECT_EQ(stage(1), RdmItemStatus::Redeem);
    EXPECT_EQ(cash(Currency::PayPal), 60);
    EXPECT_EQ(row(1)->shownView, ItemView::Redeem);
    EXPECT_TRUE(row(1)->statusRedeem.buttonRedeem->activeSelf());
    run(2);
    // A new attempt afterwards goes through once.
    submitAnswer = Answer::Accept;
    redeem(1);
    run(1);
    EXPECT_EQ(stage(1), RdmItemStatus::Delivery);
    EXPECT_EQ(cash(Currency::PayPal), 10);
    // One refused and one accepted: a refusal is final for its request and is not sent again by
    // itself.
    EXPECT_EQ(submits(), 2u);
}

TEST_F(CashOutList, ALostAnswerIsBeingConfirmedUntilTheSameRequestSettles) {
    addCash(Currency::PayPal, 60);
    open(Currency::PayPal);
    // The request fails without a verdict, so the server may or may not have accepted it.
    submitAnswer = Answer::Down;
    redeem(1);
    run(1);
    EXPECT_EQ(toast(), "Your cash-out is being confirmed") << "an unknown outcome is no failure";
    EXPECT_EQ(stage(1), RdmItemStatus::Redeem);
    EXPECT_EQ(cash(Currency::PayPal), 60);
    // The item stays locked although no request is on the wire, since a second one could pay
    // twice.
    EXPECT_TRUE(CashOutRedeem::isRequesting(Currency::PayPal, 1));
    EXPECT_FALSE(row(1)->statusRedeem.buttonRedeem->activeSelf());
    EXPECT_TRUE(row(1)->statusRedeem.textRequesting->activeSelf());
    // Another item cannot be redeemed meanwhile.
    addCash(Currency::PayPal, 100);
    // The balance is now 160, above the price of 100, so the refusal below cannot come from a lack
    // of money.
    row(2)->refresh();
    redeem(2);
    run(1);
    EXPECT_EQ(toast(), "Your previous cash-out is still being confirmed");
    EXPECT_EQ(stage(2), RdmItemStatus::Redeem);
    // The connection is back: the engine asks again with the same request, which settles once.
    submitAnswer = Answer::Accept;
    // Just past the retry interval, so the engine has asked again on its own without a press.
    run(RdmCallbackManager::RETRY_SECONDS + 1);
    EXPECT_EQ(stage(1), RdmItemStatus::Delivery);
    EXPECT_EQ(row(1)->shownView, ItemView::Delivery) << "the open list looks again";
    // 60 + 100 - 50 = 110.
    EXPECT_EQ(cash(Currency::PayPal), 110) << "the price, once";
    EXPECT_FALSE(CashOutRedeem::isRequesting(Currency::PayPal, 1));
    const auto sent = http.to("/submitV2_1");
    // At least two, because the number of retries during the outage is not what is tested.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.front().body, sent.back().body) << "the same request, sent again";
}

TEST_F(CashOutList, ARedeemBeingConfirmedCannotBeSentAgain) {
    // Enough for either item, so a hidden button can only come from the pending redeem.
    addCash(Currency::PayPal, 200);
    RdmPendingRedeem pending;
    pending.kind = "item";
    pending.currency = "PayPal";
    pending.itemName = "PayPal50";
    pending.itemIndex = 1;
    // Stands in for a redeem the engine still remembers. The lambda refers to the local variable,
    // and TearDown replaces it.
    CashOutRedeem::pendingSource = [&pending] { return std::optional(pending); };
    open(Currency::PayPal);
    EXPECT_FALSE(row(1)->statusRedeem.buttonRedeem->activeSelf());
    EXPECT_TRUE(row(1)->statusRedeem.textRequesting->activeSelf());
    // The button of another item stays; sending that item is stopped later, at the submit.
    EXPECT_TRUE(row(2)->statusRedeem.buttonRedeem->activeSelf()) << "another item is not held";
    EXPECT_TRUE(CashOutRedeem::isRequesting(Currency::PayPal, 1));
    // The currency must match as well as the index, and a pending redeem of kind "item" does not
    // count as one of the whole balance.
    EXPECT_FALSE(CashOutRedeem::isRequesting(Currency::Amazon, 1));
    EXPECT_FALSE(CashOutRedeem::isRequestingAll(Currency::PayPal));
    // Calls past the hidden button to show that the submit itself also refuses a redeem that is
    // being confirmed.
    EXPECT_FALSE(CashOutRedeem::submitItem(Currency::PayPal, 1, *RdmApi::GetRdmItemByIndex("PayPal", 1), ACCOUNT));
    EXPECT_EQ(toast(), "Your cash-out is being confirmed");
    EXPECT_EQ(submits(), 0u);
}

TEST_F(CashOutList, ALaterSettlementMovesTheStageAsAnImmediateAnswerWould) {
    addCash(Currency::PayPal, 200);
    open(Currency::PayPal);
    // The test calls the registered listener itself, as the engine does when a redeem settles
    // later, so no request is needed.
    auto settle = RdmApi::GetRedeemSettledListener();
    ASSERT_TRUE(settle) << "registered at start-up";
    RdmPendingRedeem r;
    r.kind = "item";
    r.currency = "PayPal";
    r.itemName = "PayPal100";
    r.itemIndex = 9;  // the list changed since: the item is found by its name
    r.itemValue = 100;
    settle(r, true, "rv9", 1766448200);
    // The record said index 9, but PayPal100 is item 2 and that one moved.
    EXPECT_EQ(stage(2), RdmItemStatus::Delivery);
    EXPECT_EQ(row(2)->shownView, ItemView::Delivery) << "the open list looks again";

    r.itemName = "PayPal50";
    r.itemIndex = 1;
    // A late refusal shows the same kind of toast as an immediate one and leaves the item where it
    // was.
    settle(r, false, "review is not pass right now.limit", 0);
    EXPECT_EQ(toast(), "Redeem failed: review is not pass right now.limit");
    EXPECT_EQ(stage(1), RdmItemStatus::Redeem);

    RdmPendingRedeem all;
    all.kind = "all";
    all.currency = "Amazon";
    all.itemName = "AllAmount";
    all.itemValue = 7.5;
    // The settlement moves the 24-hour cash-out from Redeem to Pending, so it has to be put in
    // Redeem first.
    CashOutHelper::setRdm24hStatus(Currency::Amazon, Rdm24hStatus::Redeem);
    settle(all, true, "rv10", 1766448300);
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::Amazon), Rdm24hStatus::Pending);
    EXPECT_EQ(CashOutHelper::getAmountCashOut24h(Currency::Amazon), 7.5);
    // The present video total is stored as the starting point for videos counted while pending.
    EXPECT_EQ(CashOutHelper::getWatchedAdsOnStart24hPending(Currency::Amazon), RdmApi::GetShowAdNumber());
    settle(all, true, "rv10", 1766448300);  // a repeat never rewinds the stage it moved
    // Moved on by hand, so the repeat below would show if it pulled the stage back to Pending.
    CashOutHelper::setRdm24hStatus(Currency::Amazon, Rdm24hStatus::Processing);
    settle(all, true, "rv10", 1766448300);
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::Amazon), Rdm24hStatus::Processing);
}

TEST_F(CashOutList, TheLastVideoOpensThePreOrderAfterTheBar) {
    // One video short of the five, so the next paid one completes the delivery.
    putInDelivery(1, 4);
    open(Currency::PayPal);
    ASSERT_EQ(row(1)->shownView, ItemView::Delivery);
    EXPECT_EQ(text("ILvCashOut1", "TextAdCount"), "4/5");
    adsPay = false;
    ASSERT_TRUE(click("ILvCashOut1/ButtonDeliveryWatchAd"));
    EXPECT_EQ(adsShown, 1);
    EXPECT_EQ(row(1)->shownView, ItemView::Delivery) << "no video, nothing counted";
    adsPay = true;
    const int total = RdmApi::GetShowAdNumber();
    ASSERT_TRUE(click("ILvCashOut1/ButtonDeliveryWatchAd"));
    // The video counts at once, within the click; only the change of stage waits for the bar.
    EXPECT_EQ(RdmApi::GetShowAdNumber(), total + 1);
    run(0.3);
    EXPECT_EQ(row(1)->shownView, ItemView::Delivery) << "the bar is still filling";
    // The stored stage waits too: still Delivery after 0.3 seconds, PreOrder by 0.6.
    EXPECT_EQ(stage(1), RdmItemStatus::Delivery);
    run(0.3);
    EXPECT_EQ(row(1)->shownView, ItemView::PreOrder);
    EXPECT_EQ(stage(1), RdmItemStatus::PreOrder);
    // The starting point includes the last delivery video, so that one does not count again
    // towards the order's fifty.
    EXPECT_EQ(CashOutHelper::getWatchedAdsOnStartOrder(Currency::PayPal, 1), total + 1);
    EXPECT_EQ(text("ILvCashOut1", "TextTimeLeft"), "72:00:00");
}

TEST_F(CashOutList, CountdownsTickAndTheirEndReturnsTheItem) {
    // Started a day less three seconds ago, so three seconds remain and the end comes within the
    // test.
    putInDelivery(1, 0, cashout::SECONDS_PER_DAY - 3);
    open(Currency::PayPal);
    EXPECT_EQ(text("ILvCashOut1", "TextTimeLeft"), "00:00:03");
    run(1);
    EXPECT_EQ(text("ILvCashOut1", "TextTimeLeft"), "00:00:02");
    // 1 + 2 seconds reach zero. With no video watched, the item goes back to Redeem while the list
    // is open.
    run(2);
    EXPECT_EQ(stage(1), RdmItemStatus::Redeem);
    EXPECT_EQ(row(1)->shownView, ItemView::Redeem);
    EXPECT_FALSE(row(1)->countdown()->running()) << "the redeem view has no countdown";
}

TEST_F(CashOutList, TheOrderRequestNeedsFiftyVideosAndStartsTheLogin) {
    // Five of five are already watched, so opening the list is enough to move the item on, without
    // a press.
    putInDelivery(1, 5);
    open(Currency::PayPal);
    ASSERT_EQ(row(1)->shownView, ItemView::PreOrder) << "every video watched: the pre-order";
    ASSERT_TRUE(click("ILvCashOut1/ButtonRequestOrder"));
    run(0.5);
    ASSERT_NE(popup<PopupOrderRequest>(), nullptr);
    EXPECT_EQ(text("PopupOrderRequest", "TextFillAmount"), "0 / 50");
    const std::string intro = text("PopupOrderRequest", "TextIntro");
    // The last 11 characters are the time, as in "72h 00m 00s"; they are cut off and checked apart
    // from the fixed text.
    EXPECT_EQ(intro.substr(0, intro.size() - 11),
              "The daily limit is 30 orders. All orders have been sent out today and will be reset in ");
    // Half a second has run since the pre-order began, so the countdown may already have lost its
    // first second.
    EXPECT_TRUE(intro.ends_with("72h 00m 00s") || intro.ends_with("71h 59m 59s")) << intro;
    // With 0 of 50 the press only shows the toast, and the popup stays open for the next press.
    ASSERT_TRUE(click("PopupOrderRequest/ButtonRequest"));
    EXPECT_EQ(toast(), "All orders have been sent out today\nWatch 50 videos to apply directly without waiting");
    ASSERT_TRUE(click("PopupOrderRequest/ButtonClose"));
    run(1);

    // The total is now 55 and the pre-order started at 5, which gives exactly 50.
    addAds(50);
    ASSERT_TRUE(click("ILvCashOut1/ButtonRequestOrder"));
    run(0.5);
    EXPECT_EQ(text("PopupOrderRequest", "TextFillAmount"), "50 / 50");
    ASSERT_TRUE(click("PopupOrderRequest/ButtonRequest"));
    // The stage is stored at the press, before the popup closes and the row shows it.
    EXPECT_EQ(stage(1), RdmItemStatus::Login);
    EXPECT_TRUE(CashOutHelper::canIntroduce24hAM()) << "an accepted order request allows the Amazon introduction";
    run(0.4);
    EXPECT_NE(popup<PopupOrderRequest>(), nullptr) << "closes after half a second";
    run(1);
    EXPECT_EQ(popup<PopupOrderRequest>(), nullptr);
    EXPECT_EQ(row(1)->shownView, ItemView::Login);
    EXPECT_FLOAT_EQ(row(1)->size().y, ILvCashOut::LOGIN_HEIGHT);
    // Positions are row centres, so two neighbours of different height lie half of each height
    // plus the gap apart.
    EXPECT_FLOAT_EQ(row(2)->position().y - row(1)->position().y,
                    (ILvCashOut::LOGIN_HEIGHT + ILvCashOut::HEIGHT) * 0.5f + PopupCashOut::ROW_GAP);
    // The day on which the login stage starts already counts as the first.
    EXPECT_EQ(text("ILvCashOut1", "TextAskLogin"), "Login in 5 days: 1/5");
    EXPECT_EQ(text("ILvCashOut1", "TextNumAds"), "0/10");
}

TEST_F(CashOutList, TheBackKeyPassesTheOrderRequestBy) {
    putInDelivery(1, 5);
    open(Currency::PayPal);
    ASSERT_TRUE(click("ILvCashOut1/ButtonRequestOrder"));
    run(0.5);
    // The order request is on top but does not take the key, so it reaches the list underneath.
    cmd({{"cmd", "back"}});
    run(1);
    EXPECT_EQ(popups(), std::vector<std::string>{"PopupOrderRequest"}) << "the list below it closed instead";
}

TEST_F(CashOutList, FiveLoginDaysThenTheCongratulationThenGone) {
    setLocal("2026-12-24T10:00:00");
    cashout::ItemRecord r = CashOutHelper::loadItemRecord(Currency::PayPal, 1);
    // A copy to change, since the store call below needs the untouched record as well. Writing
    // Login directly saves going through the earlier stages.
    cashout::ItemRecord login = r;
    login.status = static_cast<int>(RdmItemStatus::Login);
    login.login = cashout::startLoginStage(RdmApi::GetShowAdNumber(), cashout::localNow());
    CashOutHelper::storeItemRecord(Currency::PayPal, 1, r, login);
    // Each is at 09:00 while the stage began at 10:00, so the first step is just 23 hours: a new
    // calendar day counts, not a full 24 hours.
    const char* days[] = {"2026-12-25T09:00:00", "2026-12-26T09:00:00", "2026-12-27T09:00:00", "2026-12-28T09:00:00"};
    int expected = 1;
    for (const char* day : days) {
        // The ten videos are added before the clock moves, so they complete the day that is
        // ending.
        addAds(10);
        setLocal(day);
        open(Currency::PayPal);
        // Raised before use, so the four dates expect 2/5 to 5/5.
        EXPECT_EQ(text("ILvCashOut1", "TextAskLogin"), "Login in 5 days: " + std::to_string(++expected) + "/5") << day;
        ASSERT_TRUE(click("PopupCashOut/ButtonClose"));
        run(1);
    }
    // On the fifth day nine videos are one short of ten, so the item must stay in Login.
    addAds(9);
    open(Currency::PayPal);
    EXPECT_EQ(text("ILvCashOut1", "TextNumAds"), "9/10");
    EXPECT_EQ(stage(1), RdmItemStatus::Login);
    ASSERT_TRUE(click("PopupCashOut/ButtonClose"));
    run(1);
    // The tenth video finishes the stage on the same day; no further date is needed.
    addAds(1);
    open(Currency::PayPal);
    EXPECT_EQ(stage(1), RdmItemStatus::Congrats);
    EXPECT_EQ(row(1)->shownView, ItemView::Congrats);
    ASSERT_TRUE(click("PopupCashOut/ButtonClose"));
    run(1);
    setLocal("2027-01-13T09:00:00");  // 16 days on
    PopupCashOut* p = open(Currency::PayPal);
    EXPECT_EQ(stage(1), RdmItemStatus::Disappeared);
    // The row object still exists after the item has disappeared; it is only switched off, and the
    // layout leaves it out.
    EXPECT_FALSE(row(1)->activeSelf());
    // The first place in the list: the top edge of the content plus half a row, with y growing
    // downwards.
    EXPECT_FLOAT_EQ(row(2)->position().y, -p->contentLayout->size().y * 0.5f + ILvCashOut::HEIGHT * 0.5f) << "the row's place is taken";
}

TEST_F(CashOutList, TheCashOutHintShowsOnceAndGoesAtTheFirstPress) {
    addCash(Currency::PayPal, 1);
    open(Currency::Amazon);
    EXPECT_EQ(ts.plain.getInt(PrefKeys::TUT_CASHOUT_PP, 0), 0) << "PayPal only";
    ASSERT_TRUE(click("PopupCashOut/ButtonClose"));
    run(1);
    // Not through open, whose half second would run past the moment checked below, when the hint
    // is not there yet.
    PopupCashOut* p = cg->showPopupCashOutPP();
    // Marked as seen at the opening, before the hint appears, so closing the list early uses it up
    // too.
    EXPECT_EQ(ts.plain.getInt(PrefKeys::TUT_CASHOUT_PP, 0), 1);
    run(0.3);
    EXPECT_FALSE(p->tutorialText);
    // 0.6 seconds in total: the hint comes between the two checks.
    run(0.3);
    ASSERT_TRUE(p->tutorialText);
    ASSERT_TRUE(p->tutorialFinger);
    // A balance of 1 is far below the price, so the press redeems nothing, yet it still removes
    // the hint.
    ASSERT_TRUE(click("ILvCashOut1/ButtonRedeem"));
    EXPECT_FALSE(p->tutorialText);
    EXPECT_FALSE(p->tutorialFinger);
    ASSERT_TRUE(click("PopupCashOut/ButtonClose"));
    run(1);
    p = open(Currency::PayPal);
    // 1.5 seconds with the opening, well past the time the hint needed before.
    run(1);
    EXPECT_FALSE(p->tutorialText) << "once per installation";
}

TEST_F(CashOutList, TheTermsPageComesFromTheSettings) {
    // Set before the popup opens, so the address is in place by the time the terms are pressed.
    ts.services.settings.termsUrl = "https://terms.example.org/cash";
    addCash(Currency::PayPal, 60);
    open(Currency::PayPal);
    ASSERT_TRUE(click("ILvCashOut1/ButtonRedeem"));
    run(0.5);
    ASSERT_TRUE(click("PopupInputEmail/TextTerms"));
    // The headless system notes the addresses it is asked to open, so no browser starts. The cast
    // gives null if the backend uses another system.
    auto* system = dynamic_cast<platform::headless::RecordingSystem*>(ts.backend.system());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->openedUrls, std::vector<std::string>{"https://terms.example.org/cash"});
}
