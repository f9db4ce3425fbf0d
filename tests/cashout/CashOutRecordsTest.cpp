// The stored cash-out records: keys, defaults, what saves, dates that read back, and the two
// countdown texts.
#include <gtest/gtest.h>

#include <climits>

#include "app/PrefKeys.h"
#include "cashout/CashOutDate.h"
#include "cashout/CashOutHelper.h"
#include "platform/engine/World.h"
#include "reward_engine/ServerTimeHelper.h"
#include "support/TestServices.h"

using Vantor::Currency;
using namespace cashout;

namespace {

// Pins the clock so the tests can name exact dates. Local time starts at 1766448000 + 3600, which
// is 2025-12-23 01:00:00, and the date strings expected below follow from it. Following the
// machine's own time zone would make them differ from one computer to the next.
engine::WorldConfig fixedClock() {
    engine::WorldConfig c;
    c.baseEpoch = 1766448000;  // 2025-12-23T00:00:00Z
    c.systemZone = false;
    c.utcOffsetSeconds = 3600;  // local time is an hour ahead
    return c;
}

// Each test gets its own world and stores, so a key written in one is absent in the next. The
// server time is static instead and outlives the fixture, so TearDown clears it. Otherwise the
// test that sets it could make a later one find a server stamp where none is expected.
class CashOutRecords : public ::testing::Test {
protected:
    engine::World world{fixedClock()};
    testsupport::TestServices ts;
    // Both names are references into ts, so they must stay declared after it.
    platform::MemoryPrefStore& secure = ts.encrypted;
    platform::MemoryPrefStore& plain = ts.plain;
    void TearDown() override { ServerTimeHelper::reset(); }
};

}  // namespace

TEST(CashOutDate, TheStoredFormReadsBackExactly) {
    // Built from a day number and a time of day, independently of the formatter and the parser.
    // 06:05:07 is 21907 seconds into the day, and the one-digit parts show that the text is padded
    // with zeros.
    const LocalSeconds t = engine::daysFromCivil(2026, 12, 24) * SECONDS_PER_DAY + 6 * 3600 + 5 * 60 + 7;
    EXPECT_EQ(formatStoredDate(t), "2026-12-24 06:05:07");
    EXPECT_EQ(parseStoredDate("2026-12-24 06:05:07"), t);
    // The values sit where the arithmetic can slip. -1 is 1969-12-31 23:59:59, so days before 1970
    // must round down and not towards zero. t + 86399 falls on the next day at 06:05:06, and the
    // earliest date is the lower end of the range.
    for (LocalSeconds v : {LocalSeconds{0}, t, earliestDate(), earliestDate() + 1, LocalSeconds{-1}, t + 86399})
        EXPECT_EQ(parseStoredDate(formatStoredDate(v)), v) << formatStoredDate(v);
    EXPECT_EQ(formatStoredDate(earliestDate()), "0001-01-01 00:00:00");
}

TEST(CashOutDate, WhatDoesNotParseIsTheEarliestDate) {
    // Each string breaks the format in its own way: empty, another layout, a T for the space,
    // month 13, 30 February, a trailing space, hour 24, year 0, letters for digits. The result is
    // an ordinary date that can also be stored, so a caller can't tell from it alone that parsing
    // failed.
    for (const char* bad : {"", "12/24/2026 6:05:07 AM", "2026-12-24T06:05:07", "2026-13-01 00:00:00", "2026-02-30 00:00:00",
                            "2026-12-24 06:05:07 ", "2026-12-24 24:00:00", "0000-01-01 00:00:00", "abcd-ef-gh ij:kl:mn"})
        EXPECT_EQ(parseStoredDate(bad), earliestDate()) << '"' << bad << '"';
}

