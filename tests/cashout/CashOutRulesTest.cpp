// The stage machines of cash-out items and of the 24-hour redeem, as plain functions: no
// nodes, no stores, a clock passed in.
#include <gtest/gtest.h>

#include "cashout/ItemStageRules.h"
#include "cashout/LoginStage.h"
#include "cashout/Stage24hRules.h"
#include "platform/engine/WallClock.h"
#include "reward_engine/RdmItem.h"

using namespace cashout;

namespace {

constexpr LocalSeconds DAY = SECONDS_PER_DAY;
// 2026-12-24 06:05:07 on the local calendar.
const LocalSeconds T0 = engine::daysFromCivil(2026, 12, 24) * DAY + 6 * 3600 + 5 * 60 + 7;

// Sets only the status and leaves the other fields at their defaults, so each test fills in just
// the dates and marks its stage reads.
ItemRecord item(RdmItemStatus s) {
    ItemRecord r;
    r.status = static_cast<int>(s);
    return r;
}

Record24h record24h(Rdm24hStatus s) {
    Record24h r;
    r.status = static_cast<int>(s);
    return r;
}

// Takes the raw number instead of the enum. Records keep the status as an int, so a stored value
// can lie outside the known stages, and the tests need a way to build one.
ItemRecord storedItem(int status) {
    ItemRecord r;
    r.status = status;
    return r;
}

Record24h stored24h(int status) {
    Record24h r;
    r.status = status;
    return r;
}

// Leaving ads empty omits the show_ad_number condition altogether. The active_day condition with
// its 3 is present either way, so a lookup that took the first condition instead of searching by
// name would return 3 where the default is expected.
RdmItem itemWithAds(double value, std::optional<int> ads) {
    RdmItem i;
    i.currency = "PayPal";
    i.name = "PayPal" + std::to_string(static_cast<int>(value));
    i.value = value;
    if (ads) i.conditions.push_back({"show_ad_number", *ads, "", ">="});
    i.conditions.push_back({"active_day", 3, "", ">="});
    return i;
}

}  // namespace

