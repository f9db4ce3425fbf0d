// Reward engine: the collect question must stay far below a frame's budget (target < 5 µs),
// and parsing the full configuration profile must stay under 1 ms.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/PrefStore.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmSdk.h"

namespace {

// Used when the local reward server's profile is not in the checkout: both currencies, every
// event the game raises, every throttle and pick condition, both cash-rule kinds, fixed and
// random coins, items with ad-count conditions.
const char* EMBEDDED_FULL = R"({"isSuccess":true,"data":{"returnType":"pass","mulit_currency":[
{"currency":"PayPal","is_float":"1",
 "item_configs":[
  {"item_name":"PayPal10","value":"10","item_conditions":[{"name":"show_ad_number","param":"100","op":">="}]},
  {"item_name":"PayPal50","value":"50","item_conditions":[{"name":"show_ad_number","param":"200","op":">="},{"name":"active_day","param":"3","op":">="}]},
  {"item_name":"PayPal100","value":"100","item_conditions":[{"name":"show_ad_number","param":"300","op":">="}]},
  {"item_name":"PayPal200","value":"200","item_conditions":[{"name":"show_ad_number","param":"500","op":">="}]}],
 "pop_rules":[
  {"name":"event_with_rate","pick_condition":"double","param":"60","event":"MergePP","coin_rule_name":"rand_coin","coin_num":""},
  {"name":"event_with_interval","pick_condition":"ad","param":"2","event":"ComboPP","coin_rule_name":"rand_coin","coin_num":""},
  {"name":"event_with_cooldown","pick_condition":"ad","param":"30","event":"LevelPP","coin_rule_name":"rand_coin","coin_num":""},
  {"name":"event_with_rate","pick_condition":"direct","param":"100","event":"WheelPP","coin_rule_name":"rand_coin","coin_num":""},
  {"name":"event_with_rate","pick_condition":"direct","param":"100","event":"FreePP","coin_rule_name":"fixed_coin","coin_num":"0.5"},
  {"name":"event_with_interval","pick_condition":"nopop","param":"1","event":"CountPP"},
  {"name":"event_with_rate","pick_condition":"direct","param":"100","event":"SignPP","coin_rule_name":"fixed_coin","coin_num":"0.2"},
  {"name":"event_with_rate","pick_condition":"direct","param":"100","event":"FixTaskPP","coin_rule_name":"rand_coin","coin_num":""},
  {"name":"event_with_cooldown","pick_condition":"double","param":"60","event":"ProgressPP","coin_rule_name":"rand_coin","coin_num":""}],
 "cash_rule":{"name":"cost_total","params":[{"param":"0,0.3,0.8"},{"param":"20,0.1,0.4"},{"param":"100,0.02,0.1"},{"param":"180,0.005,0.02"},{"param":"195,0.001,0.005"}]}},
{"currency":"Amazon","is_float":"1",
 "item_configs":[
  {"item_name":"Amazon5","value":"5","item_conditions":[{"name":"show_ad_number","param":"50","op":">="}]},
  {"item_name":"Amazon25","value":"25","item_conditions":[{"name":"show_ad_number","param":"150","op":">="}]},
  {"item_name":"Amazon50","value":"50","item_conditions":[{"name":"show_ad_number","param":"250","op":">="}]}],
 "pop_rules":[
  {"name":"event_with_interval","pick_condition":"ad","param":"3","event":"ComboAM","coin_rule_name":"rand_coin","coin_num":""},
  {"name":"event_with_cooldown","pick_condition":"double","param":"30","event":"LevelAM","coin_rule_name":"rand_coin","coin_num":""},
  {"name":"event_with_rate","pick_condition":"direct","param":"100","event":"WheelAM","coin_rule_name":"rand_coin","coin_num":""},
  {"name":"event_with_rate","pick_condition":"direct","param":"100","event":"FreeAM","coin_rule_name":"fixed_coin","coin_num":"0.5"},
  {"name":"event_with_interval","pick_condition":"nopop","param":"1","event":"CountAM","coin_rule_name":"rand_coin","coin_num":""},
  {"name":"event_with_rate","pick_condition":"direct","param":"100","event":"OnlineAM","coin_rule_name":"fixed_coin","coin_num":"0.3"},
  {"name":"event_with_rate","pick_condition":"ad","param":"100","event":"FlyAM","coin_rule_name":"fixed_coin","coin_num":"1"}],
 "cash_rule":{"name":"rand_cost_total","params":[{"param":"0,0.2,0.6"},{"param":"10,0.05,0.2"},{"param":"40,0.01,0.05"},{"param":"48,0.001,0.01"}]}}]}})";

struct Profile {
    std::string text;
    std::string source;
};

// The local reward server's full profile when it is in the checkout and parses, else the copy above.
const Profile& fullProfile() {
    static const Profile p = [] {
        namespace fs = std::filesystem;
        fs::path file = fs::path(__FILE__).parent_path().parent_path() / "tools/reward_server/profiles/full.json";
        std::ifstream in(file);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            if (RdmConfig::Parse(ss.str())) return Profile{ss.str(), "tools/reward_server/profiles/full.json"};
        }
        return Profile{EMBEDDED_FULL, "embedded"};
    }();
    return p;
}

// An open engine over a memory store, as after a start with the full profile.
struct OpenEngine {
    engine::World world;
    platform::MemoryPrefStore plain;
    platform::Services services;
    OpenEngine() {
        services.plain = &plain;
        platform::setServices(&services);
        RdmSdk::Create().LoadConfigFinish(RdmConfig::Parse(fullProfile().text));
        RdmApi::AddCashWithType(CoinRuleType::Rand, "PayPal", 37.5);  // a middle tier
    }
    ~OpenEngine() {
        RdmSdk::Destroy();
        platform::setServices(nullptr);
    }
};

void BM_ParseFullProfile(benchmark::State& state) {
    const Profile& p = fullProfile();
    for (auto _ : state) {
        auto c = RdmConfig::Parse(p.text);
        benchmark::DoNotOptimize(c);
    }
    state.SetLabel(p.source);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.text.size()));
}
BENCHMARK(BM_ParseFullProfile)->Unit(benchmark::kMicrosecond);

// An accepted answer: tier pick from the stored balance, rate throttle, random coin.
void BM_ShowCollectWithEvent(benchmark::State& state) {
    OpenEngine e;
    for (auto _ : state) {
        CanShowResult r = RdmApi::ShowCollectWithEvent("PayPal", "WheelPP");
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(RdmSdk::rdmStatus == RdmStatus::RDM_OPEN ? fullProfile().source : "engine not open");
}
BENCHMARK(BM_ShowCollectWithEvent)->Unit(benchmark::kNanosecond);

// Mostly refusals with their reason texts: an interval rule inside its count-down.
void BM_ShowCollectWithEventThrottled(benchmark::State& state) {
    OpenEngine e;
    for (auto _ : state) {
        CanShowResult r = RdmApi::ShowCollectWithEvent("PayPal", "ComboPP");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ShowCollectWithEventThrottled)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
