// The driver's command lines, one input a script: each line parsed as the driver parses it and
// run against the whole game, headless, with the frames a timed command asks for (a bounded
// number per line). Lines go straight to the driver: a line source per input would start a
// reader thread per input.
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
    static app::LineSource& noLines = *new app::LineSource(std::make_unique<std::istringstream>());
    std::ostringstream answers;
    app::Driver driver(noLines, answers, app::Driver::Host{});
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(script, line) && !driver.quitRequested()) {
        const auto cmd = app::Driver::Json::parse(line, nullptr, false);
        if (cmd.is_discarded()) continue;  // answered "not JSON" before anything runs
        driver.execute(cmd);
        for (int frame = 0; frame < 60 && driver.pump(false) == app::Driver::Step::RunFrame; ++frame) {
            game.host.world().frame(1 / 60.f);
            driver.afterFrame(1 / 60.0);
        }
    }
    return 0;
}