// evaluateItem returns what to show together with the record to keep. Both are checked, because a
// stage that ends is shown as its successor in the same call: an expired delivery gives the Redeem
// view and a record already set to Redeem.
TEST(CashOutItemRules, EveryStageEvaluates) {
    struct Case {
        const char* what;
        ItemRecord record;
        int adTotal;
        LocalSeconds now;
        ItemView view;
        int status;  // afterwards
    };
    ItemRecord delivery = item(RdmItemStatus::Delivery);
    delivery.dateStartDelivery = T0;
    // Video marks are the running total at the moment a stage began, so progress is the current
    // total minus the mark. With 10 videos required below, this delivery is complete at a total of
    // 50.
    delivery.adsOnDelivery = 40;
    ItemRecord order = item(RdmItemStatus::PreOrder);
    order.dateStartOrder = T0;
    ItemRecord congrats = item(RdmItemStatus::Congrats);
    congrats.dateRedeemed = T0;
    // A start date that can't be parsed is read as the earliest date. The delivery then counts as
    // long expired and falls back to Redeem instead of staying open for good.
    ItemRecord unreadable = delivery;
    unreadable.dateStartDelivery = earliestDate();
    const int R = static_cast<int>(RdmItemStatus::Redeem), D = static_cast<int>(RdmItemStatus::Delivery),
              P = static_cast<int>(RdmItemStatus::PreOrder), C = static_cast<int>(RdmItemStatus::Congrats),
              X = static_cast<int>(RdmItemStatus::Disappeared);
    // The time limits of items include their last second: exactly one day is still a delivery, and
    // one second more is not. The same holds for the three days of a pre-order and the fifteen of
    // a congratulation. An unknown status shows nothing and keeps its number, so the stored value
    // is not lost.
    const Case cases[] = {
        {"redeem", item(RdmItemStatus::Redeem), 0, T0, ItemView::Redeem, R},
        {"delivery, videos still to watch", delivery, 40 + 9, T0 + DAY, ItemView::Delivery, D},
        {"delivery, the day is over", delivery, 40 + 9, T0 + DAY + 1, ItemView::Redeem, R},
        {"delivery, its start unreadable: long over", unreadable, 40, T0, ItemView::Redeem, R},
        {"delivery, every video watched", delivery, 40 + 10, T0 + 10, ItemView::PreOrder, P},
        {"pre-order within three days", order, 0, T0 + 3 * DAY, ItemView::PreOrder, P},
        {"pre-order after three days", order, 0, T0 + 3 * DAY + 1, ItemView::Redeem, R},
        {"congratulation for fifteen days", congrats, 0, T0 + 15 * DAY, ItemView::Congrats, C},
        {"then gone", congrats, 0, T0 + 15 * DAY + 1, ItemView::Hidden, X},
        {"gone stays gone", item(RdmItemStatus::Disappeared), 0, T0, ItemView::Hidden, X},
        {"a stage this version does not know", storedItem(9), 0, T0, ItemView::None, 9},
        {"nor a negative one", storedItem(-1), 0, T0, ItemView::None, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ItemStep step = evaluateItem(c.record, c.adTotal, c.now, 10);
        EXPECT_EQ(step.view, c.view);
        EXPECT_EQ(step.record.status, c.status);
    }
}

// The delivery needs 100 videos and 105 - 5 reaches that exactly. The new mark is 105, so videos
// watched for the delivery do not count again towards the order.
TEST(CashOutItemRules, EnteringThePreOrderMarksItsVideosAndStart) {
    ItemRecord d = item(RdmItemStatus::Delivery);
    d.dateStartDelivery = T0;
    d.adsOnDelivery = 5;
    const ItemStep step = evaluateItem(d, 105, T0 + 60, 100);
    EXPECT_EQ(step.record.adsOnOrder, 105);
    EXPECT_EQ(step.record.dateStartOrder, T0 + 60);
    // Nothing else moves: the balance was taken once by the server, nothing is given back.
    ItemRecord expected = d;
    expected.status = static_cast<int>(RdmItemStatus::PreOrder);
    expected.adsOnOrder = 105;
    expected.dateStartOrder = T0 + 60;
    // Comparing whole records also catches a change to a field that has no check of its own.
    EXPECT_EQ(step.record, expected);
}

// Follows one item from Redeem through Delivery and PreOrder to Login. Each step returns a new
// record and leaves its input as it was, which is why d and o can be used again further down.
TEST(CashOutItemRules, RedeemStartsTheDeliveryAndTheOrderRequestTheLogin) {
    const ItemRecord d = startDelivery(item(RdmItemStatus::Redeem), 17, T0, 0);
    EXPECT_EQ(d.status, static_cast<int>(RdmItemStatus::Delivery));
    EXPECT_EQ(d.adsOnDelivery, 17);
    EXPECT_EQ(d.dateStartDelivery, T0);
    EXPECT_EQ(d.breakPbOnDelivery, 0);
    EXPECT_EQ(deliverySecondsLeft(d, T0 + 10), DAY - 10);

    const ItemRecord o = enterPreOrder(d, 20, T0 + 100);
    // Videos count from the pre-order's mark of 20, so 69 is one short and 70 is enough. A refusal
    // comes back as an empty optional, and the caller has to test it before using the record.
    EXPECT_FALSE(requestOrder(o, 20 + ORDER_REQUEST_ADS - 1, T0 + 200)) << "49 videos are not enough";
    // 1000 videos are far more than enough, so it is the Delivery status alone that refuses here.
    EXPECT_FALSE(requestOrder(d, 1000, T0 + 200)) << "only a pre-order can be requested";
    const auto l = requestOrder(o, 20 + ORDER_REQUEST_ADS, T0 + 200);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->status, static_cast<int>(RdmItemStatus::Login));
    // The day of the request already counts as login day one, and the mark is the current total of
    // 70. The 50 videos that paid for the order are not counted as login videos.
    EXPECT_EQ(l->login, (LoginProgress{T0 + 200, 1, 70}));
    // The pre-order began at T0 + 100, so at that same moment all three days are left.
    EXPECT_EQ(orderSecondsLeft(o, T0 + 100), 3 * DAY);
    EXPECT_EQ(expireStage(o).status, static_cast<int>(RdmItemStatus::Redeem));
}

TEST(CashOutItemRules, TheRequiredVideosComeFromTheItem) {
    EXPECT_EQ(requiredDeliveryAds(itemWithAds(50, 200)), 200);
    EXPECT_EQ(requiredDeliveryAds(itemWithAds(50, std::nullopt)), DEFAULT_DELIVERY_ADS);
}

