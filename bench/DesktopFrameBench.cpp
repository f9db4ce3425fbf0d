// Desktop frames with SDL's renderer in a real window: the whole frame (game update, drawing,
// present) while merge chains, a hammer or a rainbow blast run on a full board with their
// effects, or while cash icons fly into both counters. Needs a display (xvfb-run).
//
// "CPU" is the main thread's: the game's update and draw traversal, the renderer's batching
// and the driver's work on that thread. Under Xvfb the GL driver is a software rasteriser whose
// worker threads stand in for a phone's GPU; their time is shown apart as "rasterMs" (process
// CPU minus main thread, per frame). "maxFrameMs" is the main thread's slowest frame. A first,
// untimed run rasterises the texts and has the driver build its pipelines.
//
// BM_DesktopFrameVsBareLoop puts a yardstick beside the game in the same run and window: after
// each game frame, a bare SDL loop (BareLoop.h) draws the same number of shapes and texts in
// the same places as plain SDL calls and presents, then once more with the shapes batched.
// "gameMs", "bareMs" and "batchedMs" are the main thread's CPU per frame of each (means;
// "...MedianMs" the medians), "ratio" and "ratioBatched" the game's median over the bare
// loop's; "...RasterMs" the rest of the process's CPU per frame of each (the GL driver's
// threads); "shapes" and "texts" what a frame draws; "triangles", "batches" what
// the game's frames sent the driver besides the kept pixels, "keptShare" the share of frames
// that copied them.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "BareLoop.h"
#include "BoosterStarts.h"

#include "app/Driver.h"
#include "app/EventManager.h"
#include "app/RdmHelper.h"
#include "app/GameSetup.h"
#include "app/LineSource.h"
#include "app/PrefKeys.h"
#include "board/BoosterHelper.h"
#include "board/GameController.h"
#include "cashout/UIDirectorCashAM.h"
#include "cashout/UIDirectorCashPP.h"
#include "platform/PrefStore.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/sdl/SdlBackend.h"
#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmSdk.h"

