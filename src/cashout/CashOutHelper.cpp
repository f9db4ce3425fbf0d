/*
 * Keeps the item records and the 24-hour records in the encrypted store and the introduction flag
 * in the plain one, and builds the countdown texts. Single getters and setters work on one key and
 * fix what an absent key reads as. To move a stage, a caller loads a whole record, has the stage
 * rules compute the next one and passes both to the matching store function, which writes the
 * differences, then the status, and saves once. Without a store, reads give their defaults and
 * writes to it do nothing.
 */
#include "cashout/CashOutHelper.h"

#include <charconv>

#include "app/PrefKeys.h"
#include "app/VUtils.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/ServerTimeHelper.h"

using Vantor::Currency;
using cashout::LocalSeconds;

namespace {

// Looked up on each call and possibly null, so the result is tested before use.
platform::PrefStore* secure() { return platform::services().encrypted; }
platform::PrefStore* plainStore() { return platform::services().plain; }

std::string ik(const char* pattern, Currency c, int i) { return PrefKeys::itemKey(pattern, c, i); }
std::string ck(const char* pattern, Currency c) { return PrefKeys::currencyKey(pattern, c); }

int readInt(const std::string& key, int def) {
    auto* s = secure();
    return s ? s->getInt(key, def) : def;
}
// With save false the caller owes a save: the store functions make many such writes and finish
// with one saveSecure().
void writeInt(const std::string& key, int v, bool save) {
    auto* s = secure();
    if (!s) return;
    s->setInt(key, v);
    if (save) s->save();
}
// There are two different fallbacks here. A missing store or key gives absent, while a stored text
// that cannot be parsed gives earliestDate(), even for the dates whose absent value is now.
LocalSeconds readDate(const std::string& key, LocalSeconds absent) {
    auto* s = secure();
    if (!s || !s->hasKey(key)) return absent;
    return cashout::parseStoredDate(s->getString(key));
}
void writeDate(const std::string& key, LocalSeconds t, bool save) {
    auto* s = secure();
    if (!s) return;
    s->setString(key, cashout::formatStoredDate(t));
    if (save) s->save();
}
void saveSecure() {
    if (auto* s = secure()) s->save();
}

// Writes v under key when it differs from was, or always when force; true when it wrote.
bool putInt(const std::string& key, int was, int v, bool force = false) {
    // was is the value as loaded, so it may be a default and not something stored. A day count
    // that loads as 0 from an absent key and stays 0 writes nothing unless force is set.
    if (was == v && !force) return false;
    writeInt(key, v, false);
    return true;
}
// Follows the same rule as putInt, comparing second counts and not texts. An unreadable text loads
// as earliestDate() and stays in the store as long as that value does not change.
bool putDate(const std::string& key, LocalSeconds was, LocalSeconds v, bool force = false) {
    if (was == v && !force) return false;
    writeDate(key, v, false);
    return true;
}

// Expects v to be 0 or more, which appendHms ensures: 7 gives "07", 59 gives "59" and 125 gives
// "125". An int64_t needs at most 20 characters, so the buffer is large enough and the error code
// can be dropped.
void appendTwoDigitsAtLeast(std::string& out, int64_t v) {
    char buf[24];
    if (v < 10) out.push_back('0');
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, static_cast<size_t>(end - buf));
}

// Hours (not wrapped), minutes and seconds with the separators between and after them.
void appendHms(std::string& out, int64_t seconds, const char* afterH, const char* afterM, const char* afterS) {
    // Clamping comes first because remainders of a negative number would be negative too. Traced
    // with 90189 seconds: 90189 / 3600 is 25 hours, 90189 / 60 is 1503 and 1503 % 60 is 3 minutes,
    // 90189 % 60 is 9 seconds, which with colons reads "25:03:09".
    if (seconds < 0) seconds = 0;
    appendTwoDigitsAtLeast(out, seconds / 3600);
    out.append(afterH);
    appendTwoDigitsAtLeast(out, seconds / 60 % 60);
    out.append(afterM);
    appendTwoDigitsAtLeast(out, seconds % 60);
    out.append(afterS);
}

}  // namespace

