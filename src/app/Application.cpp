/*
 * Owns the life of one game run: creates the world, picks a command source, loads the first scene,
 * loops over frames and finally saves and tears down. Within a frame the order is window events,
 * script commands, world step, the driver's follow-up, then drawing, so a command takes effect in
 * the frame that follows it. Failure to open the script or load the scene gives exit code 2.
 */
#include "app/Application.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/Driver.h"
#include "app/GameSetup.h"
#include "app/LineSource.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/engine/World.h"

namespace app {

namespace {
uint64_t timeSeed() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ 0x51A7E5EEDull;
}
}  // namespace

int run(platform::Backend& backend, const Options& opt) {
    engine::WorldConfig cfg;
    cfg.seed = opt.seedGiven ? opt.seed : timeSeed();
    cfg.virtualTime = true;  // the wall clock follows the run clock; real time drives it with a window
    engine::World world(cfg);
    world.setTextMetrics(backend.textMetrics());

    // Stays null with a window and no script; then no driver exists and the loop runs on window
    // events alone.
    std::unique_ptr<LineSource> lines;
    if (!opt.script.empty()) {
        if (opt.script == "-") {
            lines = std::make_unique<LineSource>(std::cin);
        } else {
            auto f = std::make_unique<std::ifstream>(opt.script);
            if (!*f) {
                platform::log::error("cannot open script " + opt.script);
                return 2;
            }
            lines = std::make_unique<LineSource>(std::move(f));
        }
    } else if (opt.headless) {
        lines = std::make_unique<LineSource>(std::cin);  // headless always takes commands
    }

    Driver::Host host;
    host.runClock = [&world] { return world.time().realtimeSinceStartup; };
    host.screenshot = [&](const std::string& path) { return backend.screenshot(world, path); };
    std::unique_ptr<Driver> driver;
    // Declared after the world and the line source it refers to, so it is destroyed before them.
    if (lines) driver = std::make_unique<Driver>(*lines, std::cout, host);

    if (auto* http = platform::services().http) world.addPoller([http] { http->poll(); });
    setupGame(world);
    if (!world.loadSceneNow(FIRST_SCENE)) {
        platform::log::error("no first scene");
        return 2;
    }

    const bool fixedStep = opt.headless || opt.virtualTime;
    const double step = 1.0 / 60.0;
    // Taken after the scene has loaded, so loading time does not count towards the first frame.
    double last = backend.seconds();
    bool windowOpen = true;
    while (true) {
        if (!opt.headless && !backend.pumpEvents(world)) {
            windowOpen = false;
            break;
        }
        if (driver) {
            // Headless there is nothing to draw: wait for the next command.
            if (driver->pump(opt.headless) == Driver::Step::Finished) break;
        }
        double now = backend.seconds();
        // Fixed steps make 60 frames exactly one second of game time, however long they really
        // take. In real time a clock that steps back gives 0, never a negative step.
        double dt = fixedStep ? step : std::max(0.0, now - last);
        last = now;
        world.frame(dt);
        if (driver) driver->afterFrame(dt);
        if (!opt.headless) {
            backend.present(world);
            if (opt.exitAfterFirstFrame) {
                double t = backend.firstPresentedAt();
                // The backend may have no presentation time yet; the steady clock stands in for
                // it.
                if (t <= 0) t = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
                std::printf("first frame %.6f\n", t);
                std::fflush(stdout);
                break;
            }
            if (!fixedStep) {
                int fps = world.targetFrameRate > 0 ? world.targetFrameRate : 60;
                // The wait is measured from the frame's start, so work is included: at 30 frames
                // per second, 10 ms of work leaves about 23 ms of sleep.
                backend.sleepUntil(now + 1.0 / fps);
            }
        }
        if (driver && driver->quitRequested()) break;
    }
    (void)windowOpen;
    // Quitting comes before the saves, so values written to the stores while the world shuts down
    // are still saved. The world itself lives until run returns, after teardownGame.
    world.quit();
    auto& s = platform::services();
    if (s.plain) s.plain->save();
    if (s.encrypted) s.encrypted->save();
    teardownGame();
    return 0;
}

}  // namespace app