namespace {

using Json = app::Driver::Json;

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The whole game in a window, booted to an idle board in the game scene.
class DesktopGame {
public:
    DesktopGame() {
        services_.plain = &plain_;
        services_.encrypted = &secure_;
        platform::setServices(&services_);
        // A returning player: the one-time tutorial would dim the board for the whole run.
        plain_.setInt(PrefKeys::TUT_GAMEPLAY, 1);
        platform::BackendConfig cfg;
        cfg.audio = false;
        cfg.vsync = false;  // measure the frame, not the wait for the display
        if (!backend_.init(cfg)) return;
        services_.system = backend_.system();
        world_.emplace(engine::WorldConfig{9});
        world_->setTextMetrics(backend_.textMetrics());
        driver_.emplace(lines_, answers_, app::Driver::Host{});
        app::setupGame(*world_);
        world_->loadSceneNow(app::FIRST_SCENE);
        while (world_->scenes().activeScene() != "Game" || !idle()) frame();
        ready_ = true;
    }
    ~DesktopGame() {
        RdmSdk::Destroy();
        RdmHelper::isRdmEnabled = false;
        if (world_) {
            driver_.reset();
            world_.reset();
            backend_.shutdown();
        }
        platform::setServices(nullptr);
    }
    bool ready() const { return ready_; }
    static bool idle() { return GameController::instance && GameController::instance->cellState == CellState::Idle; }
    void frame() {
        world_->frame(1.0 / 60);
        backend_.pumpEvents(*world_);
        backend_.present(*world_);
    }
    void command(const char* json) { driver_->execute(Json::parse(json)); }
    platform::sdl::SdlBackend& backend() { return backend_; }
    engine::World& world() { return *world_; }
    // The cash features on: the engine open on the local server's full profile, the gate open.
    void openCash() {
        const std::string path = std::string(QUINTILE_SOURCE_DIR) + "/tools/reward_server/profiles/full.json";
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        RdmSdk::Create().LoadConfigFinish(RdmConfig::Parse(text.str()));
        RdmHelper::isRdmEnabled = true;
        EventManager::TriggerEvent(RdmStatusChangedEvent{});
        frame();
    }

private:
    platform::MemoryPrefStore plain_, secure_;
    platform::Services services_;
    platform::sdl::SdlBackend backend_;
    std::optional<engine::World> world_;
    std::istringstream none_;
    app::LineSource lines_{none_};
    std::ostringstream answers_;
    std::optional<app::Driver> driver_;
    bool ready_ = false;
};

// Runs frames, restarting the scenario (untimed) whenever it is over (by default: the board is
// idle again).
void runFrames(benchmark::State& state, const std::function<void(DesktopGame&)>& start,
               const std::function<bool()>& over = &DesktopGame::idle) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    DesktopGame game;
    if (!game.ready()) {
        state.SkipWithError("no window");
        return;
    }
    start(game);
    while (!over()) game.frame();
    long runs = 0, frames = 0;
    double slowest = 0, raster = 0;
    for (auto _ : state) {
        if (over()) {
            state.PauseTiming();
            start(game);
            ++runs;
            state.ResumeTiming();
        }
        const double t0 = cpuMs(CLOCK_THREAD_CPUTIME_ID), p0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        game.frame();
        const double t = cpuMs(CLOCK_THREAD_CPUTIME_ID) - t0;
        slowest = std::max(slowest, t);
        raster += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - p0 - t;
        ++frames;
    }
    state.counters["maxFrameMs"] = slowest;
    state.counters["rasterMs"] = frames ? raster / static_cast<double>(frames) : 0;
    state.counters["runs"] = static_cast<double>(runs);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Game frames, each followed by a frame of the bare loop drawing what the game's frame drew.
void runFramesAgainstBareLoop(benchmark::State& state, const std::function<void(DesktopGame&)>& start) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    DesktopGame game;
    if (!game.ready()) {
        state.SkipWithError("no window");
        return;
    }
    bare::Loop loop(game.backend().sdlRenderer());
    start(game);
    while (!DesktopGame::idle()) game.frame();
    std::vector<double> gameMs, bareMs, batchedMs;
    double gameRaster = 0, bareRaster = 0, batchedRaster = 0;
    size_t shapes = 0, texts = 0, triangles = 0, batches = 0, copied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (DesktopGame::idle()) start(game);
        if (gameMs.size() % 30 == 0) {
            // What the game draws now, as the bare loop will draw it.
            platform::sdl::SdlRenderer& r = *game.backend().renderer();
            bare::Recorder rec(r.pixelsPerUnit(), r.viewport());
            game.world().render(rec);
            loop.prepare(rec.draws);
            shapes = rec.shapes(), texts = rec.texts();
        }
        state.ResumeTiming();
        // Each frame's main-thread CPU, and the rest of the process's (the GL driver's threads).
        auto timed = [](std::vector<double>& ms, double& raster, const std::function<void()>& f) {
            const double t0 = cpuMs(CLOCK_THREAD_CPUTIME_ID), p0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
            f();
            const double t = cpuMs(CLOCK_THREAD_CPUTIME_ID) - t0;
            ms.push_back(t);
            raster += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - p0 - t;
        };
        timed(gameMs, gameRaster, [&] { game.frame(); });
        const auto& sent = game.backend().renderer()->lastFrame();
        triangles += sent.triangles, batches += sent.batches, copied += sent.keptCopied;
        timed(bareMs, bareRaster, [&] { loop.frame(); });
        timed(batchedMs, batchedRaster, [&] { loop.frame(true); });
    }
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0 : sum / static_cast<double>(v.size());
    };
    state.counters["gameMs"] = mean(gameMs);
    state.counters["bareMs"] = mean(bareMs);
    state.counters["gameMedianMs"] = median(gameMs);
    state.counters["bareMedianMs"] = median(bareMs);
    state.counters["batchedMs"] = mean(batchedMs);
    state.counters["batchedMedianMs"] = median(batchedMs);
    state.counters["ratio"] = median(bareMs) > 0 ? median(gameMs) / median(bareMs) : 0;
    state.counters["ratioBatched"] = median(batchedMs) > 0 ? median(gameMs) / median(batchedMs) : 0;
    state.counters["shapes"] = static_cast<double>(shapes);
    state.counters["texts"] = static_cast<double>(texts);
    // The game's frames: triangles and batches sent, and how often the kept pixels served.
    const double frames = std::max<double>(1, static_cast<double>(gameMs.size()));
    state.counters["triangles"] = static_cast<double>(triangles) / frames;
    state.counters["batches"] = static_cast<double>(batches) / frames;
    state.counters["keptShare"] = static_cast<double>(copied) / frames;
    state.counters["gameRasterMs"] = gameRaster / frames;
    state.counters["bareRasterMs"] = bareRaster / frames;
    state.counters["batchedRasterMs"] = batchedRaster / frames;
}