// ---- item record ----

RdmItemStatus CashOutHelper::getRdmItemStatus(Currency c, int i) {
    // The cast does not check the range, so a stored number outside the enum comes through as it
    // is. Code that has to tell such a number apart can take the integer from
    // getRdmItemStatusValue().
    return static_cast<RdmItemStatus>(getRdmItemStatusValue(c, i));
}
int CashOutHelper::getRdmItemStatusValue(Currency c, int i) {
    // An item without a record reads as Redeem, so nothing has to be written before its first
    // redeem.
    return readInt(ik(PrefKeys::RDM_ITEM_STATUS, c, i), static_cast<int>(RdmItemStatus::Redeem));
}
void CashOutHelper::setRdmItemStatus(Currency c, int i, RdmItemStatus status) {
    writeInt(ik(PrefKeys::RDM_ITEM_STATUS, c, i), static_cast<int>(status), true);
}
LocalSeconds CashOutHelper::getDateRedeemed(Currency c, int i) {
    return readDate(ik(PrefKeys::RDM_DATE_REDEEMED, c, i), cashout::earliestDate());
}
void CashOutHelper::setDateRedeemed(Currency c, int i) { writeDate(ik(PrefKeys::RDM_DATE_REDEEMED, c, i), cashout::localNow(), true); }
LocalSeconds CashOutHelper::getDateStartDelivery(Currency c, int i) {
    return readDate(ik(PrefKeys::RDM_DATE_START_DELIVERY, c, i), cashout::earliestDate());
}
void CashOutHelper::setDateStartDelivery(Currency c, int i) {
    // This write and the one in setWatchedAdsOnStartDelivery are not saved. A later call that
    // saves the same store has to follow, such as setBreakedPiggyBankOnStartDelivery.
    writeDate(ik(PrefKeys::RDM_DATE_START_DELIVERY, c, i), cashout::localNow(), false);
}
// An absent mark reads as -1, which stays distinct from a stage that began at 0 ads. The other ad
// marks and the piggy bank mark use the same default.
int CashOutHelper::getWatchedAdsOnStartDelivery(Currency c, int i) { return readInt(ik(PrefKeys::RDM_NUM_ADS_ON_DELIVERY, c, i), -1); }
void CashOutHelper::setWatchedAdsOnStartDelivery(Currency c, int i, int numAds) {
    writeInt(ik(PrefKeys::RDM_NUM_ADS_ON_DELIVERY, c, i), numAds, false);
}
LocalSeconds CashOutHelper::getDateStartOrder(Currency c, int i) {
    return readDate(ik(PrefKeys::RDM_DATE_START_ORDER, c, i), cashout::earliestDate());
}
void CashOutHelper::setDateStartOrder(Currency c, int i) { writeDate(ik(PrefKeys::RDM_DATE_START_ORDER, c, i), cashout::localNow(), true); }
int CashOutHelper::getWatchedAdsOnStartOrder(Currency c, int i) { return readInt(ik(PrefKeys::RDM_NUM_ADS_ON_ORDER, c, i), -1); }
void CashOutHelper::setWatchedAdsOnStartOrder(Currency c, int i, int numAds) {
    writeInt(ik(PrefKeys::RDM_NUM_ADS_ON_ORDER, c, i), numAds, true);
}
int CashOutHelper::getWatchedAdsOnStartStatusLogin(Currency c, int i) {
    return readInt(ik(PrefKeys::RDM_NUM_ADS_ON_STATUS_LOGIN, c, i), -1);
}
void CashOutHelper::setWatchedAdsOnStartStatusLogin(Currency c, int i, int numAds) {
    writeInt(ik(PrefKeys::RDM_NUM_ADS_ON_STATUS_LOGIN, c, i), numAds, true);
}
LocalSeconds CashOutHelper::getLastDateLoggedInStatusLogin(Currency c, int i) {
    // Absent reads as now, so an item without a login record does not seem to have had its last
    // login centuries ago. Until a date is written, the value moves along with the clock.
    return readDate(ik(PrefKeys::LAST_DATE_STATUS_LOGIN, c, i), cashout::localNow());
}
void CashOutHelper::setLastDateLoggedInStatusLogin(Currency c, int i) {
    writeDate(ik(PrefKeys::LAST_DATE_STATUS_LOGIN, c, i), cashout::localNow(), true);
}
int CashOutHelper::getDayCountLoggedInStatusLogin(Currency c, int i) { return readInt(ik(PrefKeys::DAY_LOGGEDIN_STATUS_LOGIN, c, i), 0); }
void CashOutHelper::setDayCountLoggedInStatusLogin(Currency c, int i, int day) {
    writeInt(ik(PrefKeys::DAY_LOGGEDIN_STATUS_LOGIN, c, i), day, true);
}
int CashOutHelper::getBreakedPiggyBankNumber() { return readInt(PrefKeys::BREAK_PIGGY_BANK_NUMBER, 0); }
void CashOutHelper::increaseBreakPiggyBankNumber() {
    // One total serves all currencies and items, starting from 0. setDataOnRedeemAnItem hands its
    // current value to startDelivery.
    writeInt(PrefKeys::BREAK_PIGGY_BANK_NUMBER, getBreakedPiggyBankNumber() + 1, true);
}
int CashOutHelper::getBreakedPiggyBankOnStartDelivery(Currency c, int i) {
    return readInt(ik(PrefKeys::RDM_NUM_BREAK_PB_ON_DELIVERY, c, i), -1);
}
void CashOutHelper::setBreakedPiggyBankOnStartDelivery(Currency c, int i, int number) {
    writeInt(ik(PrefKeys::RDM_NUM_BREAK_PB_ON_DELIVERY, c, i), number, true);
}

