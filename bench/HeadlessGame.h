#pragma once
// The whole game headless for the benchmarks: memory stores, the headless device, and a world
// booted through the loading scene into an idle game scene.
#include "app/GameSetup.h"
#include "platform/PrefStore.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/headless/HeadlessBackend.h"

namespace benchgame {

struct HeadlessGame {
    platform::MemoryPrefStore plain, secure;
    platform::headless::HeadlessBackend backend;
    platform::Services services;
    engine::World world;
    // prepare runs on the stores before the game starts (a returning player's flags).
    template <class Prepare>
    explicit HeadlessGame(Prepare&& prepare) : world(engine::WorldConfig{7}) {
        services.plain = &plain;
        services.encrypted = &secure;
        services.audio = backend.audio();
        services.system = backend.system();
        services.haptics = backend.haptics();
        platform::setServices(&services);
        prepare(*this);
        app::setupGame(world);
        world.loadSceneNow(app::FIRST_SCENE);
        frames(60 * 12);  // loading, deal, settle
    }
    HeadlessGame() : HeadlessGame([](HeadlessGame&) {}) {}
    ~HeadlessGame() { platform::setServices(nullptr); }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.f / 60.f);
    }
};

}  // namespace benchgame
