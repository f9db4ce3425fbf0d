// Reward engine: the collect question must stay far below a frame's budget (target < 5 µs),
// parsing the full configuration profile must stay under 1 ms, and the pending record a redeem
// saves before its request leaves must add under 1 ms to it (the real encrypted store on disk,
// a commit that is on disk when it returns).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/PrefStore.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmRedeemLedger.h"
#include "reward_engine/RdmSdk.h"
#include "platform/store/SqlitePrefStore.h"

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

// The encrypted store: as the game opens it (SQLite, a commit on disk when save() returns) in a
// fresh folder, or in memory, which leaves the record's own work.
struct EncryptedStore {
    std::filesystem::path dir;
    std::unique_ptr<platform::PrefStore> store;
    platform::Services services;
    explicit EncryptedStore(bool onDisk) {
        if (onDisk) {
            char tmpl[] = "quintile-bench-XXXXXX";
            dir = mkdtemp(tmpl) ? std::filesystem::absolute(tmpl) : std::filesystem::path();
            store = platform::SqlitePrefStore::openEncrypted((dir / "secure.db").string(), (dir / "secure.key").string(),
                                                             nullptr);
        } else {
            store = std::make_unique<platform::MemoryPrefStore>();
        }
        services.encrypted = store.get();
        platform::setServices(&services);
    }
    ~EncryptedStore() {
        platform::setServices(nullptr);
        store.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    const char* label() const {
        auto* sql = dynamic_cast<platform::SqlitePrefStore*>(store.get());
        return !sql ? "memory" : sql->persistent() ? "on disk" : "NOT ON DISK";
    }
};

RdmRedeemLedger::Entry sampleRedeem() {
    RdmRedeemLedger::Entry e;
    e.redeem = {"5f0c2a9e41d7b3c86e1f0a4d92b7c3e1", "item", "PayPal", "PayPal10", 10, 0, 37.5, 1766448000};
    // A request document of the usual size: device ids, the account and a dozen counters.
    e.body = R"({"gameId":"quintile","packageName":"com.quintile.game","system":"android","deviceId":"device-4242",)"
             R"("idfa":"cec960ad-f34e-acbe-235f-656e1f32bf56","cashInfo":{"amount":37.5,"paypalAccount":"player@example.com",)"
             R"("email":"player@example.com","itemName":"PayPal10","itemValue":10.0,"itemCurrency":"PayPal"},"achievement":{)"
             R"("RDM_open_times":"12","RDM_active_day":"4","RDM_last_date":"2025-12-23","RDM_cash_amount_PayPal":"37.5",)"
             R"("RDM_rand_cash_amount_PayPal":"30.25","RDM_show_ad_number":"112","RDM_cash_amount_Amazon":"3.2",)"
             R"("RDM_rand_cash_amount_Amazon":"3.2","RDM_review_ids":",rv1,rv2"}})";
    return e;
}

// What the record adds before a redeem is sent: one sealed value written and committed.
// Argument: 0 in memory, 1 on disk.
void BM_PendingRecordBeforeSending(benchmark::State& state) {
    EncryptedStore s(state.range(0) == 1);
    const RdmRedeemLedger::Entry e = sampleRedeem();
    bool saved = true;
    for (auto _ : state) {
        saved = RdmRedeemLedger::SavePending(e) && saved;
        state.PauseTiming();
        s.store->deleteKey(RdmRedeemLedger::PENDING_KEY);
        s.store->save();
        state.ResumeTiming();
    }
    state.SetLabel(saved ? s.label() : "NOT SAVED");
}
BENCHMARK(BM_PendingRecordBeforeSending)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// For scale: any one value saved in the same store, as the watched-ad count is after a video.
void BM_OneValueCommitted(benchmark::State& state) {
    EncryptedStore s(true);
    int n = 0;
    for (auto _ : state) {
        s.store->setInt("show_ad_number", ++n);
        s.store->save();
    }
    state.SetLabel(s.label());
}
BENCHMARK(BM_OneValueCommitted)->Unit(benchmark::kMicrosecond);

// What it adds once the answer is in: the record becomes a notice, and the notice is dropped.
void BM_PendingRecordOnSettling(benchmark::State& state) {
    EncryptedStore s(state.range(0) == 1);
    const RdmRedeemLedger::Entry e = sampleRedeem();
    for (auto _ : state) {
        state.PauseTiming();
        RdmRedeemLedger::SavePending(e);
        state.ResumeTiming();
        RdmRedeemLedger::SettleAccepted(e.redeem, "rv3", 1766448100);
        RdmRedeemLedger::DropNotice(e.redeem.requestId);
    }
    state.SetLabel(s.label());
}
BENCHMARK(BM_PendingRecordOnSettling)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every start reads it back.
void BM_PendingRecordRead(benchmark::State& state) {
    EncryptedStore s(true);
    RdmRedeemLedger::SavePending(sampleRedeem());
    for (auto _ : state) {
        auto p = RdmRedeemLedger::LoadPending();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PendingRecordRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
