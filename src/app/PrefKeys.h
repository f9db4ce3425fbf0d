#pragma once
#include <string>
#include <string_view>

#include "app/Currency.h"
#include "app/Events.h"

// Every persistent key of the game, with the store that holds it. Patterns with "{0}"/"{1}"
// slots are filled by the helpers at the end; an enumeration fills its slot with the
// member's name. Each group is written by one owner only.
namespace PrefKeys {

// Settings (plain): float, float, int.
inline constexpr const char* SOUND_FX = "sound_fx";
inline constexpr const char* MUSIC = "music";
inline constexpr const char* VIBRATION = "vibration";

// High scores (encrypted): integer array text.
inline constexpr const char* LIST_HIGHSCORE = "list_highscore";

// Boot (plain): int.
inline constexpr const char* SESSIONS = "sessions";
inline constexpr const char* CONSENT_AGREED = "consent_agreed";

// Online time, written at quit by boot and read by the daily reward (encrypted): int.
inline constexpr const char* OR_ONLINE_TIME = "or_online_time";
inline constexpr const char* OR_LAST_ONLINE_DATE = "or_last_online_date";

// The game on the board, written at every settled turn and booster, gone once the game ends
// (encrypted): text, a versioned record (board/SavedGame.h).
inline constexpr const char* SAVED_GAME = "saved_game";

// Boosters (encrypted): int; {0} = BoosterType name.
inline constexpr const char* BOOSTER = "booster_{0}";

// Free cash cards of the board (plain): 0/1 flags.
inline constexpr const char* FREE_CARD_PP = "free_card_pp";
inline constexpr const char* FREE_CARD_AM = "free_card_am";

// One-time tutorials (plain): int flags, 0 until the tutorial has been started once, then 1
// (set when it starts, so an interrupted one is not shown again). Started by, and template:
inline constexpr const char* TUT_GAMEPLAY = "tut_gameplay";        // the board, 1.5 s after a deal: TutorialGameplay
inline constexpr const char* TUT_CASHOUT_PP = "tut_cashout_pp";    // the first PayPal cash-out popup: its own hint
inline constexpr const char* TUT_24H_MENU = "tut_24h_menu";        // loadOneTimeTutorial: "Tutorial24hMenu"
inline constexpr const char* TUT_FREE_PP = "tut_free_pp";          // loadOneTimeTutorial: "TutorialFreePP"
inline constexpr const char* TUT_OPEN_24H_AM = "tut_open_24h_am";  // loadOneTimeTutorial: "TutorialOpen24hAM"

// Reward engine store (plain): every key starts with the prefix; the index lists them.
inline constexpr const char* RDM_PREFIX = "RDM_";
inline constexpr const char* RDM_ALL_KEYS = "RDM_all_keys";

// Server time (encrypted): int, text. Marked server timestamps use keys chosen by their callers.
inline constexpr const char* LAST_SERVER_TIMESTAMP = "last_server_timestamp";
inline constexpr const char* LAST_REQUESTED_STIME_LOCAL_TIME = "last_requested_stime_local_time";

// Cash-out item records (encrypted): {0} = Currency name, {1} = item index.
inline constexpr const char* RDM_ITEM_STATUS = "rdm_item_status{0}{1}";
inline constexpr const char* RDM_DATE_START_ORDER = "rdm_date_start_order{0}{1}";
inline constexpr const char* RDM_DATE_START_DELIVERY = "rdm_date_start_delivery{0}{1}";
inline constexpr const char* RDM_DATE_REDEEMED = "rdm_date_redeemed{0}{1}";
inline constexpr const char* RDM_NUM_ADS_ON_ORDER = "rdm_num_ads_on_order{0}{1}";
inline constexpr const char* RDM_NUM_ADS_ON_DELIVERY = "rdm_num_ads_on_delivery{0}{1}";
inline constexpr const char* RDM_NUM_ADS_ON_STATUS_LOGIN = "rdm_num_ads_on_status_login{0}{1}";
inline constexpr const char* RDM_NUM_BREAK_PB_ON_DELIVERY = "rdm_num_break_pb_on_delivery{0}{1}";
inline constexpr const char* LAST_DATE_STATUS_LOGIN = "last_date_status_login{0}{1}";
inline constexpr const char* DAY_LOGGEDIN_STATUS_LOGIN = "day_loggedin_status_login{0}{1}";
inline constexpr const char* BREAK_PIGGY_BANK_NUMBER = "break_piggy_bank_number";

// 24-hour redeem records (encrypted): {0} = Currency name.
inline constexpr const char* RDM_24H_STATUS = "rdm_24h_status{0}";
inline constexpr const char* DATE_START24H_REDEEMED = "date_start24h_redeemed{0}";
inline constexpr const char* DATE_START24H_REDEEMED_STIME = "date_start24h_redeemed_stime{0}";
inline constexpr const char* DATE_START24H_PENDING = "date_start24h_pending{0}";
inline constexpr const char* DATE_START24H_PENDING_STIME = "date_start24h_pending_stime{0}";
inline constexpr const char* DATE_START24H_PROCESSING = "date_start24h_processing{0}";
inline constexpr const char* DATE_START24H_SUCCESSFULL = "date_start24h_successfull{0}";
inline constexpr const char* REDEEM_EMAIL_24H = "24h_redeem_email{0}";
inline constexpr const char* AMOUNT_CASHOUT_24H = "amount_cashout_24h{0}";  // double
inline constexpr const char* RDM_NUM_ADS_ON_24H_PENDING = "rdm_num_ads_on_24h_pending{0}";
inline constexpr const char* RDM_NUM_ADS_ON_24H_PROCESSING = "rdm_num_ads_on_24h_processing{0}";
inline constexpr const char* RDM_NUM_ADS_ON_STATUS_LOGIN_24 = "rdm_num_ads_on_status_login_24{0}";
inline constexpr const char* LAST_DATE_STATUS_LOGIN_24 = "last_date_status_login_24{0}";
inline constexpr const char* DAY_LOGGEDIN_STATUS_LOGIN_24 = "day_loggedin_status_login_24{0}";

// 24-hour introduction flag (plain): int.
inline constexpr const char* INTRODUCE_24H_AM = "introduce_24h_am";

// Daily reward (encrypted): int.
inline constexpr const char* SIGNED_DAY = "signed_day";
inline constexpr const char* OR_CLAIMED_INDEX = "or_claimed_index";
inline constexpr const char* OR_CLAIM_DATE = "or_claim_date";

// Timed rewards (encrypted): int; {0} = TimedRewardId name.
inline constexpr const char* TR_LAST_CLAIM_TIMESTAMP = "tr_last_claim_timestamp_{0}";
inline constexpr const char* TR_REMAINING_REWARD_COUNT = "tr_remaining_reward_count_{0}";

// Missions (encrypted): text, marked server timestamp, int, int ({0} = MissionType name, {1} = day).
inline constexpr const char* DATE_START_3DAYMISSION = "date_start_3daymission";
inline constexpr const char* DATE_START_3DAYMISSION_STIME = "date_start_3daymission_stime";
inline constexpr const char* MISSION_PROGRESS_ENUM_3DAY = "3day_mission_progress_enum";
inline constexpr const char* TASK_PROGRESS = "task_progress{0}{1}";

// Diamonds (encrypted): int.
inline constexpr const char* DIAMONDS = "diamonds";

// Rating prompt (plain): int.
inline constexpr const char* DATE_REQUEST_RATING = "date_request_rating";
inline constexpr const char* RATING_ALREADY_RATED = "rating_already_rated";

// Fills every "{0}" with a0 and every "{1}" with a1 (plain text replacement).
inline std::string fillKey(std::string_view pattern, std::string_view a0, std::string_view a1 = {}) {
    std::string out;
    out.reserve(pattern.size() + a0.size() + a1.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
            (pattern[i + 1] == '0' || pattern[i + 1] == '1')) {
            out += pattern[i + 1] == '0' ? a0 : a1;
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

inline std::string boosterKey(BoosterType type) { return fillKey(BOOSTER, enumName(type)); }

// Cash-out item record key, e.g. itemKey(RDM_ITEM_STATUS, Currency::PayPal, 1) = "rdm_item_statusPayPal1".
inline std::string itemKey(std::string_view pattern, Vantor::Currency currency, int itemIndex) {
    return fillKey(pattern, enumName(currency), std::to_string(itemIndex));
}

// 24-hour record key, e.g. currencyKey(RDM_24H_STATUS, Currency::Amazon) = "rdm_24h_statusAmazon".
inline std::string currencyKey(std::string_view pattern, Vantor::Currency currency) {
    return fillKey(pattern, enumName(currency));
}

// Timed reward key from the TimedRewardId member name, e.g. "tr_last_claim_timestamp_DailyReward".
inline std::string timedRewardKey(std::string_view pattern, std::string_view rewardIdName) {
    return fillKey(pattern, rewardIdName);
}

// Mission task progress from the MissionType member name and the day index.
inline std::string taskProgressKey(std::string_view missionTypeName, int day) {
    return fillKey(TASK_PROGRESS, missionTypeName, std::to_string(day));
}

}  // namespace PrefKeys