// A login day is earned by ten videos followed by a visit on a later date. The visit, not the
// tenth video, moves the count, and it also sets the date and the mark from which the next day is
// measured.
TEST(CashOutLoginStage, OnlyALaterCalendarDateCountsADay) {
    const LoginProgress start{T0, 1, 100};
    // One minute past the next midnight, less than 18 hours after T0. Counting whole 24-hour spans
    // instead of calendar dates would miss this day.
    const LocalSeconds nextMorning = (calendarDay(T0) + 1) * DAY + 60;
    const LocalSeconds sameDayNextYear = T0 + 365 * DAY;  // 2027-12-24: the same day of the year
    struct Case {
        const char* what;
        int adTotal;
        LocalSeconds now;
        LoginProgress expected;
    };
    // In the first two rows the mark moves to the current total either way. 110 - 100 makes ten
    // videos and the count goes from 1 to 2; 109 leaves nine and it starts again at 1. On the same
    // or an earlier date the progress comes back untouched, even with ten videos watched.
    const Case cases[] = {
        {"10 videos, a visit the next day: one day", 110, nextMorning, {nextMorning, 2, 110}},
        {"9 videos, a visit the next day: no day, progress starts again", 109, nextMorning, {nextMorning, 1, 109}},
        {"a visit the same day changes nothing", 110, T0 + 3600, start},
        {"just before midnight is still the same day", 110, (calendarDay(T0) + 1) * DAY - 1, start},
        {"a clock set back counts nothing", 110, T0 - 2 * DAY, start},
        {"the same day of the year in another year is another day", 110, sameDayNextYear, {sameDayNextYear, 2, 110}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(visitLoginStage(start, c.adTotal, c.now), c.expected);
    }
    // Taken as a number, a mark of -1 would make 31 videos out of 30 and earn a day. It means that
    // no mark exists, so the count stays at 1 and the mark becomes 30.
    EXPECT_EQ(visitLoginStage({T0, 1, -1}, 30, nextMorning), (LoginProgress{nextMorning, 1, 30})) << "no mark: none watched";
}

// The last day is different from the others: once the count is five, the tenth video ends the
// stage at once, without a visit on a later date.
TEST(CashOutLoginStage, FiveDaysAndTenVideosEndIt) {
    ItemRecord r = item(RdmItemStatus::Login);
    r.login = {T0, 5, 100};
    const ItemStep notYet = evaluateItem(r, 109, T0 + 60, 100);
    EXPECT_EQ(notYet.view, ItemView::Login);
    EXPECT_EQ(loginAdsShown(notYet.record.login, 109), 9);
    // The tenth video, the same day: straight to the congratulation.
    const ItemStep done = evaluateItem(r, 110, T0 + 120, 100);
    EXPECT_EQ(done.view, ItemView::Congrats);
    EXPECT_EQ(done.record.status, static_cast<int>(RdmItemStatus::Congrats));
    // This date starts the fifteen days for which the congratulation is shown.
    EXPECT_EQ(done.record.dateRedeemed, T0 + 120);
    // 100 videos in one day do not make up for a missing day. The number shown stops at ten, while
    // the total itself keeps growing.
    r.login = {T0, 4, 100};
    EXPECT_EQ(evaluateItem(r, 200, T0 + 60, 100).view, ItemView::Login) << "four days are not five";
    EXPECT_EQ(loginAdsShown(r.login, 200), LOGIN_ADS_PER_DAY) << "shown up to ten";
}

TEST(CashOut24hRules, EveryStageEvaluates) {
    // Each stage has its own start and video mark, and only those belonging to the current status
    // are filled in here.
    Record24h pending = record24h(Rdm24hStatus::Pending);
    pending.pendingStart = T0;
    pending.adsOnPending = 10;
    Record24h processing = record24h(Rdm24hStatus::Processing);
    processing.processingStart = T0;
    processing.adsOnProcessing = 10;
    Record24h login = record24h(Rdm24hStatus::Login);
    login.login = {T0, 5, 10};
    Record24h success = record24h(Rdm24hStatus::Successful);
    success.successfulDate = T0;
    using S = Rdm24hStatus;
    struct Case {
        const char* what;
        Record24h record;
        int adTotal;
        LocalSeconds now;
        View24h view;
        S status;
        bool pendingStarted, introduce;
    };
    // Pending and processing end at exactly one day, a second earlier than an item's delivery
    // would. That check comes before the videos: pending with its 100 videos at T0 + DAY starts
    // again instead of moving on. Only a pending restart sets pendingStarted, and only the step
    // from processing to login asks for the Amazon introduction.
    const Case cases[] = {
        {"not started: no row", record24h(S::NotStarted), 0, T0, View24h::None, S::NotStarted, false, false},
        {"open redeem: no row", record24h(S::Redeem), 0, T0, View24h::Removed, S::Redeem, false, false},
        {"pending", pending, 10 + 99, T0 + DAY - 1, View24h::Pending, S::Pending, false, false},
        {"pending for a day starts again", pending, 10 + 100, T0 + DAY, View24h::Pending, S::Pending, true, false},
        {"pending's videos watched", pending, 10 + 100, T0 + 60, View24h::Processing, S::Processing, false, false},
        {"processing", processing, 10 + 79, T0 + 60, View24h::Processing, S::Processing, false, false},
        {"processing for a day starts again", processing, 10 + 80, T0 + DAY, View24h::Processing, S::Processing, false, false},
        {"80 videos: the login stage", processing, 10 + 80, T0 + 60, View24h::Login, S::Login, false, true},
        {"login, nine videos", login, 19, T0 + 60, View24h::Login, S::Login, false, false},
        {"login done", login, 20, T0 + 60, View24h::Successful, S::Successful, false, false},
        {"successful for fifteen days", success, 0, T0 + 15 * DAY, View24h::Successful, S::Successful, false, false},
        {"then gone", success, 0, T0 + 15 * DAY + 1, View24h::Removed, S::Disappeared, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument is the number of videos pending requires. The 80 for processing are
        // not passed in, so they belong to the rules themselves.
        const Step24h step = evaluate24h(c.record, c.adTotal, c.now, 100);
        EXPECT_EQ(step.view, c.view);
        EXPECT_EQ(step.record.status, static_cast<int>(c.status));
        EXPECT_EQ(step.pendingStarted, c.pendingStarted);
        EXPECT_EQ(step.introduceAmazon, c.introduce);
    }
    // A status outside the enum gives no row, as with items.
    EXPECT_EQ(evaluate24h(stored24h(42), 0, T0, 100).view, View24h::None);
}

TEST(CashOut24hRules, RestartsLoseTheProgressAndStagesMarkTheirStart) {
    Record24h pending = record24h(Rdm24hStatus::Pending);
    pending.pendingStart = T0;
    pending.adsOnPending = 10;
    // 50 of the 100 videos had been watched. The restart makes the current total of 60 the new
    // mark, so those 50 are lost and all 100 are needed again.
    const Step24h again = evaluate24h(pending, 60, T0 + DAY, 100);
    EXPECT_EQ(again.record.pendingStart, T0 + DAY);
    EXPECT_EQ(again.record.adsOnPending, 60);
    const Step24h on = evaluate24h(pending, 110, T0 + 5, 100);
    EXPECT_EQ(on.record.processingStart, T0 + 5);
    EXPECT_EQ(on.record.adsOnProcessing, 110);
    // The start is chosen by the record's status. The first record has just entered processing at
    // T0 + 5 and has a full day left; the second is still pending since T0 and has used 5 seconds.
    EXPECT_EQ(stageSecondsLeft24h(on.record, T0 + 5), DAY);
    EXPECT_EQ(stageSecondsLeft24h(pending, T0 + 5), DAY - 5);

    const Step24h accepted = acceptCashOut24h(record24h(Rdm24hStatus::Redeem), 12.5, 33, T0);
    EXPECT_EQ(accepted.record.status, static_cast<int>(Rdm24hStatus::Pending));
    EXPECT_EQ(accepted.record.amount, 12.5);
    EXPECT_EQ(accepted.record.pendingStart, T0);
    EXPECT_EQ(accepted.record.adsOnPending, 33);
    // Accepting is a start of the pending stage just like a restart, so it reports the same flag.
    EXPECT_TRUE(accepted.pendingStarted);
}

// Processing has two ways out. The button's path ends in success after 20 videos, here at 30 - 10,
// while evaluate24h needs 80 and leads to the login stage. Which function is called after a video
// therefore decides the outcome.
TEST(CashOut24hRules, TheProcessingButtonFinishesAtTwentyVideos) {
    Record24h processing = record24h(Rdm24hStatus::Processing);
    processing.processingStart = T0;
    processing.adsOnProcessing = 10;
    EXPECT_EQ(afterProcessingAd(processing, 29, T0).view, View24h::Processing);
    const Step24h done = afterProcessingAd(processing, 30, T0 + 9);
    EXPECT_EQ(done.view, View24h::Successful);
    EXPECT_EQ(done.record.successfulDate, T0 + 9);
    // Eighty elsewhere and the list opened instead: the login stage, not the end.
    EXPECT_EQ(evaluate24h(processing, 90, T0 + 9, 100).view, View24h::Login);
    // The button's path acts on a processing record only. In another stage it returns the None
    // view, however many videos were watched.
    EXPECT_EQ(afterProcessingAd(record24h(Rdm24hStatus::Pending), 1000, T0).view, View24h::None);
}

TEST(CashOut24hRules, EntryPointsRouteByAccountBalanceAndWindow) {
    const std::vector<RdmItem> items = {itemWithAds(10, 100), itemWithAds(50, 200)};
    const std::vector<RdmItem> none;
    using R = Route24h;
    // items is a pointer because having no list at all is a valid input, separate from an empty
    // list.
    struct Case {
        const char* what;
        Rdm24hStatus status;
        bool account;
        double balance;
        const std::vector<RdmItem>* items;
        int64_t left;
        R route;
    };
    // Only the Redeem status leads to one of the two redeem screens. With an account, a balance of
    // exactly 10 is enough and 9.99 is not, but once no time is left even 0.5 goes to the
    // cash-out. An empty list makes 5000 too little, although g0Amount still returns a default for
    // it.
    const Case cases[] = {
        {"other stages go to the list", Rdm24hStatus::Pending, true, 100, &items, 0, R::CashOutList},
        {"not started goes to the list", Rdm24hStatus::NotStarted, true, 100, &items, 0, R::CashOutList},
        {"enough without an account", Rdm24hStatus::Redeem, false, 10, &items, 100, R::Redeem24h},
        {"account and enough", Rdm24hStatus::Redeem, true, 10, &items, 100, R::CashOut24h},
        {"account, too little, window open", Rdm24hStatus::Redeem, true, 9.99, &items, 1, R::Redeem24h},
        {"account, window over, whatever the balance", Rdm24hStatus::Redeem, true, 0.5, &items, 0, R::CashOut24h},
        {"no items is never enough", Rdm24hStatus::Redeem, true, 5000, &none, 100, R::Redeem24h},
        {"no list at all", Rdm24hStatus::Redeem, true, 5000, nullptr, 100, R::Redeem24h},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(route24h(c.status, c.account, c.balance, c.items, c.left), c.route);
    }
    EXPECT_EQ(g0Amount(&items), 10);
    EXPECT_EQ(g0Amount(&none), DEFAULT_G0);
    // The first item's 100 is used, not the 200 of the second.
    EXPECT_EQ(pendingAdsRequired(&items), 100);
    const std::vector<RdmItem> noAds = {itemWithAds(10, std::nullopt)};
    EXPECT_EQ(pendingAdsRequired(&noAds), DEFAULT_PENDING_ADS);
    EXPECT_EQ(pendingAdsRequired(nullptr), DEFAULT_PENDING_ADS);
}

// The arguments are the local start, the local time, the server stamp of the start and the server
// time now. The server pair is used only when both are there, because a difference between a
// server time and a local one would mean nothing.
TEST(CashOut24hRules, TheWindowUsesTheServerClockWhenItCan) {
    EXPECT_EQ(redeemWindowLeft(T0, T0 + 100, std::nullopt, std::nullopt), DAY - 100);
    EXPECT_EQ(redeemWindowLeft(T0, T0 + 100, 5000, std::nullopt), DAY - 100) << "a stamp without the server time";
    EXPECT_EQ(redeemWindowLeft(T0, T0 + 100, std::nullopt, 9000), DAY - 100) << "the server time without a stamp";
    // The device clock moved a day on: the server clock still says 10 s have passed.
    EXPECT_EQ(redeemWindowLeft(T0, T0 + 2 * DAY, 5000, 5010), DAY - 10);
}