void CashOutHelper::setDataOnRedeemAnItem(Currency c, int i) {
    // The old record is kept because storeItemRecord needs it to see which fields changed and
    // which stage begins.
    const cashout::ItemRecord before = loadItemRecord(c, i);
    storeItemRecord(c, i, before,
                    cashout::startDelivery(before, RdmApi::GetShowAdNumber(), cashout::localNow(), getBreakedPiggyBankNumber()));
}

// Reads through the getters, so each field has the default of its own key. The status stays a
// plain integer: a stored number outside the enum survives a load and a store unchanged.
cashout::ItemRecord CashOutHelper::loadItemRecord(Currency c, int i) {
    cashout::ItemRecord r;
    r.status = getRdmItemStatusValue(c, i);
    r.dateRedeemed = getDateRedeemed(c, i);
    r.dateStartDelivery = getDateStartDelivery(c, i);
    r.adsOnDelivery = getWatchedAdsOnStartDelivery(c, i);
    r.dateStartOrder = getDateStartOrder(c, i);
    r.adsOnOrder = getWatchedAdsOnStartOrder(c, i);
    r.login.lastDate = getLastDateLoggedInStatusLogin(c, i);
    r.login.dayCount = getDayCountLoggedInStatusLogin(c, i);
    r.login.adsMark = getWatchedAdsOnStartStatusLogin(c, i);
    r.breakPbOnDelivery = getBreakedPiggyBankOnStartDelivery(c, i);
    return r;
}

