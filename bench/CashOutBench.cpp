// Cash-out list: opening it with 20 item rows must build within one frame's budget (16.7 ms),
// and a row's once-a-second countdown must allocate nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "app/PrefKeys.h"
#include "app/RdmHelper.h"
#include "cashout/CashOutHelper.h"
#include "cashout/PopupCashOut.h"
#include "platform/PrefStore.h"
#include "platform/Services.h"
#include "NullRenderer.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmSdk.h"
#include "ui/CanvasGlobal.h"
#include "ui/GameUi.h"

#include "AllocCounter.h"

namespace {

using Vantor::Currency;

// A PayPal list of 21 items: the first is the 24-hour threshold, the other 20 get rows.
std::string profileWith21Items() {
    std::string items;
    for (int i = 0; i < 21; ++i) {
        if (i) items += ",";
        items += R"({"item_name":"PayPal)" + std::to_string(i) + R"(","value":")" + std::to_string(10 + 5 * i) +
                 R"(","item_conditions":[{"name":"show_ad_number","param":")" + std::to_string(100 + 10 * i) + R"(","op":">="}]})";
    }
    return R"({"isSuccess":true,"data":{"returnType":"pass","mulit_currency":[{"currency":"PayPal","is_float":"1","item_configs":[)" +
           items +
           R"(],"pop_rules":[{"name":"event_with_rate","pick_condition":"direct","param":"100","event":"ComboPP"}],"cash_rule":{"name":"cost_total","params":[{"param":"0,0.1,0.5"}]}}]}})";
}

using benchgame::NullRenderer;

// The global canvas with every popup, the engine open on the 21-item list, memory stores.
struct CashOutWorld {
    platform::MemoryPrefStore plain, secure;
    platform::Services services;
    engine::World world{engine::WorldConfig{7}};
    CanvasGlobal* cg = nullptr;
    CashOutWorld() {
        services.plain = &plain;
        services.encrypted = &secure;
        platform::setServices(&services);
        plain.setInt(PrefKeys::TUT_CASHOUT_PP, 1);  // the one-time hint is not part of the list
        registerUiResources(world);
        world.sceneRoot()->add<CanvasGlobal>();
        RdmSdk::Create().LoadConfigFinish(RdmConfig::Parse(profileWith21Items()));
        RdmHelper::isRdmEnabled = true;
        RdmApi::AddCashWithType(CoinRuleType::Fixed, "PayPal", 40);
        cg = CanvasGlobal::instance;
        world.frame(1 / 60.f);
    }
    ~CashOutWorld() {
        RdmSdk::Destroy();
        RdmHelper::isRdmEnabled = false;
        platform::setServices(nullptr);
    }
    void frames(int n, engine::Renderer* r = nullptr) {
        for (int i = 0; i < n; ++i) {
            world.frame(1 / 60.f);
            if (r) world.render(*r);
        }
    }
};

// Opening the list: the popup, its 20 rows evaluated from their records and laid out; with
// draw:1 also its first frame, updated and drawn (every label laid out), to a renderer that
// draws nothing.
void BM_OpenCashOutList20(benchmark::State& state) {
    CashOutWorld w;
    NullRenderer r;
    const bool draw = state.range(0) != 0;
    if (RdmApi::GetRdmStatus() != RdmStatus::RDM_OPEN) {
        state.SkipWithError("the reward engine did not open");
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        PopupCashOut* p = w.cg->showPopupCashOutPP();
        rows = p ? p->rows.size() : 0;
        if (draw && p) {
            w.frames(1);
            // As it looks once faded in: every row and label is drawn.
            p->setAlpha(1);
            if (engine::Node* panel = p->animatedPanel.get()) panel->setScale(1);
            w.world.render(r);
        }
        state.PauseTiming();
        if (p) p->destroy();
        w.frames(1);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    if (draw) state.counters["texts_drawn"] = benchmark::Counter(static_cast<double>(r.texts), benchmark::Counter::kAvgIterations);
    if (rows != 20) state.SkipWithError("the list did not have 20 rows");
}
BENCHMARK(BM_OpenCashOutList20)->Arg(0)->Arg(1)->ArgName("draw")->Unit(benchmark::kMillisecond);

// Frames with the list open and one row counting its delivery day down, for ten seconds of
// countdown per iteration: allocations per countdown second, with and without drawing.
void BM_RowCountdownSecond(benchmark::State& state) {
    CashOutWorld w;
    const cashout::ItemRecord before = CashOutHelper::loadItemRecord(Currency::PayPal, 1);
    CashOutHelper::storeItemRecord(Currency::PayPal, 1, before,
                                   cashout::startDelivery(before, RdmApi::GetShowAdNumber(), cashout::localNow(), 0));
    PopupCashOut* p = w.cg->showPopupCashOutPP();
    NullRenderer r;
    const bool draw = state.range(0) != 0;
    w.frames(180, draw ? &r : nullptr);  // opened, every label laid out once
    ILvCashOut* row = p && !p->rows.empty() ? p->rows.front().get() : nullptr;
    if (!row || !row->countdown()->running()) {
        state.SkipWithError("no countdown runs");
        return;
    }
    const int64_t startSeconds = row->countdown()->seconds();
    long allocs = 0, seconds = 0;
    for (auto _ : state) {
        const long before = g_allocs.load();
        w.frames(600, draw ? &r : nullptr);
        allocs += g_allocs.load() - before;
        seconds += 10;
    }
    state.counters["allocs_per_second"] = seconds ? static_cast<double>(allocs) / seconds : 0;
    state.counters["ticked"] = static_cast<double>(startSeconds - row->countdown()->seconds());
}
BENCHMARK(BM_RowCountdownSecond)->Arg(0)->Arg(1)->ArgName("draw")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
