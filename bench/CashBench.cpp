// The collect flow's cost to the frame that starts it, headless: the engine's question, the
// plan, the credit and the card reward popup opened and filled (or the count-up started), plus
// the rest of that frame, less an idle frame. Target: under 50 µs.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "HeadlessGame.h"
#include "app/EventManager.h"
#include "app/PrefKeys.h"
#include "app/RdmHelper.h"
#include "cashout/PopupCardReward.h"
#include "cashout/RdmCurrencyHelper.h"
#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmSdk.h"
#include "ui/Popup.h"

namespace {

double cpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

std::string profile(const char* pick) {
    const std::string rule = std::string(R"({"name":"event_with_rate","pick_condition":")") + pick +
                             R"(","param":"100","event":"BenchPP","coin_rule_name":"fixed_coin","coin_num":"0.01"})";
    auto currency = [&](const char* name, const std::string& rules) {
        return std::string(R"({"currency":")") + name +
               R"(","is_float":"1","item_configs":[{"item_name":"I","value":"10","item_conditions":[]}],"pop_rules":[)" +
               rules + R"(],"cash_rule":{"name":"rand_cost_total","params":[{"param":"0,0.1,0.5"}]}})";
    };
    return R"({"isSuccess":true,"data":{"returnType":"pass","mulit_currency":[)" + currency("PayPal", rule) + "," +
           currency("Amazon", "") + "]}}";
}

// The whole game headless, in the game scene with the engine open on one profile.
struct CashGame : benchgame::HeadlessGame {
    explicit CashGame(const char* pick)
        : HeadlessGame([](HeadlessGame& g) { g.plain.setInt(PrefKeys::TUT_GAMEPLAY, 1); }) {
        RdmSdk::Create().LoadConfigFinish(RdmConfig::Parse(profile(pick)));
        RdmHelper::isRdmEnabled = true;
        EventManager::TriggerEvent(RdmStatusChangedEvent{});
        frames(60);
    }
    ~CashGame() {
        RdmSdk::Destroy();
        RdmHelper::isRdmEnabled = false;
    }
    // Closes a card popup and lets every effect end.
    void settle() {
        if (Popup* p = Popup::findActive(PopupCardReward::CLASS_NAME)) p->Close();
        frames(150);
    }
};

void BM_CollectFlowStartingFrame(benchmark::State& state) {
    static const char* picks[] = {"ad", "direct", "double", "nopop"};
    const char* pick = picks[state.range(0)];
    state.SetLabel(pick);
    CashGame g(pick);
    if (g.world.scenes().activeScene() != "Game") {
        state.SkipWithError("the game scene did not load");
        return;
    }
    // The popup's first opening builds it (once per run, shown apart); the rest is the steady cost.
    const double first0 = cpuUs();
    RdmCurrencyHelper::showCollectWithEvent(Vantor::Currency::PayPal, "BenchPP");
    g.frames(1);
    const double firstUs = cpuUs() - first0;
    g.settle();
    double idle = 0;
    for (int i = 0; i < 200; ++i) {
        const double t0 = cpuUs();
        g.frames(1);
        idle += cpuUs() - t0;
    }
    idle /= 200;
    for (auto _ : state) {
        const double t0 = cpuUs();
        RdmCurrencyHelper::showCollectWithEvent(Vantor::Currency::PayPal, "BenchPP");
        g.frames(1);
        state.SetIterationTime(std::max(0.0, cpuUs() - t0 - idle) / 1e6);
        state.PauseTiming();
        g.settle();
        state.ResumeTiming();
    }
    state.counters["idleFrameUs"] = idle;
    state.counters["firstTimeUs"] = firstUs;
}
BENCHMARK(BM_CollectFlowStartingFrame)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