void CashOutHelper::storeItemRecord(Currency c, int i, const cashout::ItemRecord& was, const cashout::ItemRecord& r) {
    // A stage that starts writes its records even when they equal what an absent key reads
    // as (a login date read as "now" is still absent until written).
    auto enters = [&](RdmItemStatus s) { return was.status != r.status && r.status == static_cast<int>(s); };
    // A stage is entered only when the status changes to it in this call; storing a record that
    // was already in the stage forces nothing. Going from Redeem to Delivery forces the delivery
    // date, the ad mark and the piggy bank mark, and leaves the other fields to the comparison.
    const bool delivery = enters(RdmItemStatus::Delivery), order = enters(RdmItemStatus::PreOrder),
               login = enters(RdmItemStatus::Login), congrats = enters(RdmItemStatus::Congrats);
    bool wrote = false;
    // The put call stands to the right of |=, so it runs whatever wrote already holds. A form with
    // || would stop writing after the first field that changed.
    wrote |= putDate(ik(PrefKeys::RDM_DATE_REDEEMED, c, i), was.dateRedeemed, r.dateRedeemed, congrats);
    wrote |= putDate(ik(PrefKeys::RDM_DATE_START_DELIVERY, c, i), was.dateStartDelivery, r.dateStartDelivery, delivery);
    wrote |= putInt(ik(PrefKeys::RDM_NUM_ADS_ON_DELIVERY, c, i), was.adsOnDelivery, r.adsOnDelivery, delivery);
    wrote |= putDate(ik(PrefKeys::RDM_DATE_START_ORDER, c, i), was.dateStartOrder, r.dateStartOrder, order);
    wrote |= putInt(ik(PrefKeys::RDM_NUM_ADS_ON_ORDER, c, i), was.adsOnOrder, r.adsOnOrder, order);
    wrote |= putDate(ik(PrefKeys::LAST_DATE_STATUS_LOGIN, c, i), was.login.lastDate, r.login.lastDate, login);
    wrote |= putInt(ik(PrefKeys::DAY_LOGGEDIN_STATUS_LOGIN, c, i), was.login.dayCount, r.login.dayCount, login);
    wrote |= putInt(ik(PrefKeys::RDM_NUM_ADS_ON_STATUS_LOGIN, c, i), was.login.adsMark, r.login.adsMark, login);
    wrote |= putInt(ik(PrefKeys::RDM_NUM_BREAK_PB_ON_DELIVERY, c, i), was.breakPbOnDelivery, r.breakPbOnDelivery, delivery);
    // The stage last, so that a stage is never stored without the records it reads.
    wrote |= putInt(ik(PrefKeys::RDM_ITEM_STATUS, c, i), was.status, r.status);
    // The whole record shares this one save, and an unchanged record causes none.
    if (wrote) saveSecure();
}

// ---- 24-hour record ----

Rdm24hStatus CashOutHelper::getRdm24hStatus(Currency c) { return static_cast<Rdm24hStatus>(getRdm24hStatusValue(c)); }
int CashOutHelper::getRdm24hStatusValue(Currency c) {
    // An absent status reads as NotStarted, the one state from which getDateStart24hRedeem moves
    // the status to Redeem.
    return readInt(ck(PrefKeys::RDM_24H_STATUS, c), static_cast<int>(Rdm24hStatus::NotStarted));
}
void CashOutHelper::setRdm24hStatus(Currency c, Rdm24hStatus status) {
    writeInt(ck(PrefKeys::RDM_24H_STATUS, c), static_cast<int>(status), true);
}

LocalSeconds CashOutHelper::getDateStart24hRedeem(Currency c) {
    const std::string key = ck(PrefKeys::DATE_START24H_REDEEMED, c);
    // A stored start is returned whatever the status is. Opening the window writes this key, so
    // later calls end here and do not open it again.
    if (auto* s = secure(); s && s->hasKey(key)) return cashout::parseStoredDate(s->getString(key));
    if (c == Currency::PayPal) {
        // Opens the window; a stage that has moved on is never taken back.
        if (getRdm24hStatus(c) == Rdm24hStatus::NotStarted) setRdm24hStatus(c, Rdm24hStatus::Redeem);
        // The status is saved before the date. If the run ends between the two, the next call
        // still finds no date and completes the opening; in the other order it would find the
        // date, return early and leave the status at NotStarted.
        setDateStart24hRedeem(c);
    }
    return cashout::localNow();
}
void CashOutHelper::setDateStart24hRedeem(Currency c) {
    // The start is kept twice, as a local date and as a stamp that ServerTimeHelper marks under a
    // key of its own. Writing only the date would leave the stamp of an earlier start in place.
    writeDate(ck(PrefKeys::DATE_START24H_REDEEMED, c), cashout::localNow(), true);
    ServerTimeHelper::markTimestamp(getKeySTimestampStart24hRedeem(c));
}
std::string CashOutHelper::getKeySTimestampStart24hRedeem(Currency c) { return ck(PrefKeys::DATE_START24H_REDEEMED_STIME, c); }