// Missing dates have two defaults. The dates of an item's stages read as the earliest date, which
// counts as long over, while login visits and the 24-hour stages read as now, so no time seems to
// have passed. A missing video or piggy bank mark reads -1, which keeps it apart from a real mark
// of 0.
TEST_F(CashOutRecords, AFreshInstallReadsEveryDefault) {
    const LocalSeconds now = localNow();
    EXPECT_EQ(now, 1766448000 + 3600) << "local time, zone included";
    for (Currency c : {Currency::PayPal, Currency::Amazon}) {
        for (int i : {0, 1, 3}) {
            EXPECT_EQ(CashOutHelper::getRdmItemStatus(c, i), RdmItemStatus::Redeem);
            EXPECT_EQ(CashOutHelper::getDateRedeemed(c, i), earliestDate());
            EXPECT_EQ(CashOutHelper::getDateStartDelivery(c, i), earliestDate());
            EXPECT_EQ(CashOutHelper::getDateStartOrder(c, i), earliestDate());
            EXPECT_EQ(CashOutHelper::getWatchedAdsOnStartDelivery(c, i), -1);
            EXPECT_EQ(CashOutHelper::getWatchedAdsOnStartOrder(c, i), -1);
            EXPECT_EQ(CashOutHelper::getWatchedAdsOnStartStatusLogin(c, i), -1);
            EXPECT_EQ(CashOutHelper::getLastDateLoggedInStatusLogin(c, i), now);
            EXPECT_EQ(CashOutHelper::getDayCountLoggedInStatusLogin(c, i), 0);
            EXPECT_EQ(CashOutHelper::getBreakedPiggyBankOnStartDelivery(c, i), -1);
        }
        EXPECT_EQ(CashOutHelper::getRdm24hStatus(c), Rdm24hStatus::NotStarted);
        EXPECT_FALSE(CashOutHelper::getEmailFor24hRedeem(c));
        EXPECT_EQ(CashOutHelper::getAmountCashOut24h(c), 0);
        EXPECT_EQ(CashOutHelper::getDateStartPending24h(c), now);
        EXPECT_EQ(CashOutHelper::getDateStartProcessing24h(c), now);
        EXPECT_EQ(CashOutHelper::getDateStartSuccessful24h(c), now);
        EXPECT_EQ(CashOutHelper::getLastDateLoggedInStatusLogin24h(c), now);
        EXPECT_EQ(CashOutHelper::getWatchedAdsOnStart24hPending(c), -1);
        EXPECT_EQ(CashOutHelper::getWatchedAdsOnStart24hProcessing(c), -1);
        EXPECT_EQ(CashOutHelper::getWatchedAdsOnStartStatusLogin24h(c), -1);
        EXPECT_EQ(CashOutHelper::getDayCountLoggedInStatusLogin24h(c), 0);
    }
    EXPECT_EQ(CashOutHelper::getBreakedPiggyBankNumber(), 0);
    EXPECT_EQ(plain.getInt(PrefKeys::INTRODUCE_24H_AM, -1), -1);
    EXPECT_FALSE(CashOutHelper::canIntroduce24hAM());
    EXPECT_FALSE(CashOutHelper::is24hAMIntroduced());
    // This holds because getDateStart24hRedeem is not among the getters called above. For PayPal
    // its first reading stores a start and moves the status.
    EXPECT_TRUE(secure.keys().empty()) << "reading writes nothing";
}

// A key is the base name, the currency and, for an item, its index, joined without a separator.
// Statuses are stored as the number of their enum value, so renaming a key or reordering an enum
// would make existing records read wrongly.
TEST_F(CashOutRecords, KeysAndWritesFollowTheCatalogue) {
    CashOutHelper::setRdmItemStatus(Currency::PayPal, 1, RdmItemStatus::Login);
    EXPECT_EQ(secure.getInt("rdm_item_statusPayPal1"), 3);
    CashOutHelper::setDateRedeemed(Currency::Amazon, 2);
    // Midnight UTC plus the hour of offset: dates are stored in local time.
    EXPECT_EQ(secure.getString("rdm_date_redeemedAmazon2"), "2025-12-23 01:00:00");
    CashOutHelper::setRdm24hStatus(Currency::Amazon, Rdm24hStatus::Processing);
    EXPECT_EQ(secure.getInt("rdm_24h_statusAmazon"), 3);
    CashOutHelper::setAmountCashOut24h(Currency::PayPal, 12.34);
    EXPECT_EQ(secure.getDouble("amount_cashout_24hPayPal"), 12.34);
    CashOutHelper::setAccountEmailFor24hRedeem(Currency::PayPal, "me@example.com");
    EXPECT_EQ(CashOutHelper::getEmailFor24hRedeem(Currency::PayPal), "me@example.com");
    CashOutHelper::increaseBreakPiggyBankNumber();
    EXPECT_EQ(CashOutHelper::getBreakedPiggyBankNumber(), 1);

    // Two writes leave their save to the one that follows them.
    const int saves = secure.saves;
    // Neither of these two setters saves by itself. Code that ends with one of them leaves its
    // value written but not saved.
    CashOutHelper::setDateStartDelivery(Currency::PayPal, 1);
    CashOutHelper::setWatchedAdsOnStartDelivery(Currency::PayPal, 1, 7);
    EXPECT_EQ(secure.saves, saves);
    CashOutHelper::setDateStartOrder(Currency::PayPal, 1);
    EXPECT_EQ(secure.saves, saves + 1);
}

