// Engine-layer costs: one frame of an idle game scene (and that it allocates nothing), and the
// desktop time from process start to the first presented frame.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "HeadlessGame.h"

#include "AllocCounter.h"

namespace {

using IdleGame = benchgame::HeadlessGame;

void BM_IdleGameSceneFrame(benchmark::State& state) {
    IdleGame g;
    for (int i = 0; i < 600; ++i) g.world.frame(1.f / 60.f);  // warm every cache
    long before = g_allocs.load();
    long frames = 0;
    for (auto _ : state) {
        g.world.frame(1.f / 60.f);
        ++frames;
    }
    long allocs = g_allocs.load() - before;
    state.counters["allocs_per_frame"] = benchmark::Counter(frames ? double(allocs) / frames : 0);
    if (g.world.scenes().activeScene() != "Game") state.SkipWithError("the game scene did not load");
}
BENCHMARK(BM_IdleGameSceneFrame)->Unit(benchmark::kMicrosecond);

// Wall time from fork to the first presented frame of the window, reported by the game.
void BM_DesktopFirstFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    for (auto _ : state) {
        char dir[] = "/tmp/quintile-bench-XXXXXX";
        if (!mkdtemp(dir)) {
            state.SkipWithError("mkdtemp");
            return;
        }
        std::string cmd = std::string(QUINTILE_BIN) + " --no-reward-server --exit-after-first-frame --data-dir " + dir +
                          " 2>/dev/null";
        auto t0 = std::chrono::steady_clock::now();
        FILE* p = popen(cmd.c_str(), "r");
        double presentedAt = -1, reported = -1;
        if (p) {
            if (std::fscanf(p, "first frame %lf", &presentedAt) != 1) presentedAt = -1;
            pclose(p);
        }
        // The game prints the steady clock of its first present; both clocks are the same.
        if (presentedAt > 0) reported = presentedAt - std::chrono::duration<double>(t0.time_since_epoch()).count();
        auto t1 = std::chrono::steady_clock::now();
        std::string rm = std::string("rm -rf ") + dir;
        if (std::system(rm.c_str()) != 0) {}
        if (reported < 0) {
            state.SkipWithError("the game did not report its first frame");
            return;
        }
        state.SetIterationTime(reported);
        state.counters["process_total_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
}
BENCHMARK(BM_DesktopFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
