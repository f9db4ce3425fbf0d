#pragma once
#include <string>

#include "reward_engine/CanShowResult.h"

// The collect flow's decisions as plain functions: what one answer of the reward engine leads
// to. RdmCurrencyHelper only carries the plan out (credits, popup, effects, onComplete).
namespace cashout {

struct CollectPlan {
    bool award = false;              // false: nothing to award; onComplete runs at once
    bool creditNow = false;          // RdmApi.CollectCash before anything shows
    bool openPopup = false;          // the card reward popup presents the award
    bool creditOnCollect = false;    // the popup's collect credits once more (ad; the double)
    double fxOnCollect = 0;          // the fly-in's amount when collected from the popup
    double countUpOnPlainClose = 0;  // popup closed without collecting, after a credit
    double countUpNow = 0;           // no popup: the plain count-up (nopop)
    bool refreshNow = false;         // credited behind a card popup already shown: counters only refreshed
    std::string log;                 // what to log besides the answer ("" for nothing)
};

// popupShown: a card reward popup is already on screen.
CollectPlan planCollect(const CanShowResult& result, bool popupShown);

// "==showCollectWithEvent== <currency> : <event> : <pick condition>"
std::string describeAnswer(const CanShowResult& result, const std::string& eventName);

}  // namespace cashout