std::optional<std::string> CashOutHelper::getEmailFor24hRedeem(Currency c) {
    const std::string key = ck(PrefKeys::REDEEM_EMAIL_24H, c);
    auto* s = secure();
    // An absent address is told apart from an empty one: nullopt comes from a missing store or
    // key, while a stored empty text is returned as text.
    if (!s || !s->hasKey(key)) return std::nullopt;
    return s->getString(key);
}
void CashOutHelper::setAccountEmailFor24hRedeem(Currency c, const std::string& email) {
    auto* s = secure();
    if (!s) return;
    s->setString(ck(PrefKeys::REDEEM_EMAIL_24H, c), email);
    s->save();
}
double CashOutHelper::getAmountCashOut24h(Currency c) {
    auto* s = secure();
    return s ? s->getDouble(ck(PrefKeys::AMOUNT_CASHOUT_24H, c), 0) : 0;
}
void CashOutHelper::setAmountCashOut24h(Currency c, double amount) {
    auto* s = secure();
    if (!s) return;
    s->setDouble(ck(PrefKeys::AMOUNT_CASHOUT_24H, c), amount);
    s->save();
}
LocalSeconds CashOutHelper::getDateStartPending24h(Currency c) {
    const std::string key = ck(PrefKeys::DATE_START24H_PENDING, c);
    // readDate below would handle an absent key as well; this separate test adds the log line.
    if (auto* s = secure(); !s || !s->hasKey(key)) {
        platform::log::info("raw date pending = null");
        return cashout::localNow();
    }
    return readDate(key, cashout::localNow());
}
void CashOutHelper::setDateStartPending24h(Currency c) {
    writeDate(ck(PrefKeys::DATE_START24H_PENDING, c), cashout::localNow(), true);
    ServerTimeHelper::markTimestamp(getKeySTimestampStartPending24h(c));
}
std::string CashOutHelper::getKeySTimestampStartPending24h(Currency c) { return ck(PrefKeys::DATE_START24H_PENDING_STIME, c); }
int CashOutHelper::getWatchedAdsOnStart24hPending(Currency c) { return readInt(ck(PrefKeys::RDM_NUM_ADS_ON_24H_PENDING, c), -1); }
void CashOutHelper::setWatchedAdsOnStart24hPending(Currency c, int numAds) {
    writeInt(ck(PrefKeys::RDM_NUM_ADS_ON_24H_PENDING, c), numAds, true);
}
LocalSeconds CashOutHelper::getDateStartProcessing24h(Currency c) {
    return readDate(ck(PrefKeys::DATE_START24H_PROCESSING, c), cashout::localNow());
}
void CashOutHelper::setDateStartProcessing24h(Currency c) {
    // No server stamp is marked here, unlike in setDateStartPending24h.
    writeDate(ck(PrefKeys::DATE_START24H_PROCESSING, c), cashout::localNow(), true);
}
int CashOutHelper::getWatchedAdsOnStart24hProcessing(Currency c) { return readInt(ck(PrefKeys::RDM_NUM_ADS_ON_24H_PROCESSING, c), -1); }
void CashOutHelper::setWatchedAdsOnStart24hProcessing(Currency c, int numAds) {
    writeInt(ck(PrefKeys::RDM_NUM_ADS_ON_24H_PROCESSING, c), numAds, true);
}
LocalSeconds CashOutHelper::getDateStartSuccessful24h(Currency c) {
    return readDate(ck(PrefKeys::DATE_START24H_SUCCESSFULL, c), cashout::localNow());
}
void CashOutHelper::setDateStartSuccessful24h(Currency c) {
    writeDate(ck(PrefKeys::DATE_START24H_SUCCESSFULL, c), cashout::localNow(), true);
}
int CashOutHelper::getWatchedAdsOnStartStatusLogin24h(Currency c) {
    return readInt(ck(PrefKeys::RDM_NUM_ADS_ON_STATUS_LOGIN_24, c), -1);
}
void CashOutHelper::setWatchedAdsOnStartStatusLogin24h(Currency c, int numAds) {
    writeInt(ck(PrefKeys::RDM_NUM_ADS_ON_STATUS_LOGIN_24, c), numAds, true);
}
LocalSeconds CashOutHelper::getLastDateLoggedInStatusLogin24h(Currency c) {
    return readDate(ck(PrefKeys::LAST_DATE_STATUS_LOGIN_24, c), cashout::localNow());
}
void CashOutHelper::setLastDateLoggedInStatusLogin24h(Currency c) {
    writeDate(ck(PrefKeys::LAST_DATE_STATUS_LOGIN_24, c), cashout::localNow(), true);
}
int CashOutHelper::getDayCountLoggedInStatusLogin24h(Currency c) { return readInt(ck(PrefKeys::DAY_LOGGEDIN_STATUS_LOGIN_24, c), 0); }
void CashOutHelper::setDayCountLoggedInStatusLogin24h(Currency c, int day) {
    writeInt(ck(PrefKeys::DAY_LOGGEDIN_STATUS_LOGIN_24, c), day, true);
}

