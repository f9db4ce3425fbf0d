// Frames while a hammer and a rainbow blast clear a full board, headless: the game's update
// plus the draw traversal into a renderer that does nothing (the backend's own drawing is
// measured by the desktop frame benchmark). Each iteration is one 1/60 s frame; "maxFrameMs"
// is the slowest frame seen, which must stay well under 4 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "BoosterStarts.h"

#include "board/BoardRules.h"
#include "board/BoosterHelper.h"
#include "board/GameController.h"
#include "board/GameScene.h"
#include "platform/PrefStore.h"
#include "platform/Services.h"
#include "NullRenderer.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/GameUi.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

using benchgame::NullRenderer;

// A board where nothing merges, before and after a refill from the queue.
board::Grid spacedBoard(int base) {
    board::Grid g{};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) g[r][c] = base + 10 * (r * 5 + c);
    return g;
}

struct Scene {
    platform::MemoryPrefStore plain, secure;
    platform::Services services;
    std::unique_ptr<engine::World> w;
    GameController* gc = nullptr;
    NullRenderer renderer;

    Scene() {
        services.plain = &plain;
        services.encrypted = &secure;
        platform::setServices(&services);
        BoosterHelper::init();
        w = std::make_unique<engine::World>(engine::WorldConfig{3});
        w->sceneRoot()->add<CanvasGlobal>();
        buildGameScene(*w->sceneRoot());
        buildGameUi(*w->sceneRoot());
        gc = GameController::instance;
        while (gc->cellState != CellState::Idle) w->frame(kFrame);
    }
    ~Scene() {
        w.reset();
        platform::setServices(nullptr);
    }
    // A full board and enough queued drops for the whole refill.
    void fill() {
        gc->setBoard(spacedBoard(100));
        std::vector<int> drops;
        for (int i = 0; i < 25; ++i) drops.push_back(1000 + 10 * i);
        gc->queueDrops(drops);
    }
    double frame() {
        const auto t0 = std::chrono::steady_clock::now();
        w->frame(kFrame);
        w->render(renderer);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

template <class Start>
void runFrames(benchmark::State& state, Start start) {
    Scene s;
    double slowest = 0;
    long runs = 0;
    for (auto _ : state) {
        if (s.gc->cellState == CellState::Idle) {
            state.PauseTiming();
            s.fill();
            start(s);
            ++runs;
            state.ResumeTiming();
        }
        slowest = std::max(slowest, s.frame());
    }
    state.counters["maxFrameMs"] = slowest;
    state.counters["runs"] = static_cast<double>(runs);
}

void BM_HammerOnAFullBoardFrame(benchmark::State& state) {
    runFrames(state, [](Scene& s) { benchstart::hammer(*s.gc); });
}
BENCHMARK(BM_HammerOnAFullBoardFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);

void BM_RainbowBlastOnAFullBoardFrame(benchmark::State& state) {
    runFrames(state, [](Scene& s) { benchstart::rainbowBlast(*s.gc); });
}
BENCHMARK(BM_RainbowBlastOnAFullBoardFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
