// Entry point: parses flags, picks the backend, opens the stores and services, runs the game.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/Application.h"
#include "platform/DataDir.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ads/StandInAdSdk.h"
#include "platform/analytics/JsonlAnalytics.h"
#include "platform/engine/World.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/sdl/SdlFactory.h"
#include "platform/store/SqlitePrefStore.h"

// The stores, backend, ad objects, analytics and HTTP client are owned here, while services holds
// plain pointers to them, so they must outlive app::run(). After parsing, a setup step that fails
// returns 2; otherwise the exit code is the game's.
int main(int argc, char** argv) {
    CLI::App cli{"Quintile"};
    app::Options opt;
    std::string dataDir, rewardServer, rewardKey, rewardKeyFile;
    bool noRewardServer = false, noResume = false;
    cli.add_flag("--headless", opt.headless, "no window, no audio device, virtual clock");
    cli.add_option("--script", opt.script, "command script (JSON lines), - for standard input");
    cli.add_option("--data-dir", dataDir, "where stores, settings, logs and analytics live");
    auto* seedOpt = cli.add_option("--seed", opt.seed, "seed of the random source");
    cli.add_option("--reward-server", rewardServer, "base address of the reward server");
    cli.add_option("--reward-key", rewardKey, "the reward server's 16-character key");
    cli.add_option("--reward-key-file", rewardKeyFile, "a file (mode 0600) whose first line is that key");
    cli.add_flag("--no-reward-server", noRewardServer, "start without a reward server");
    cli.add_flag("--no-resume", noResume, "always deal a new game: neither play on nor keep an unfinished one");
    cli.add_flag("--virtual-time", opt.virtualTime, "with a window: fixed 1/60 s frames");
    cli.add_flag("--exit-after-first-frame", opt.exitAfterFirstFrame, "print when the first frame is shown, then quit");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports --help by throwing, so this prints either the help text or the error
        // and gives the matching exit code, 0 for help.
        return cli.exit(e);
    }
    // The count tells a seed given on the command line from the default, even when the two values
    // are equal.
    opt.seedGiven = seedOpt->count() > 0;

    if (dataDir.empty()) dataDir = platform::sdl::prefPath();
    // Must come before the log, settings and stores, which all live in this folder. A failure goes
    // to standard error because the log file is not open yet, and a warning is held back until it
    // is.
    const platform::DataDirResult folder = platform::prepareDataDir(dataDir);
    if (!folder.ok) {
        std::cerr << folder.error << "\n";
        return 2;
    }
    platform::log::openFile(dataDir + "/quintile.log");
    if (!folder.warning.empty()) platform::log::warn(folder.warning);

    platform::Services services;
    services.dataDir = dataDir;
    services.headless = opt.headless;
    services.settings = platform::Settings::load(dataDir + "/quintile.json");
    // Command-line values are applied after the settings file is loaded, so they win over it. An
    // empty string counts as not given.
    if (!rewardServer.empty()) services.settings.rewardServerUrl = rewardServer;
    if (!rewardKey.empty()) services.settings.rewardKey = rewardKey;
    // Handled after --reward-key, so the file's key wins when both are given. A key file that
    // cannot be read ends the start instead of falling back to another key.
    if (!rewardKeyFile.empty()) {
        std::string why;
        auto key = platform::readKeyFile(rewardKeyFile, &why);
        if (!key) {
            platform::log::error(why);
            return 2;
        }
        services.settings.rewardKey = *key;
    }
    // Comes last for the address, so this flag beats both --reward-server and the settings file.
    if (noRewardServer) services.settings.rewardServerUrl.clear();
    // The flag can only switch resuming off; without it the settings file decides.
    if (noResume) services.settings.resumeGame = false;

    std::string err;
    auto plain = platform::SqlitePrefStore::open(dataDir + "/prefs.db", &err);
    if (!plain) {
        platform::log::error("plain store: " + err);
        return 2;
    }
    auto secure = platform::SqlitePrefStore::openEncrypted(dataDir + "/secure.db", dataDir + "/secure.key", &err);
    if (!secure) {
        platform::log::error("encrypted store: " + err);
        return 2;
    }
    // services borrows the stores, while plain and secure keep ownership until main returns.
    services.plain = plain.get();
    services.encrypted = secure.get();
    // One store that had to start fresh is enough to set this.
    services.savedDataLost = plain->startedFresh() || secure->startedFresh();

    std::unique_ptr<platform::Backend> backend;
    if (opt.headless) backend = std::make_unique<platform::headless::HeadlessBackend>();
    else backend = platform::sdl::createBackend();
    platform::BackendConfig bc;
    bc.dataDir = dataDir;
    // A missing backend is caught before init() is called on it, so both failures end in the same
    // message.
    if (!backend || !backend->init(bc)) {
        platform::log::error("the window could not be opened (try --headless)");
        return 2;
    }
    services.audio = backend->audio();
    services.system = backend->system();
    services.haptics = backend->haptics();
    platform::StandInAdSdk adSdk(dataDir);
    adSdk.setDebug(services.settings.rdmDebug);
    services.adSdk = &adSdk;
    std::unique_ptr<platform::AdNetwork> adNetwork = platform::makeAdNetwork(opt.headless);
    services.adNetwork = adNetwork.get();
    platform::JsonlAnalytics analytics(dataDir + "/analytics.jsonl", [] {
        // The world is looked up on each call, since the analytics object is made before the game
        // runs; with no world the time is 0.
        auto* w = engine::World::currentOrNull();
        return w ? w->wallClock().epochSecondsPrecise() : 0.0;
    });
    services.analytics = &analytics;
    // Headless, each frame may wait a little for the network so loopback answers land within
    // a few frames; with a window the frame never waits on it.
    platform::CurlHttpClient::Options httpOptions;
    httpOptions.maxWaitSeconds = opt.headless ? 0.005 : 0.0;
    platform::CurlHttpClient http(
        [] {
            // Same lookup as for analytics, but with the time since startup, which a change of the
            // wall clock does not touch.
            auto* w = engine::World::currentOrNull();
            return w ? w->time().realtimeSinceStartup : 0.0;
        },
        httpOptions);
    services.http = &http;
    // Published only once the fields above are filled, so code that fetches the services during
    // the run finds them complete.
    platform::setServices(&services);

    int code = app::run(*backend, opt);

    // The services stay published during shutdown, then are withdrawn before the locals they point
    // to are destroyed. The log closes last, so the steps before it can still write to it.
    backend->shutdown();
    platform::setServices(nullptr);
    platform::log::closeFile();
    return code;
}
