#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "reward_engine/CanShowResult.h"
#include "reward_engine/CoinRule.h"
#include "reward_engine/RdmConfig.h"

namespace engine {
class Random;
}

// What a collect question may consult besides the rules: the process's random source and
// the device clock in whole seconds. Tests pass their own.
struct PopContext {
    engine::Random& random;
    int64_t nowSeconds = 0;
};

// Answers one event name of one currency and throttles it.
class EventPopManager {
public:
    virtual ~EventPopManager() = default;
    virtual const std::string& GetEventName() const = 0;
    // Every call counts as one occurrence of the event for the throttle, whatever the answer.
    virtual CanShowResult CanShowAndCount(const std::string& currency, bool isFloat, const ValueLimit& valueLimit,
                                          PopContext& ctx) = 0;
};

class BaseEventPopManager : public EventPopManager {
public:
    BaseEventPopManager(PopRule rule, std::unique_ptr<CoinRule> coin) : popRule(std::move(rule)), coinRule(std::move(coin)) {}
    PopRule popRule;
    std::unique_ptr<CoinRule> coinRule;

    const std::string& GetEventName() const override { return popRule.eventName; }
    CanShowResult CanShowAndCount(const std::string& currency, bool isFloat, const ValueLimit& valueLimit,
                                  PopContext& ctx) override;
    // The refusal reason, or nothing when the throttle lets the call through.
    virtual std::optional<std::string> Judge(PopContext& ctx) = 0;
    virtual void Count(const CanShowResult& result, PopContext& ctx) = 0;
    // doubleRule halves the amount, so that the doubled total equals the coin amount.
    CanShowResult AddPickCondition(const std::string& currency, bool isFloat, CoinRuleType type, double value) const;
};

// "event_with_rate": passes `rate` calls in a hundred, independently of earlier calls.
class EventWithRate : public BaseEventPopManager {
public:
    EventWithRate(PopRule rule, std::unique_ptr<CoinRule> coin, int rate_)
        : BaseEventPopManager(std::move(rule), std::move(coin)), rate(rate_) {}
    int rate;
    std::optional<std::string> Judge(PopContext& ctx) override;
    void Count(const CanShowResult&, PopContext&) override {}
};

// "event_with_interval": after each award refuses exactly `interval` further calls.
class EventWithInterval : public BaseEventPopManager {
public:
    EventWithInterval(PopRule rule, std::unique_ptr<CoinRule> coin, int interval_)
        : BaseEventPopManager(std::move(rule), std::move(coin)), interval(interval_) {}
    int interval;
    int coolDown = 0;
    std::optional<std::string> Judge(PopContext& ctx) override;
    void Count(const CanShowResult& result, PopContext& ctx) override;
};

// "event_with_cooldown": after an award refuses every call until more than `interval`
// seconds have passed.
class EventWithCoolDown : public BaseEventPopManager {
public:
    EventWithCoolDown(PopRule rule, std::unique_ptr<CoinRule> coin, int interval_)
        : BaseEventPopManager(std::move(rule), std::move(coin)), interval(interval_) {}
    int interval;
    int64_t lastTs = 0;
    std::optional<std::string> Judge(PopContext& ctx) override;
    void Count(const CanShowResult& result, PopContext& ctx) override;
};
