/*
 * Decides whether an event earns an award and how much, and keeps the throttle state between
 * calls. CanShowAndCount asks Judge first, draws an amount only if the throttle lets the call
 * through, and finally passes the outcome to Count.
 */
#include "reward_engine/EventPopManager.h"

#include <algorithm>

#include "platform/engine/Random.h"
#include "reward_engine/RdmBase.h"

CanShowResult BaseEventPopManager::CanShowAndCount(const std::string& currency, bool isFloat,
                                                   const ValueLimit& valueLimit, PopContext& ctx) {
    CanShowResult result;
    if (auto reason = Judge(ctx)) {
        result = CanShowResult::Fail(std::move(*reason));
    } else {
        CoinRuleType type = coinRule->GetCoinRuleType();
        double v = coinRule->GetValue(valueLimit, ctx.random);
        // An amount of 0 or less becomes a refusal, so Count sees no award and the throttle is not
        // restarted.
        if (v > 0) result = AddPickCondition(currency, isFloat, type, v);
        else result = CanShowResult::Fail("block by value " + RdmBase::DoubleToString(v));
    }
    Count(result, ctx);
    return result;
}

CanShowResult BaseEventPopManager::AddPickCondition(const std::string& currency, bool isFloat, CoinRuleType type,
                                                    double value) const {
    if (popRule.pickCondition == PickCondition::doubleRule)
        return CanShowResult::Success(currency, isFloat, PickCondition::doubleRule, type, value * 0.5);
    return CanShowResult::Success(currency, isFloat, popRule.pickCondition, type, value);
}

std::optional<std::string> EventWithRate::Judge(PopContext& ctx) {
    int r = ctx.random.range(0, 100);
    if (r < rate) return std::nullopt;
    return "block by rate " + std::to_string(r) + " " + std::to_string(rate);
}

std::optional<std::string> EventWithInterval::Judge(PopContext&) {
    if (coolDown == 0) return std::nullopt;
    return "block by interval " + std::to_string(coolDown);
}

void EventWithInterval::Count(const CanShowResult& result, PopContext&) {
    // With interval 2, an award sets coolDown to 2, the next two calls are refused while it falls
    // to 1 and then 0, and the third may pass.
    if (result.canShow) coolDown = interval;
    else coolDown = std::max(coolDown - 1, 0);
}

std::optional<std::string> EventWithCoolDown::Judge(PopContext& ctx) {
    // The comparison is strict: after an award at second 100 with interval 30, second 130 is still
    // refused and 131 passes.
    if (lastTs + interval < ctx.nowSeconds) return std::nullopt;
    return "block by time " + std::to_string(lastTs) + " " + std::to_string(interval) + " " +
           std::to_string(ctx.nowSeconds);
}

void EventWithCoolDown::Count(const CanShowResult& result, PopContext& ctx) {
    if (result.canShow) lastTs = ctx.nowSeconds;
}
