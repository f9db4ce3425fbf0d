#include "cashout/CollectRules.h"

#include <cmath>
#include <string>

#include "app/Format.h"

namespace cashout {

CollectPlan planCollect(const CanShowResult& r, bool popupShown) {
    CollectPlan p;
    if (!r.canShow) {
        p.log = "fail to pop.reason is:" + r.reason;
        return p;
    }
    // An accepted answer worth nothing (a whole-unit currency rounds 0.7 down to 0) is no
    // award: no popup offering $0.00, no video for nothing.
    if (!std::isfinite(r.value) || r.value <= 0) {
        p.log = "nothing to award, value is " + app::formatString("{0}", r.value);
        return p;
    }
    const double v = r.value;
    switch (r.pickCondition) {
        case PickCondition::ad:
            if (popupShown) return p;
            p.award = p.openPopup = p.creditOnCollect = true;
            p.fxOnCollect = v;
            return p;
        case PickCondition::direct:
        case PickCondition::doubleRule: {
            const bool twice = r.pickCondition == PickCondition::doubleRule;
            p.award = p.creditNow = true;
            if (popupShown) {
                p.refreshNow = true;
                return p;
            }
            p.openPopup = true;
            p.creditOnCollect = twice;
            p.fxOnCollect = twice ? v * 2 : v;
            p.countUpOnPlainClose = v;
            return p;
        }
        case PickCondition::nopop:
            p.award = p.creditNow = true;
            p.countUpNow = v;
            return p;
    }
    // Outside the enumeration there is no name to give: the number says what came.
    p.log = "unknow pick condition " + std::to_string(static_cast<int>(r.pickCondition));
    return p;
}

std::string describeAnswer(const CanShowResult& r, const std::string& eventName) {
    return "==showCollectWithEvent== " + r.currency + " : " + eventName + " : " + PickConditionName(r.pickCondition);
}

}  // namespace cashout
