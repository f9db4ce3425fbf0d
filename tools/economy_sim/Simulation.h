#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlayerModel.h"
#include "SimPlayer.h"
#include "reward_engine/RdmConfig.h"

// N simulated players through D days under one reward configuration, and the report an
// operator reads before shipping it.
namespace economy {

struct SimOptions {
    std::string profileName;  // shown in the report
    int players = 1000;
    int days = 10;
    uint64_t seed = 1;
    PlayerModel model;
    // The first day's local midnight (UTC); the report does not depend on it beyond the calendar.
    int64_t firstDayEpoch = 1767571200;  // 2026-01-05T00:00:00Z, a Monday
};

// mean and nearest-rank percentiles of a sample.
struct Spread {
    double mean = 0, p10 = 0, p50 = 0, p90 = 0, p99 = 0;
};
Spread spreadOf(std::vector<double> values);

struct ItemFigure {
    std::string name;
    double price = 0;
    double canRedeemShare = 0;  // the balance and every condition reached at the end
};

struct CurrencyFigures {
    std::string currency;
    Spread cashPerPlayerDay;
    double totalCash = 0;
    double payoutPer1000Videos = 0;
    // The day (1-based) players reach the first item's price: p50 and p90 over all players,
    // nothing when that percentile never does within the run (or the currency has no item).
    std::optional<int> firstItemDayP50, firstItemDayP90;
    double neverReachShare = 0;  // 0 without an item
    std::vector<ItemFigure> items;
    std::vector<Spread> balanceByDay;  // at the end of each day
};

struct EventFigure {
    std::string name;
    std::string currency;
    EventTally tally;
    double cashShare = 0;  // of all cash awarded
};

struct Report {
    SimOptions options;
    long playerDays = 0;
    std::array<CurrencyFigures, 2> currencies;
    Spread videosPerPlayerDay;
    long videos = 0;
    long otherVideos = 0;  // watched outside the cash features (game-over double, mission restore)
    double videosPerDollar = 0;
    double payoutPer1000Videos = 0;
    std::vector<EventFigure> events;
    long sessions = 0, games = 0, taps = 0;

    nlohmann::ordered_json toJson() const;
    // The human-readable table.
    std::string toText() const;
};

// Runs the players one after another; the same options and profile give the same report.
Report simulate(const RdmConfig& config, const SimOptions& options);

// The profile as the engine reads it, or nothing (and *why) when it cannot be used.
std::optional<RdmConfig> loadProfile(const std::string& path, std::string* why);

}  // namespace economy
