// The board's costs, headless: one whole turn (tap to stable board, about 1.5 s of game time
// in 1/60 s frames) should stay under 1 ms of CPU, and merges and refills must not make new
// tile objects (the "newTiles" counter stays 0). Turns by chain length show what a long chain
// costs: "turns/cpu-s" is the figure to read (items_per_second, on the process CPU clock).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "app/GameSetup.h"
#include "app/PrefKeys.h"
#include "board/BoardRules.h"
#include "board/Cell.h"
#include "board/GameController.h"
#include "board/GameScene.h"
#include "platform/engine/Input.h"
#include "NullRenderer.h"
#include "platform/engine/Renderer.h"
#include "platform/PrefStore.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/Popup.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

const board::Grid kThreeTwoThree = {{{5, 7, 6, 7, 5}, {6, 8, 5, 8, 6}, {5, 3, 2, 3, 5}, {6, 5, 6, 5, 6}, {5, 6, 5, 6, 5}}};

// The board scene alone (wholeGame false), or the whole game booted to its game scene, with
// its HUD, banner and the persistent canvas, as the headless binary runs it.
struct Game {
    std::unique_ptr<engine::World> w;
    GameController* gc = nullptr;
    bool whole = false;
    platform::MemoryPrefStore plain, secure;
    platform::headless::HeadlessBackend backend;
    platform::Services services;

    explicit Game(uint64_t seed, bool wholeGame = false) : whole(wholeGame) {
        if (whole) {
            services.plain = &plain;
            services.encrypted = &secure;
            services.audio = backend.audio();
            services.system = backend.system();
            services.haptics = backend.haptics();
            platform::setServices(&services);
            plain.setInt(PrefKeys::TUT_GAMEPLAY, 1);  // a returning player: no tutorial over the board
        }
        restart(seed);
    }
    ~Game() {
        w.reset();
        if (whole) platform::setServices(nullptr);
    }
    // A new game. The whole game keeps its stores from game to game, as a returning player's,
    // so the game left on the board is ended first: one cut off by the turn bound would
    // otherwise be resumed from its last settled turn and the same tap would replay the same
    // chain on every restart.
    void restart(uint64_t seed) {
        if (whole && w) GameController::endCurrentGame();
        w.reset();
        engine::WorldConfig cfg;
        cfg.seed = seed;
        w = std::make_unique<engine::World>(cfg);
        if (whole) {
            app::setupGame(*w);
            w->loadSceneNow(app::FIRST_SCENE);
            for (int i = 0; i < 60 * 60 && (w->scenes().activeScene() != "Game" || !GameController::instance); ++i) w->frame(kFrame);
        } else {
            buildGameScene(*w->sceneRoot());
        }
        gc = GameController::instance;
        untilIdle();
    }
    // A bound against a turn that never settles, far above the longest chains: a chain fed by
    // blasts in the whole game can run past a minute.
    static constexpr int kTurnBound = 60 * 60 * 10;
    int untilIdle() {
        int frames = 0;
        do {
            w->frame(kFrame);
            ++frames;
        } while (gc->cellState != CellState::Idle && gc->getLife() > 0 && frames < kTurnBound);
        // The whole game praises long chains and records with popups: the back key closes them,
        // as a player would.
        for (int tries = 0; whole && !Popup::activePopups().empty() && tries < 20; ++tries) {
            w->input().queueBack();
            for (int f = 0; f < 30; ++f, ++frames) w->frame(kFrame);
        }
        return frames;
    }
    void tap(int row, int col) {
        Cell* c = gc->cellAt(row, col);
        const engine::Vec2 p = c->worldPosition();
        w->input().pointerDown(w->root(), p);
        w->input().pointerUp(w->root(), p);
    }
};

