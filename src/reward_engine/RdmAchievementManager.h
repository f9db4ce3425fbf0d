#pragma once
#include <string>
#include <utility>
#include <vector>

#include "reward_engine/CoinRule.h"

struct CanShowResult;
class RdmTaskHost;

// The engine's persistent counters ("achievements") and the cash balances, kept in RdmStore.
// Balances: the whole balance per currency and the part of it earned through random awards
// (the judge value of "rand_cost_total" tiers).
//
// Counters that gate cash (watched ads, level, stage) and ClearCash are saved before they
// return, so a kill at any instant loses none of them. The chaining cash changes (AddCash,
// AddCashWithType, SubCash, SaveReviewID) leave the save to their caller, which saves them
// together in one commit.
class RdmAchievementManager {
public:
    static constexpr const char* OPEN_TIMES = "open_times";
    static constexpr const char* ACTIVE_DAY = "active_day";
    static constexpr const char* LAST_DATE = "last_date";
    static constexpr const char* CASH_AMOUNT = "cash_amount";
    static constexpr const char* RAND_CASH_AMOUNT = "rand_cash_amount";
    static constexpr const char* SHOW_AD_NUMBER = "show_ad_number";
    static constexpr const char* REVIEW_ID = "review_ids";
    static constexpr const char* CP_LEVEL = "cp_level";
    static constexpr const char* CP_TOLLGATE = "cp_tollgate";

    // The engine object's creation: counts the launch and asks the server time for the day count.
    void OnEngineCreated(RdmTaskHost& host);

    static std::string GetCurrencyKey(const std::string& currency) { return std::string(CASH_AMOUNT) + "_" + currency; }
    static std::string GetRandCurrencyKey(const std::string& currency) {
        return std::string(RAND_CASH_AMOUNT) + "_" + currency;
    }

    // Ignored (logged) for a value that is not finite or a currency name outside [A-Za-z0-9_]+.
    RdmAchievementManager& AddCashWithType(CoinRuleType coinRuleType, const std::string& currency, double value);
    RdmAchievementManager& AddCash(const CanShowResult& result);
    // The random part never drops below 0; the balance may.
    RdmAchievementManager& SubCash(const std::string& currency, double cash);
    double GetCash(const std::string& currency) const;
    double GetRandCash(const std::string& currency) const;
    void ClearCash(const std::string& currency);

    int GetOpenTimes() const;
    void IncOpenTimes();
    int GetActiveDay() const;
    void IncShowAdNumber();
    int GetShowAdNumber() const;
    void SetLevel(int level);
    int GetLevel() const;
    void SetTollgate(int level);
    int GetTollgate() const;
    RdmAchievementManager& SaveReviewID(const std::string& reviewID);
    std::vector<std::pair<std::string, std::string>> GetAllAchievement() const;
    // The snapshot as a JSON object text, "" when nothing is stored yet.
    std::string GetAllAchievementJson() const;
    void Save();

    // A day counts once whatever the clock direction: any date other than the stored one.
    void ActiveDay(const std::string& activeDate);
    void GetTimeSuccess(int64_t ts);
    void GetTimeFail(long long code, const std::string& errorMsg);
};
