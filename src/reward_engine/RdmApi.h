#pragma once
#include <cstdint>
#include <string_view>
// Reward engine: design note for the team.
//
// - Entry points: RdmApi (static facade) and the engine object RdmSdk (one per run, created by
//   Init or earlier by the boot via RdmSdk::Create). Status: NOT_INIT -> INITING -> RDM_OPEN or
//   RDM_CLOSE, final for the run. Operations marked "gated" answer their empty value unless open.
// - Configuration: RdmConfigManager POSTs the start record to RULE_URL; a valid answer replaces
//   "rdm_config.dat" in the data folder. On failure the stored copy opens the engine at once;
//   without one the request is retried 10 s later, three attempts in all.
// - Wire format: ordered JSON -> AES-128-ECB/PKCS7 (key = settings.rewardKey) -> Base64, sent as
//   "text/plain" with a 15 s time-out; answers come back the same way. The time request is a
//   plain GET. All asynchronous work belongs to an RdmTaskHost, which drops late completions.
// - Decisions: a collect question picks the tier of the currency's cash rule from the balance,
//   then the event's pop rule throttles (rate / interval / cool-down) and its coin rule draws the
//   amount. Pure pieces take an engine::Random& and a time, so tests inject both; the facade
//   passes the world's one generator and wall clock.
// - State: counters and balances live in RdmStore (plain preference store, prefix "RDM_", index
//   "RDM_all_keys"); pop counters live in memory for the run.
// - Logging: "rdm:" lines only while the ad SDK's debug switch is on; failures always. Never the
//   key, request bodies, accounts (masked), device or advertising ids.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reward_engine/CanShowResult.h"
#include "reward_engine/CoinRule.h"
#include "reward_engine/InitInfo.h"
#include "reward_engine/RdmCallbackManager.h"
#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmItem.h"
#include "reward_engine/RdmPendingRedeem.h"
#include "reward_engine/RdmStatus.h"

class RdmTaskHost;

class RdmApi {
public:
    using OpenRdmSuccess = std::function<void(const RdmConfig& rdmConfig)>;
    using OpenRdmFail = std::function<void(const std::string& msg)>;
    using ReviewSuccessDelegate = RdmCallbackManager::ReviewSuccessDelegate;
    using ReviewFailDelegate = RdmCallbackManager::ReviewFailDelegate;
    using GetTimestampSuccess = std::function<void(int64_t timestamp)>;
    using GetTimestampFail = std::function<void(long long code, const std::string& errorMsg)>;

    // Endpoints under settings.rewardServerUrl ("" when no address is configured).
    static std::string RULE_URL();
    static std::string CASH_URL();
    static std::string TIME_UTL();

    // Exactly one callback runs per start, with the status already final; a later Init only
    // replaces the callbacks (and answers at once when the start has finished).
    static void Init(const InitInfo& info, OpenRdmSuccess success, OpenRdmFail fail);
    static void Init(const InitInfo& info, std::function<void()> onSuccess, std::function<void()> onFail);
    static RdmStatus GetRdmStatus();

    // Gated. Never credits; every call that reaches an event's rule counts for its throttle.
    static CanShowResult ShowCollectWithEvent(const std::string& currency, const std::string& name);
    // Credits an accepted result and saves the store; a refused result is ignored.
    static void CollectCash(const CanShowResult& result);
    static void AddCashWithType(CoinRuleType coinRuleType, const std::string& currency, double value);
    static double GetCash(const std::string& currency);
    static int GetDayActive();
    static int GetLevel();
    static int GetTollgate();
    static int GetShowAdNumber();
    static void SetLevel(int level);
    static void SetTollgate(int level);
    // Saved before it returns, like every write that gates cash.
    static void IncShowAdNumber();

    // Gated; nothing when closed. Items belong to the configuration (callers may set textId only).
    static std::optional<std::vector<std::string>> GetAllCurrency();
    static std::vector<RdmItem>* GetAllItems(const std::string& currency);
    static RdmItem* GetRdmItemByIndex(const std::string& currency, int index);

    // One server-time request owned by host (nullptr: the engine object's host). Seconds,
    // milliseconds truncated; an unreadable answer calls gtf with code -3.
    static void GetTimestampFromNetwork(RdmTaskHost* host, GetTimestampSuccess gts, GetTimestampFail gtf);
    // The seconds of a server-time answer ({"timestamp": milliseconds}), or nothing when it is
    // not one or its time lies outside [MIN_SERVER_TIME, MAX_SERVER_TIME): a clock that far off
    // is a fault, and the game's timers must not run from it.
    static constexpr int64_t MIN_SERVER_TIME = 1577836800;  // 2020-01-01T00:00:00Z
    static constexpr int64_t MAX_SERVER_TIME = 4102444800;  // 2100-01-01T00:00:00Z
    static std::optional<int64_t> ParseServerTime(std::string_view answer);

    // Gated: when closed nothing is sent and no callback runs. Otherwise exactly one callback
    // runs, never inside this call.
    static void SendReviewByItem(const std::string& email, const std::string& account, const RdmItem& item,
                                 ReviewSuccessDelegate success, ReviewFailDelegate fail);
    static void SendReviewWithAllAmount(const std::string& email, const std::string& account,
                                        const std::string& currency, ReviewSuccessDelegate success,
                                        ReviewFailDelegate fail);

    // The redeem whose outcome is still unknown (at most one: recorded before it is sent, so
    // also while its first answer is awaited), or nothing.
    static std::optional<RdmPendingRedeem> GetPendingRedeem();
    // Runs when a pending redeem is settled by a later answer (a retry of the same id, this run
    // or a later one). accepted: the balance has been reduced, detail is the review id and
    // timestamp the server time; refused: nothing was deducted, detail is the refusal text.
    // An accepted redeem that settles while no listener is set is kept (encrypted store) and
    // handed to the next listener set, on a later frame; after a crash in the middle of a
    // listener call it may be handed over again, so a listener treats a request id it has
    // already handled as done.
    using RedeemSettledListener = std::function<void(const RdmPendingRedeem& redeem, bool accepted,
                                                     const std::string& detail, int timestamp)>;
    static void SetRedeemSettledListener(RedeemSettledListener listener);
    static const RedeemSettledListener& GetRedeemSettledListener();
};