cashout::Record24h CashOutHelper::load24hRecord(Currency c) {
    // Several dates load as now while their keys are absent, and each getter reads the clock for
    // itself. Keep this record and pass it to store24hRecord as the old one: a second load could
    // give a later now, and a date nobody touched would count as changed. The window start and the
    // email are not part of the record and go through their own methods.
    cashout::Record24h r;
    r.status = getRdm24hStatusValue(c);
    r.amount = getAmountCashOut24h(c);
    r.pendingStart = getDateStartPending24h(c);
    r.adsOnPending = getWatchedAdsOnStart24hPending(c);
    r.processingStart = getDateStartProcessing24h(c);
    r.adsOnProcessing = getWatchedAdsOnStart24hProcessing(c);
    r.successfulDate = getDateStartSuccessful24h(c);
    r.login.lastDate = getLastDateLoggedInStatusLogin24h(c);
    r.login.dayCount = getDayCountLoggedInStatusLogin24h(c);
    r.login.adsMark = getWatchedAdsOnStartStatusLogin24h(c);
    return r;
}

void CashOutHelper::store24hRecord(Currency c, const cashout::Record24h& was, const cashout::Record24h& r,
                                   bool markPendingStamp) {
    auto enters = [&](Rdm24hStatus s) { return was.status != r.status && r.status == static_cast<int>(s); };
    // markPendingStamp counts as entering the pending stage even when the status stays the same. A
    // record that was Pending and still is then gets its amount, pending date and ad mark written
    // again, along with a new stamp.
    const bool pending = enters(Rdm24hStatus::Pending) || markPendingStamp, processing = enters(Rdm24hStatus::Processing),
               login = enters(Rdm24hStatus::Login), successful = enters(Rdm24hStatus::Successful);
    bool wrote = false;
    // The amount is written on entering pending even when it is equal. That case is normal:
    // submitAll stores the balance before it sends the request, so the loaded record may already
    // hold the same number.
    if (was.amount != r.amount || pending) {
        if (auto* s = secure()) s->setDouble(ck(PrefKeys::AMOUNT_CASHOUT_24H, c), r.amount);
        wrote = true;
    }
    // Several of these read as "now" while absent: a stage that starts writes them all.
    wrote |= putDate(ck(PrefKeys::DATE_START24H_PENDING, c), was.pendingStart, r.pendingStart, pending);
    wrote |= putInt(ck(PrefKeys::RDM_NUM_ADS_ON_24H_PENDING, c), was.adsOnPending, r.adsOnPending, pending);
    wrote |= putDate(ck(PrefKeys::DATE_START24H_PROCESSING, c), was.processingStart, r.processingStart, processing);
    wrote |= putInt(ck(PrefKeys::RDM_NUM_ADS_ON_24H_PROCESSING, c), was.adsOnProcessing, r.adsOnProcessing, processing);
    wrote |= putDate(ck(PrefKeys::DATE_START24H_SUCCESSFULL, c), was.successfulDate, r.successfulDate, successful);
    wrote |= putDate(ck(PrefKeys::LAST_DATE_STATUS_LOGIN_24, c), was.login.lastDate, r.login.lastDate, login);
    wrote |= putInt(ck(PrefKeys::DAY_LOGGEDIN_STATUS_LOGIN_24, c), was.login.dayCount, r.login.dayCount, login);
    wrote |= putInt(ck(PrefKeys::RDM_NUM_ADS_ON_STATUS_LOGIN_24, c), was.login.adsMark, r.login.adsMark, login);
    // Comes after the fields of the new stage, in the same order as storeItemRecord, so the status
    // is not written ahead of what the stage reads.
    wrote |= putInt(ck(PrefKeys::RDM_24H_STATUS, c), was.status, r.status);
    if (wrote) saveSecure();
    // The stamp has its own key and is marked only after the record has been saved. It follows the
    // widened pending flag, not just the change of status.
    if (pending) ServerTimeHelper::markTimestamp(getKeySTimestampStartPending24h(c));
}

