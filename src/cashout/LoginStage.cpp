/*
 * Counts login days from the running video total, a day's videos being that total minus the mark
 * left by the last counted visit.
 */
#include "cashout/LoginStage.h"

#include <algorithm>

namespace cashout {

int adsSince(int mark, int adTotal) { return mark < 0 ? 0 : adTotal - mark; }

LoginProgress startLoginStage(int adTotal, LocalSeconds now) { return {now, 1, adTotal}; }

LoginProgress visitLoginStage(const LoginProgress& p, int adTotal, LocalSeconds now) {
    if (calendarDay(now) <= calendarDay(p.lastDate)) return p;
    LoginProgress next = p;
    // With mark 200 and total 212, day 1 becomes day 2 and the mark moves to 212; the 2 extra
    // videos are not carried over.
    if (adsSince(p.adsMark, adTotal) >= LOGIN_ADS_PER_DAY) ++next.dayCount;
    next.adsMark = adTotal;
    next.lastDate = now;
    return next;
}

bool loginStageDone(const LoginProgress& p, int adTotal) {
    return p.dayCount >= LOGIN_DAYS && adsSince(p.adsMark, adTotal) >= LOGIN_ADS_PER_DAY;
}

int loginAdsShown(const LoginProgress& p, int adTotal) {
    return std::clamp(adsSince(p.adsMark, adTotal), 0, LOGIN_ADS_PER_DAY);
}

}  // namespace cashout