// Status, start date, video mark and piggy bank mark go out together, so no save holds only some
// of them. The piggy bank is broken first so that the expected mark of 1 differs from both 0 and
// the default -1.
TEST_F(CashOutRecords, ARedeemAcceptedStartsTheDeliveryInOneSave) {
    CashOutHelper::increaseBreakPiggyBankNumber();
    // Read after the increase, so a save made by the increase is not counted.
    const int saves = secure.saves;
    CashOutHelper::setDataOnRedeemAnItem(Currency::PayPal, 2);  // no engine: the watched total reads 0
    EXPECT_EQ(secure.saves, saves + 1);
    EXPECT_EQ(CashOutHelper::getRdmItemStatus(Currency::PayPal, 2), RdmItemStatus::Delivery);
    EXPECT_EQ(CashOutHelper::getDateStartDelivery(Currency::PayPal, 2), localNow());
    // 0 is a real mark here. A mark that was never written would read -1.
    EXPECT_EQ(CashOutHelper::getWatchedAdsOnStartDelivery(Currency::PayPal, 2), 0);
    EXPECT_EQ(CashOutHelper::getBreakedPiggyBankOnStartDelivery(Currency::PayPal, 2), 1);

    // Storing an unchanged record writes and saves nothing.
    const ItemRecord r = CashOutHelper::loadItemRecord(Currency::PayPal, 2);
    // Both counts are needed: writing the same values again under existing keys would leave the
    // number of keys as it is and show only in the saves.
    const size_t keys = secure.keys().size();
    CashOutHelper::storeItemRecord(Currency::PayPal, 2, r, r);
    EXPECT_EQ(secure.saves, saves + 1);
    EXPECT_EQ(secure.keys().size(), keys);
}

// For PayPal this getter also writes: the first call stores the start and moves the status from
// NotStarted to Redeem. Calling it just to look therefore starts the day. For Amazon it answers
// with the current time and leaves store and status alone.
TEST_F(CashOutRecords, ThePayPalWindowOpensAtItsFirstReadingAndAmazonWritesNothing) {
    const LocalSeconds opened = CashOutHelper::getDateStart24hRedeem(Currency::PayPal);
    EXPECT_EQ(opened, localNow());
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::PayPal), Rdm24hStatus::Redeem);
    EXPECT_EQ(secure.getString("date_start24h_redeemedPayPal"), formatStoredDate(opened));
    EXPECT_FALSE(secure.hasKey("date_start24h_redeemed_stimePayPal")) << "no server time yet: no stamp";
    // The clock has to move before the second reading, or a stored start and a fresh one would be
    // the same value.
    world.wallClock().setEpoch(1766448000 + 5000);
    EXPECT_EQ(CashOutHelper::getDateStart24hRedeem(Currency::PayPal), opened) << "the second reading returns the stored start";

    const size_t keys = secure.keys().size();
    EXPECT_EQ(CashOutHelper::getDateStart24hRedeem(Currency::Amazon), localNow());
    EXPECT_EQ(secure.keys().size(), keys);
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::Amazon), Rdm24hStatus::NotStarted);
}

// The missing start is filled in, but the status stays Pending. Setting it to Redeem as on a first
// reading would undo a cash-out that has already been accepted.
TEST_F(CashOutRecords, AMissingPayPalStartNeverRewindsALaterStage) {
    CashOutHelper::setRdm24hStatus(Currency::PayPal, Rdm24hStatus::Pending);
    CashOutHelper::getDateStart24hRedeem(Currency::PayPal);
    EXPECT_EQ(CashOutHelper::getRdm24hStatus(Currency::PayPal), Rdm24hStatus::Pending);
    EXPECT_TRUE(secure.hasKey("date_start24h_redeemedPayPal"));
}