// ---- the Amazon introduction ----

void CashOutHelper::enableIntroducing24hAM() {
    auto* s = plainStore();
    // A value above 0 means the introduction was already made and must not become pending again.
    // An absent key reads as -1 and passes, so the first call stores 0, and repeating the call
    // before the introduction changes nothing.
    if (!s || s->getInt(PrefKeys::INTRODUCE_24H_AM, -1) > 0) return;
    s->setInt(PrefKeys::INTRODUCE_24H_AM, 0);
    s->save();
}
bool CashOutHelper::canIntroduce24hAM() {
    auto* s = plainStore();
    // The default of -1 makes an absent key answer false; a stored 0 is needed for true.
    return s && s->getInt(PrefKeys::INTRODUCE_24H_AM, -1) == 0;
}
void CashOutHelper::set24hAMIntroduced() {
    auto* s = plainStore();
    if (!s) return;
    s->setInt(PrefKeys::INTRODUCE_24H_AM, 1);
    s->save();
}
bool CashOutHelper::is24hAMIntroduced() {
    auto* s = plainStore();
    return s && s->getInt(PrefKeys::INTRODUCE_24H_AM, -1) > 0;
}

// ---- countdown texts ----

std::string CashOutHelper::exchangeSecondsToFormattedTime(int64_t t) {
    return Vantor::VUtils::formatTimerHours(t, "{0:00}:{1:00}:{2:00}");
}
std::string CashOutHelper::exchangeSecondsToFormattedTime2(int64_t t) {
    return Vantor::VUtils::formatTimerHours(t, "{0:00}h {1:00}m {2:00}s");
}
// Gives the layout of exchangeSecondsToFormattedTime from literal separators, so a change to that
// pattern has to be repeated here. The text is added after what out already holds; nothing is
// cleared.
void CashOutHelper::appendFormattedTime(std::string& out, int64_t t) { appendHms(out, t, ":", ":", ""); }
// 18189 seconds append "05h 03m 09s". Both append functions have the signature of
// CountdownLabel::Writer and can be passed as one.
void CashOutHelper::appendFormattedTime2(std::string& out, int64_t t) { appendHms(out, t, "h ", "m ", "s"); }
