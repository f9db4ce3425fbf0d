// The economy simulator's inner loop on one core: simulated player-days under the shipped full
// profile with the default player (three sessions of about 8 minutes a day), and the rules-only
// turn it is made of. Target: at least 10,000 player-days a minute ("player-days/min" counter,
// on the process CPU clock), which needs well over 1,000 turns a second.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "SimBoard.h"
#include "SimPlayer.h"
#include "Simulation.h"

namespace {

const RdmConfig& fullProfile() {
    static const RdmConfig config = [] {
        std::string why;
        auto c = economy::loadProfile(std::string(QUINTILE_SOURCE_DIR) + "/tools/reward_server/profiles/full.json", &why);
        if (!c) std::abort();
        return *c;
    }();
    return config;
}

// One player through ten days per iteration: the simulator's unit of work.
void BM_PlayerDays(benchmark::State& state) {
    const economy::PlayerModel model;
    std::map<std::string, economy::EventTally> tallies;
    uint64_t seed = 1;
    long days = 0;
    for (auto _ : state) {
        economy::SimPlayer player(fullProfile(), model, seed++, 1767571200, tallies);
        benchmark::DoNotOptimize(player.play(10));
        days += 10;
    }
    state.counters["player-days/min"] = benchmark::Counter(static_cast<double>(days) * 60, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayerDays)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// One rules-only turn: a tap that merges (or any tap when none does), its chain, blasts and
// cash tiles, and the turn end's draws; a new deal when the game is over.
void BM_RulesOnlyTurn(benchmark::State& state) {
    engine::Random rng(3);
    economy::SimBoard board;
    board.newGame(rng, 0);
    std::vector<board::Place> taps;
    long turns = 0;
    for (auto _ : state) {
        board.cashTiles(taps);
        if (taps.empty()) board.mergingTaps(taps);
        const board::Place p = taps.empty() ? board::Place{rng.range(0, 5), rng.range(0, 5)}
                                            : taps[static_cast<size_t>(rng.range(0, static_cast<int>(taps.size())))];
        const economy::TurnLog log = board.tap(p, rng);
        if (log.gameOver) {
            board.newGame(rng, 0);
        } else {
            benchmark::DoNotOptimize(board.takeCards(rng));
            board.coinFlyOut(rng, true);
        }
        ++turns;
    }
    state.counters["turns/s"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RulesOnlyTurn)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
