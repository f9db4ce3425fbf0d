// Desktop frames with SDL's renderer: the whole frame (game update and drawing) while merge
// chains run on a full board with their effects. Needs a display (xvfb-run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>

#include "app/Driver.h"
#include "app/GameSetup.h"
#include "app/LineSource.h"
#include "board/GameController.h"
#include "platform/PrefStore.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/sdl/SdlBackend.h"

namespace {

using Json = app::Driver::Json;

void BM_DesktopFrameDuringChains(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    platform::MemoryPrefStore plain, secure;
    platform::Services services;
    services.plain = &plain;
    services.encrypted = &secure;
    platform::setServices(&services);
    {
        platform::sdl::SdlBackend backend;
        platform::BackendConfig cfg;
        cfg.audio = false;
        if (!backend.init(cfg)) {
            state.SkipWithError("no window");
            platform::setServices(nullptr);
            return;
        }
        services.system = backend.system();
        engine::World world(engine::WorldConfig{9});
        world.setTextMetrics(backend.textMetrics());
        std::istringstream none;
        app::LineSource lines(none);
        std::ostringstream answers;
        app::Driver driver(lines, answers, {});
        app::setupGame(world);
        world.loadSceneNow(app::FIRST_SCENE);
        auto frame = [&] {
            world.frame(1.0 / 60);
            backend.pumpEvents(world);
            backend.present(world);
        };
        while (world.scenes().activeScene() != "Game" || !GameController::instance ||
               GameController::instance->cellState != CellState::Idle)
            frame();
        // Columns of 3-2-3 keep a tap merging and the refills cascading.
        const Json board = Json::parse(R"({"cmd":"set_board","numbers":[[1,2,1,2,1],[3,3,2,3,3],[1,2,1,2,1],[3,3,2,3,3],[1,2,1,2,1]]})");
        const Json tap = Json::parse(R"({"cmd":"tap","row":1,"col":2})");
        long chains = 0;
        for (auto _ : state) {
            if (GameController::instance && GameController::instance->cellState == CellState::Idle) {
                state.PauseTiming();
                driver.execute(board);
                driver.execute(tap);
                ++chains;
                state.ResumeTiming();
            }
            frame();
        }
        state.counters["turns"] = double(chains);
        backend.shutdown();
    }
    platform::setServices(nullptr);
}
BENCHMARK(BM_DesktopFrameDuringChains)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
