#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PrefStore.h"
#include "platform/engine/Random.h"
#include "reward_engine/CanShowResult.h"
#include "reward_engine/RdmAchievementManager.h"
#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmPopManager.h"

// The reward engine of one simulated player, in-process: the real pop managers, cash and coin
// rules and achievement counters over the engine's store, with the profile for configuration
// (no server) and the simulator's clock. The store is a memory store that belongs to the
// player; while the player plays it is the process's plain store, as on a device.
namespace economy {

class SimEngine {
public:
    explicit SimEngine(const RdmConfig& config);
    ~SimEngine();
    SimEngine(const SimEngine&) = delete;
    SimEngine& operator=(const SimEngine&) = delete;

    // The engine is open (the profile's isSuccess): the reward gate of the game.
    bool open() const { return config_.isSuccess; }
    // A launch: the engine object counts it, the server's time counts the day, and the pop
    // managers start afresh with their random stream seeded as the game seeds it from the
    // process seed.
    void launch(uint64_t processSeed, int64_t nowSeconds);

    // RdmApi::ShowCollectWithEvent at the given time.
    CanShowResult ask(const std::string& currency, const std::string& event, int64_t nowSeconds);
    // RdmApi::CollectCash: an accepted result is credited and saved, a refusal ignored.
    void collect(const CanShowResult& result);
    // One rewarded video watched in a cash feature (RdmApi::IncShowAdNumber).
    void countVideo();

    double cash(const std::string& currency) const;
    int videos() const;
    const std::vector<RdmItem>* items(const std::string& currency) const;
    // RdmItem::CanBuy over this player's counters.
    bool canBuy(const RdmItem& item) const;

private:
    const RdmConfig& config_;
    platform::MemoryPrefStore store_;
    platform::PrefStore* previous_ = nullptr;
    RdmAchievementManager achievements_;
    std::unique_ptr<RdmPopManager> pops_;
    engine::Random random_;
};

}  // namespace economy
