#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/Currency.h"
#include "cashout/CashOutDate.h"
#include "cashout/CashOutTypes.h"
#include "cashout/ItemStageRules.h"
#include "cashout/Stage24hRules.h"

// The stored cash-out records: one per cash-out item (currency and index in the engine's item
// list) and one 24-hour redeem per currency, in the encrypted store; the Amazon introduction
// flag in the plain store. Nothing is held in memory: every call reads or writes the stores.
// Dates are local moments (CashOutDate.h); an absent date reads as the earliest date unless
// noted ("now" for the ones that say so).
class CashOutHelper {
public:
    using Currency = Vantor::Currency;
    using LocalSeconds = cashout::LocalSeconds;

    // ---- item record ----
    static RdmItemStatus getRdmItemStatus(Currency currency, int itemIndex);
    static int getRdmItemStatusValue(Currency currency, int itemIndex);  // as stored, may be out of range
    static void setRdmItemStatus(Currency currency, int itemIndex, RdmItemStatus status);  // saves
    static LocalSeconds getDateRedeemed(Currency currency, int index);
    static void setDateRedeemed(Currency currency, int index);  // now, saves
    static LocalSeconds getDateStartDelivery(Currency currency, int index);
    static void setDateStartDelivery(Currency currency, int index);  // now, no save
    static int getWatchedAdsOnStartDelivery(Currency currency, int index);
    static void setWatchedAdsOnStartDelivery(Currency currency, int index, int numAds);  // no save
    static LocalSeconds getDateStartOrder(Currency currency, int index);
    static void setDateStartOrder(Currency currency, int index);  // now, saves
    static int getWatchedAdsOnStartOrder(Currency currency, int index);
    static void setWatchedAdsOnStartOrder(Currency currency, int index, int numAds);
    static int getWatchedAdsOnStartStatusLogin(Currency currency, int index);
    static void setWatchedAdsOnStartStatusLogin(Currency currency, int index, int numAds);
    static LocalSeconds getLastDateLoggedInStatusLogin(Currency currency, int index);  // absent: now
    static void setLastDateLoggedInStatusLogin(Currency currency, int index);           // now
    static int getDayCountLoggedInStatusLogin(Currency currency, int index);
    static void setDayCountLoggedInStatusLogin(Currency currency, int index, int day);
    static int getBreakedPiggyBankNumber();
    static void increaseBreakPiggyBankNumber();
    static int getBreakedPiggyBankOnStartDelivery(Currency currency, int index);
    static void setBreakedPiggyBankOnStartDelivery(Currency currency, int index, int number);
    // Starts the item's delivery stage now (the redeem was accepted by the server).
    static void setDataOnRedeemAnItem(Currency currency, int index);

    // The whole item record, and storing what changed from `before` to `after` (one save).
    static cashout::ItemRecord loadItemRecord(Currency currency, int index);
    static void storeItemRecord(Currency currency, int index, const cashout::ItemRecord& before,
                                const cashout::ItemRecord& after);

    // ---- 24-hour record ----
    static Rdm24hStatus getRdm24hStatus(Currency currency);
    static int getRdm24hStatusValue(Currency currency);
    static void setRdm24hStatus(Currency currency, Rdm24hStatus status);
    // The start of the redeem window. Absent for PayPal: the window opens now (the status
    // moves to Redeem when it had not started) and the start is stored with its server stamp.
    // Absent for another currency: now, nothing written.
    static LocalSeconds getDateStart24hRedeem(Currency currency);
    static void setDateStart24hRedeem(Currency currency);  // now, saves, marks the server stamp
    static std::string getKeySTimestampStart24hRedeem(Currency currency);
    static std::optional<std::string> getEmailFor24hRedeem(Currency currency);
    static void setAccountEmailFor24hRedeem(Currency currency, const std::string& email);
    static double getAmountCashOut24h(Currency currency);
    static void setAmountCashOut24h(Currency currency, double amount);
    static LocalSeconds getDateStartPending24h(Currency currency);  // absent: now (logged)
    static void setDateStartPending24h(Currency currency);           // now, saves, marks the stamp
    static std::string getKeySTimestampStartPending24h(Currency currency);
    static int getWatchedAdsOnStart24hPending(Currency currency);
    static void setWatchedAdsOnStart24hPending(Currency currency, int numAds);
    static LocalSeconds getDateStartProcessing24h(Currency currency);  // absent: now
    static void setDateStartProcessing24h(Currency currency);
    static int getWatchedAdsOnStart24hProcessing(Currency currency);
    static void setWatchedAdsOnStart24hProcessing(Currency currency, int numAds);
    static LocalSeconds getDateStartSuccessful24h(Currency currency);  // absent: now
    static void setDateStartSuccessful24h(Currency currency);
    static int getWatchedAdsOnStartStatusLogin24h(Currency currency);
    static void setWatchedAdsOnStartStatusLogin24h(Currency currency, int numAds);
    static LocalSeconds getLastDateLoggedInStatusLogin24h(Currency currency);  // absent: now
    static void setLastDateLoggedInStatusLogin24h(Currency currency);
    static int getDayCountLoggedInStatusLogin24h(Currency currency);
    static void setDayCountLoggedInStatusLogin24h(Currency currency, int day);

    static cashout::Record24h load24hRecord(Currency currency);
    // Stores what changed; markPendingStamp also marks the pending stage's server stamp.
    static void store24hRecord(Currency currency, const cashout::Record24h& before, const cashout::Record24h& after,
                               bool markPendingStamp = false);

    // ---- the Amazon introduction ("introduce_24h_am": -1 not allowed yet, 0 pending, 1 done) ----
    static void enableIntroducing24hAM();  // -1 or 0 becomes 0; 1 stays
    static bool canIntroduce24hAM();       // exactly 0
    static void set24hAMIntroduced();
    static bool is24hAMIntroduced();       // above 0

    // ---- countdown texts: hours not wrapped at 24, below zero all zeros ----
    static std::string exchangeSecondsToFormattedTime(int64_t timeSecond);   // "25:03:09"
    static std::string exchangeSecondsToFormattedTime2(int64_t timeSecond);  // "05h 03m 09s"
    // The same digits appended to out, allocating nothing once out has the room (the rows'
    // once-a-second countdowns).
    static void appendFormattedTime(std::string& out, int64_t timeSecond);
    static void appendFormattedTime2(std::string& out, int64_t timeSecond);
};