// Columns of 3-2-3 keep a tap merging and the refills cascading.
constexpr const char* kChainBoard =
    R"({"cmd":"set_board","numbers":[[1,2,1,2,1],[3,3,2,3,3],[1,2,1,2,1],[3,3,2,3,3],[1,2,1,2,1]]})";
// Nothing merges, before or after the refill: the hammer's and the blast's own frames.
constexpr const char* kQuietBoard =
    R"({"cmd":"set_board","numbers":[[1,2,3,4,5],[6,7,8,9,10],[11,12,13,14,15],[16,17,18,19,20],[21,22,23,24,25]]})";
constexpr const char* kQuietDrops =
    R"({"cmd":"queue_drops","numbers":[31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55]})";

void BM_DesktopFrameDuringChains(benchmark::State& state) {
    runFrames(state, [](DesktopGame& g) {
        g.command(kChainBoard);
        g.command(R"({"cmd":"tap","row":1,"col":2})");
    });
}
BENCHMARK(BM_DesktopFrameDuringChains)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_DesktopFrameVsBareLoopDuringChains(benchmark::State& state) {
    runFramesAgainstBareLoop(state, [](DesktopGame& g) {
        g.command(kChainBoard);
        g.command(R"({"cmd":"tap","row":1,"col":2})");
    });
}
// One game for the whole run: 1,500 frames of each, about half a minute of chains.
BENCHMARK(BM_DesktopFrameVsBareLoopDuringChains)->Unit(benchmark::kMillisecond)->Iterations(1500);

void BM_DesktopFrameDuringHammer(benchmark::State& state) {
    runFrames(state, [](DesktopGame& g) {
        g.command(kQuietBoard);
        g.command(kQuietDrops);
        BoosterHelper::addOne(BoosterType::Hammer);
        benchstart::hammer(*GameController::instance);
    });
}
BENCHMARK(BM_DesktopFrameDuringHammer)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_DesktopFrameDuringRainbowBlast(benchmark::State& state) {
    runFrames(state, [](DesktopGame& g) {
        g.command(kQuietBoard);
        g.command(kQuietDrops);
        benchstart::rainbowBlast(*GameController::instance);
    });
}
BENCHMARK(BM_DesktopFrameDuringRainbowBlast)->Unit(benchmark::kMillisecond)->MinTime(3);

// 30 cash icons flying into each of the two counters while both labels count up.
void BM_DesktopFrameDuringCashFlyIn(benchmark::State& state) {
    runFrames(
        state,
        [](DesktopGame& g) {
            if (!RdmHelper::isRdmEnabled) g.openCash();
            for (UIDirectorCash* c : {static_cast<UIDirectorCash*>(UIDirectorCashPP::instance()),
                                      static_cast<UIDirectorCash*>(UIDirectorCashAM::instance())})
                if (c) c->showCollectingFx({540, 960}, 0.5, 30);
            g.frame();  // the first icons are out
        },
        [] { return UIDirectorCash::flyingIconCount() == 0; });
}
BENCHMARK(BM_DesktopFrameDuringCashFlyIn)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
