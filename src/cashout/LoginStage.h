#pragma once
#include "cashout/CashOutDate.h"

// The login stage shared by cash-out items and the 24-hour redeem: five counted days, each a
// calendar day on which ten rewarded videos were watched and that was followed by a visit on a
// later day.
namespace cashout {

inline constexpr int LOGIN_DAYS = 5;
inline constexpr int LOGIN_ADS_PER_DAY = 10;

// Videos watched since a stage's mark: the engine's running total now minus the total stored
// when the stage started. No mark (a value below 0) counts as none watched.
int adsSince(int mark, int adTotal);

struct LoginProgress {
    LocalSeconds lastDate = 0;  // the last visit that was counted
    int dayCount = 0;
    int adsMark = -1;
    bool operator==(const LoginProgress&) const = default;
};

// The stage starts as its first counted day.
LoginProgress startLoginStage(int adTotal, LocalSeconds now);
// A visit: on a later calendar date than the last counted one, the day counts when ten videos
// were watched since the mark, and either way the next day's videos are counted from now. On
// the same date, or an earlier one (the clock was set back), nothing changes.
LoginProgress visitLoginStage(const LoginProgress& p, int adTotal, LocalSeconds now);
// Five days counted and ten videos since the mark.
bool loginStageDone(const LoginProgress& p, int adTotal);
// Videos of the current day for display, 0 to 10.
int loginAdsShown(const LoginProgress& p, int adTotal);

}  // namespace cashout
