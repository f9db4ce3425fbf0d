// quintile-reward-server: the local reward server for development and tests.
//   quintile-reward-server --port P (--key-file F | --settings quintile.json | --key K) --config FILE --db FILE [--profiles DIR]
// The first line on stdout is the bound port; everything else goes to stderr.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <iostream>
#include <pthread.h>
#include <thread>

#include "ConfigLint.h"
#include "RewardServer.h"
#include "platform/Settings.h"

int main(int argc, char** argv) {
    CLI::App app{"Quintile local reward server (127.0.0.1 only)"};
    rewardserver::ServerOptions options;
    std::string settingsFile, keyFile;
    bool quiet = false;
    app.add_option("--port", options.port, "port to bind on 127.0.0.1 (0 picks a free one)")->check(CLI::Range(0, 65535));
    app.add_option("--key", options.key, "the 16-character AES key shared with the game");
    app.add_option("--key-file", keyFile, "a file (mode 0600) whose first line is the key");
    app.add_option("--settings", settingsFile, "quintile.json whose \"rewardKey\" is the key (when --key is not given)");
    app.add_option("--config", options.configFile, "configuration profile served at start")->required();
    app.add_option("--profiles", options.profilesDir, "folder of profiles for /admin/profile (default: the folder of --config)");
    app.add_option("--db", options.dbPath, "SQLite file of redeem requests")->required();
    app.add_flag("--quiet", quiet, "no per-request lines on stderr");
    CLI11_PARSE(app, argc, argv);

    if (options.key.empty() && (!keyFile.empty() || !settingsFile.empty())) {
        std::string why;
        auto key = !keyFile.empty() ? platform::readKeyFile(keyFile, &why)
                                    : rewardserver::keyFromSettingsFile(settingsFile, &why);
        if (!key) {
            std::cerr << "quintile-reward-server: " << why << "\n";
            return 2;
        }
        options.key = *key;
    }
    if (!rewardserver::isValidKey(options.key)) {
        std::cerr << "quintile-reward-server: a 16-character key (letters and digits) is required, from --key-file, --settings or --key\n";
        return 2;
    }
    options.logRequests = !quiet;

    // A profile the game would reject or misread is refused before serving it; warnings are
    // printed and the server starts.
    {
        std::ifstream in(options.configFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const economy::LintReport lint = economy::lintProfile(text.str());
        if (in && !lint.findings.empty()) std::cerr << "quintile-reward-server: " << options.configFile << ":\n" << lint.toText();
        if (in && lint.hasErrors()) {
            std::cerr << "quintile-reward-server: the profile has errors; not serving it\n";
            return 2;
        }
    }

    std::string why;
    auto server = rewardserver::RewardServer::create(options, &why);
    if (!server) {
        std::cerr << "quintile-reward-server: " << why << "\n";
        return 1;
    }
    const int port = server->bind();
    if (port < 0) {
        std::cerr << "quintile-reward-server: cannot bind 127.0.0.1:" << options.port << "\n";
        return 1;
    }

    // SIGINT and SIGTERM are taken by a thread of their own, which stops the server cleanly.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        server->stop();
    });

    std::printf("%d\n", port);
    std::fflush(stdout);
    std::cerr << "quintile-reward-server: serving on 127.0.0.1:" << port << "\n";
    server->run();
    pthread_kill(waiter.native_handle(), SIGTERM);  // wakes the waiter when run() ended on its own
    waiter.join();
    return 0;
}
