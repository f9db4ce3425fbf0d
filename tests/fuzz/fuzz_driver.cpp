// The driver's command lines, one input a script: each line parsed and run against the whole
// game, headless, with the frames the timed commands ask for (a bounded number per script).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzHost.h"
#include "app/Driver.h"
#include "app/GameSetup.h"
#include "app/LineSource.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

struct Game {
    fuzzhost::Host host;
    platform::headless::HeadlessBackend backend;
    Game() {
        auto& s = host.services();
        s.audio = backend.audio();
        s.system = backend.system();
        s.haptics = backend.haptics();
        s.settings.rewardServerUrl.clear();  // the reward gate stays closed: no exchange to answer
        host.world().setTextMetrics(backend.textMetrics());
        app::setupGame(host.world());
        host.world().loadSceneNow(app::FIRST_SCENE);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the game's nodes outlive the statics their teardown would reach at exit.
    static Game& game = *new Game;
    auto in = std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size));
    app::LineSource lines(std::move(in));
    std::ostringstream answers;
    app::Driver driver(lines, answers, app::Driver::Host{});
    for (int frame = 0; frame < 240; ++frame) {
        if (driver.pump(false) == app::Driver::Step::Finished || driver.quitRequested()) break;
        game.host.world().frame(1 / 60.f);
        driver.afterFrame(1 / 60.0);
    }
    return 0;
}
