/*
 * Keeps the player's balances and progress counters as keyed entries in RdmStore, without fields
 * of its own, so each getter reads the store's current value. On engine creation it counts the
 * launch and asks for the server time, whose answer becomes a local date that drives the
 * active-day count. Cash changes go to a whole balance and a random part under separate keys,
 * which the cash rules read back to pick a tier.
 */
#include "reward_engine/RdmAchievementManager.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/engine/World.h"
#include "reward_engine/CanShowResult.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmBase.h"
#include "reward_engine/RdmStore.h"

void RdmAchievementManager::OnEngineCreated(RdmTaskHost& host) {
    IncOpenTimes();
    // IncOpenTimes does not save by itself. Saving before the request keeps the launch count
    // whether or not an answer arrives.
    Save();
    // The callbacks hold a bare this, so the manager must still exist whenever the host runs them.
    RdmApi::GetTimestampFromNetwork(
        &host, [this](int64_t ts) { GetTimeSuccess(ts); },
        [this](long long code, const std::string& msg) { GetTimeFail(code, msg); });
}

RdmAchievementManager& RdmAchievementManager::AddCashWithType(CoinRuleType coinRuleType, const std::string& currency,
                                                              double value) {
    if (!std::isfinite(value) || !RdmBase::IsValidCurrencyName(currency)) {
        RdmBase::LogAlways("ignore a cash change that is not a finite amount of a known currency");
        return *this;
    }
    RdmStore::AddDouble(GetCurrencyKey(currency), value);
    // A random award of 3 raises both balances; a fixed award of 3 raises the whole balance alone.
    if (coinRuleType == CoinRuleType::Rand) RdmStore::AddDouble(GetRandCurrencyKey(currency), value);
    return *this;
}

RdmAchievementManager& RdmAchievementManager::AddCash(const CanShowResult& result) {
    return AddCashWithType(result.coinRuleType, result.currency, result.value);
}

RdmAchievementManager& RdmAchievementManager::SubCash(const std::string& currency, double cash) {
    if (!std::isfinite(cash) || !RdmBase::IsValidCurrencyName(currency)) {
        RdmBase::LogAlways("ignore a cash change that is not a finite amount of a known currency");
        return *this;
    }
    RdmStore::SetDouble(GetCurrencyKey(currency), GetCash(currency) - cash);
    // The full sum is also charged to the random part. With a balance of 10, of which 4 is random,
    // subtracting 6 leaves 4 and 0.
    double rand = GetRandCash(currency) - cash;
    RdmStore::SetDouble(GetRandCurrencyKey(currency), rand < 0 ? 0 : rand);
    return *this;
}

double RdmAchievementManager::GetCash(const std::string& currency) const {
    return RdmStore::GetDouble(GetCurrencyKey(currency), 0);
}

double RdmAchievementManager::GetRandCash(const std::string& currency) const {
    return RdmStore::GetDouble(GetRandCurrencyKey(currency), 0);
}

void RdmAchievementManager::ClearCash(const std::string& currency) {
    RdmStore::SetDouble(GetCurrencyKey(currency), 0);
    RdmStore::SetDouble(GetRandCurrencyKey(currency), 0);
    Save();
}

int RdmAchievementManager::GetOpenTimes() const { return RdmStore::GetInt(OPEN_TIMES, 0); }
void RdmAchievementManager::IncOpenTimes() { RdmStore::AddInt(OPEN_TIMES, 1); }
int RdmAchievementManager::GetActiveDay() const { return RdmStore::GetInt(ACTIVE_DAY, 0); }
void RdmAchievementManager::IncShowAdNumber() {
    RdmStore::AddInt(SHOW_AD_NUMBER, 1);
    Save();
}
int RdmAchievementManager::GetShowAdNumber() const { return RdmStore::GetInt(SHOW_AD_NUMBER, 0); }
void RdmAchievementManager::SetLevel(int level) {
    RdmStore::SetInt(CP_LEVEL, level);
    Save();
}
int RdmAchievementManager::GetLevel() const { return RdmStore::GetInt(CP_LEVEL, 0); }
void RdmAchievementManager::SetTollgate(int level) {
    RdmStore::SetInt(CP_TOLLGATE, level);
    Save();
}
int RdmAchievementManager::GetTollgate() const { return RdmStore::GetInt(CP_TOLLGATE, 0); }

RdmAchievementManager& RdmAchievementManager::SaveReviewID(const std::string& reviewID) {
    RdmStore::SetString(REVIEW_ID, RdmStore::GetString(REVIEW_ID, "") + "," + reviewID);
    return *this;
}

std::vector<std::pair<std::string, std::string>> RdmAchievementManager::GetAllAchievement() const {
    return RdmStore::GetAll();
}

std::string RdmAchievementManager::GetAllAchievementJson() const {
    auto all = GetAllAchievement();
    if (all.empty()) return "";
    // The ordered object keeps the entries in the order the store lists them; values stay strings,
    // numbers included.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& [k, v] : all) j[k] = v;
    // The replace handler substitutes invalid UTF-8 in stored text; the default handler would
    // throw.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void RdmAchievementManager::Save() { RdmStore::Save(); }

void RdmAchievementManager::ActiveDay(const std::string& activeDate) {
    // The first day ever is counted without comparing dates, so the count starts at 1.
    if (GetActiveDay() == 0) {
        RdmStore::SetInt(ACTIVE_DAY, 1);
    } else if (activeDate != RdmStore::GetString(LAST_DATE, "0000-00-00")) {
        RdmBase::Log("date has updated and reset some achieve");
        RdmStore::AddInt(ACTIVE_DAY, 1);
    } else {
        return;
    }
    // Both counting branches record the date, so a second call with the same date returns above
    // without a save.
    RdmStore::SetString(LAST_DATE, activeDate);
    Save();
}

void RdmAchievementManager::GetTimeSuccess(int64_t ts) {
    auto* w = engine::World::currentOrNull();
    // Without a current world the offset is 0, and the day changes at midnight UTC.
    int offset = w ? w->wallClock().utcOffsetSeconds() : 0;
    engine::LocalDateTime d = engine::localFromEpoch(ts, offset);
    char date[16];
    // Zero padding gives each day one fixed spelling, which matters because ActiveDay compares
    // dates as text.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
    RdmBase::Log(std::string("call timestamp succes and get ") + date);
    ActiveDay(date);
}

// A failed request leaves the day count and the stored date as they were, and nothing here asks
// again.
void RdmAchievementManager::GetTimeFail(long long code, const std::string& errorMsg) {
    RdmBase::Log("cal timestamp error " + std::to_string(code) + " " + errorMsg);
}
