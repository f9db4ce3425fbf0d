// Desktop frames with SDL's renderer in a real window: the whole frame (game update, drawing,
// present) while merge chains, a hammer or a rainbow blast run on a full board with their
// effects, or while cash icons fly into both counters. Needs a display (xvfb-run).
//
// "CPU" is the main thread's: the game's update and draw traversal, the renderer's batching
// and the driver's work on that thread. Under Xvfb the GL driver is a software rasteriser whose
// worker threads stand in for a phone's GPU; their time is shown apart as "rasterMs" (process
// CPU minus main thread, per frame). "maxFrameMs" is the main thread's slowest frame. A first,
// untimed run rasterises the texts and has the driver build its pipelines.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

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
            if (!RdmSdk::instance) g.openCash();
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