TEST_F(CashOutRecords, StartsAreStampedOnTheServerClockWhenItIsKnown) {
    // Setting this is enough to make the server time known, and from here on the start setters
    // write a second key ending in _stime next to the local date.
    ServerTimeHelper::serverTimeAtAppOpen = 1'800'000'000;
    CashOutHelper::setDateStart24hRedeem(Currency::Amazon);
    EXPECT_EQ(secure.getInt("date_start24h_redeemed_stimeAmazon"), ServerTimeHelper::nowTimestamp());
    EXPECT_EQ(CashOutHelper::getKeySTimestampStart24hRedeem(Currency::Amazon), "date_start24h_redeemed_stimeAmazon");
    CashOutHelper::setDateStartPending24h(Currency::Amazon);
    EXPECT_TRUE(secure.hasKey("date_start24h_pending_stimeAmazon"));

    // A pending stage that starts again marks its stamp again, also within the same second.
    const Record24h r = CashOutHelper::load24hRecord(Currency::Amazon);
    // The clock has not moved, so a new stamp would equal the old one and a rewrite could not be
    // seen. With the key deleted, only a real write brings it back. The two records passed are
    // equal, so it is the last argument that causes the stamp.
    secure.deleteKey("date_start24h_pending_stimeAmazon");
    CashOutHelper::store24hRecord(Currency::Amazon, r, r, true);
    EXPECT_TRUE(secure.hasKey("date_start24h_pending_stimeAmazon"));
}

TEST_F(CashOutRecords, AnUnreadableDateIsLongAgo) {
    secure.setString("rdm_date_start_deliveryPayPal1", "24.12.2026 06:05");
    EXPECT_EQ(CashOutHelper::getDateStartDelivery(Currency::PayPal, 1), earliestDate());
    // A missing last visit reads as now, yet unreadable text reads as the earliest date. The
    // getter has to tell an absent key from a bad value.
    secure.setString("last_date_status_loginPayPal1", "garbage");
    EXPECT_EQ(CashOutHelper::getLastDateLoggedInStatusLogin(Currency::PayPal, 1), earliestDate()) << "present but unreadable";
}

// One number in the plain store holds three states: absent (-1) means not enabled, 0 means ready
// to be introduced, 1 means introduced. Enabling may write 0 over an absent value but not over a
// 1, or the introduction would run again.
TEST_F(CashOutRecords, TheAmazonIntroductionRunsOnce) {
    CashOutHelper::enableIntroducing24hAM();
    EXPECT_TRUE(CashOutHelper::canIntroduce24hAM());
    EXPECT_FALSE(CashOutHelper::is24hAMIntroduced());
    CashOutHelper::enableIntroducing24hAM();
    EXPECT_EQ(plain.getInt(PrefKeys::INTRODUCE_24H_AM, -1), 0);
    CashOutHelper::set24hAMIntroduced();
    CashOutHelper::enableIntroducing24hAM();
    EXPECT_EQ(plain.getInt(PrefKeys::INTRODUCE_24H_AM, -1), 1) << "done stays done";
    EXPECT_FALSE(CashOutHelper::canIntroduce24hAM());
    EXPECT_TRUE(CashOutHelper::is24hAMIntroduced());
}

TEST(CashOutCountdownText, BothFormsAndTheirAllocationFreeTwins) {
    struct Case {
        int64_t seconds;
        const char* form1;
        const char* form2;
    };
    // Hours do not roll over into days: 86400 + 3600 + 61 is 90061 seconds, which gives 25 hours,
    // 1 minute and 1 second. Two digits are a minimum width, so 100 hours keeps all three.
    // Negative time, from a countdown that has run out, shows as zero.
    const Case cases[] = {
        {86400 + 3600 + 61, "25:01:01", "25h 01m 01s"},
        {5 * 3600 + 3 * 60 + 9, "05:03:09", "05h 03m 09s"},
        {0, "00:00:00", "00h 00m 00s"},
        {-5, "00:00:00", "00h 00m 00s"},
        {59, "00:00:59", "00h 00m 59s"},
        {100 * 3600, "100:00:00", "100h 00m 00s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(CashOutHelper::exchangeSecondsToFormattedTime(c.seconds), c.form1);
        EXPECT_EQ(CashOutHelper::exchangeSecondsToFormattedTime2(c.seconds), c.form2);
        // One target starts with text and the other empty, to show that the append forms add to a
        // string and do not replace it.
        std::string a = "x", b;
        CashOutHelper::appendFormattedTime(a, c.seconds);
        CashOutHelper::appendFormattedTime2(b, c.seconds);
        EXPECT_EQ(a, std::string("x") + c.form1);
        EXPECT_EQ(b, c.form2);
    }
}