// The same scripted one-step turn every time: tap, merge, refill, search, settle.
void BM_HeadlessTurnScripted(benchmark::State& state) {
    Game g(1);
    const int drops[] = {1, 2};
    long frames = 0;
    for (auto _ : state) {
        g.gc->setBoard(kThreeTwoThree);
        g.gc->queueDrops(drops);
        g.tap(2, 2);
        frames += g.untilIdle();
    }
    state.counters["frames/turn"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
    state.counters["newTiles"] = g.gc->cellsCreated() - GameController::CELL_POOL_SIZE;
}
BENCHMARK(BM_HeadlessTurnScripted)->Unit(benchmark::kMicrosecond);

// A board whose tap (the rules say) merges in a chain of at least minSteps steps, with the
// refill numbers that make it so: found by the rules alone over random small-number boards.
struct ChainTurn {
    board::Grid grid{};
    board::Place tap{};
    std::vector<int> drops;
    int steps = 0;
    board::Grid after{};
};

std::optional<ChainTurn> findChain(int minSteps, int maxSteps) {
    engine::Random rng(99);
    for (int attempt = 0; attempt < 200000; ++attempt) {
        ChainTurn t;
        for (auto& row : t.grid)
            for (int& n : row) n = rng.range(1, 5);
        std::vector<int> pool(400);
        for (int& n : pool) n = rng.range(1, 5);
        t.tap = {rng.range(0, 5), rng.range(0, 5)};
        // Nothing may merge before the tap.
        board::SearchWork w;
        std::vector<board::MergeGroup> groups;
        board::findGroupsWholeBoard(t.grid, w, groups);
        if (!groups.empty()) continue;
        board::Grid g = t.grid;
        board::BoardState s;
        std::deque<int> queued(pool.begin(), pool.end());
        engine::Random unused(1);
        const board::TurnResult r = board::playTurn(s, g, t.tap, unused, queued);
        if (r.steps < minSteps || r.steps > maxSteps) continue;
        t.drops.assign(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(pool.size() - queued.size()));
        t.steps = r.steps;
        t.after = g;
        return t;
    }
    return std::nullopt;
}

// One turn of a chain of the given length, again and again: args are the least and most steps,
// and 1 for the whole game (0: the board scene alone).
void BM_HeadlessTurnByChainLength(benchmark::State& state) {
    const std::optional<ChainTurn> turn = findChain(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!turn) {
        state.SkipWithError("no such chain found");
        return;
    }
    Game g(1, state.range(2) != 0);
    long frames = 0, replayed = 0;
    for (auto _ : state) {
        g.gc->setBoard(turn->grid);
        g.gc->queueDrops(turn->drops);
        g.tap(turn->tap.row, turn->tap.col);
        frames += g.untilIdle();
        replayed += g.gc->numbers() == turn->after;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["steps"] = turn->steps;
    state.counters["frames/turn"] = benchmark::Counter(static_cast<double>(frames) / n);
    // The controller played the rules' turn (its board ended as theirs): 1.
    state.counters["replayed"] = benchmark::Counter(static_cast<double>(replayed) / n);
    state.counters["turns/cpu-s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessTurnByChainLength)
    ->ArgsProduct({{1}, {1}, {0, 1}})
    ->Args({3, 4, 0})->Args({3, 4, 1})
    ->Args({5, 6, 0})->Args({5, 6, 1})
    ->Args({7, 8, 0})->Args({7, 8, 1})
    ->Args({9, 40, 0})->Args({9, 40, 1})
    ->Unit(benchmark::kMicrosecond);

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Turns of natural games: the hint tile when there is one (merges and chains), a new game on
// game over. Arg 1: the whole game. Long enough for many games in one process: the first and
// the last kWindow turns are also timed alone, and their figures must agree.
void BM_HeadlessTurnPlayed(benchmark::State& state) {
    constexpr long kWindow = 2000;
    uint64_t seed = 1;
    Game g(seed, state.range(0) != 0);
    long frames = 0, turns = 0, cut = 0, longest = 0;
    int newTiles = 0;
    const long total = static_cast<long>(state.max_iterations);
    double earlyCpu = 0, lateCpu = 0;
    long earlyFrames = 0, lateFrames = 0;
    for (auto _ : state) {
        if (g.gc->getLife() <= 0 || g.gc->cellState != CellState::Idle) {
            state.PauseTiming();
            newTiles += g.gc->cellsCreated() - GameController::CELL_POOL_SIZE;
            g.restart(++seed);
            state.ResumeTiming();
        }
        const double t0 = cpuSeconds();
        Cell* hint = g.gc->findTipCell();
        g.tap(hint ? hint->row : 0, hint ? hint->col : 0);
        const int f = g.untilIdle();
        const double spent = cpuSeconds() - t0;
        frames += f;
        longest = std::max<long>(longest, f);
        cut += f >= Game::kTurnBound;
        if (turns < kWindow) earlyCpu += spent, earlyFrames += f;
        if (turns >= total - kWindow) lateCpu += spent, lateFrames += f;
        ++turns;
    }
    newTiles += g.gc->cellsCreated() - GameController::CELL_POOL_SIZE;
    state.counters["frames/turn"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(turns));
    state.counters["newTiles"] = newTiles;
    state.counters["turns/cpu-s"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kIsRate);
    // Turns that reached the bound (0: every turn was played to its end), and the longest one.
    state.counters["games"] = static_cast<double>(seed);
    state.counters["cutTurns"] = static_cast<double>(cut);
    state.counters["longestTurn/s"] = static_cast<double>(longest) * kFrame;
    if (turns >= 2 * kWindow) {
        state.counters["early turns/cpu-s"] = static_cast<double>(kWindow) / earlyCpu;
        state.counters["late turns/cpu-s"] = static_cast<double>(kWindow) / lateCpu;
        state.counters["late/early frames"] = static_cast<double>(lateFrames) / static_cast<double>(earlyFrames);
    }
}
// Many games in one process: 20,000 turns are some 450 games of the whole game (800 of the
// board scene alone).
BENCHMARK(BM_HeadlessTurnPlayed)->Arg(0)->Arg(1)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// The rules alone, as a bot or the economy simulator plays them.
void BM_RulesTurn(benchmark::State& state) {
    engine::Random rng(3);
    for (auto _ : state) {
        board::Grid g = kThreeTwoThree;
        board::BoardState s;
        std::deque<int> none;
        benchmark::DoNotOptimize(board::playTurn(s, g, {2, 2}, rng, none));
    }
}
BENCHMARK(BM_RulesTurn);

using benchgame::NullRenderer;

// Game-side cost of drawing a frame mid-chain (tiles bursting, marks rising) into a renderer
// that does nothing: the traversal and the widgets' own work, without a backend.
void BM_DrawFrameMidChain(benchmark::State& state) {
    Game g(1);
    g.gc->setBoard(kThreeTwoThree);
    g.tap(2, 2);
    for (int i = 0; i < 36; ++i) g.w->frame(kFrame);  // 0.6 s: bursting, fading, "$" marks rising
    NullRenderer r;
    for (auto _ : state) g.w->render(r);
    state.counters["drawCalls"] = benchmark::Counter(static_cast<double>(r.calls) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DrawFrameMidChain)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
