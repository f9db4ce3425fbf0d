// The redeem answer as the engine reads it: Base64, then AES, then the JSON document. An input
// whose first byte is even is the answer's body as it stands; an odd one is sealed first, so the
// JSON reading is reached as well.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmBase.h"
#include "reward_engine/RdmSdk.h"

namespace {

const char* kProfile = R"({"isSuccess":true,"data":{"returnType":"pass","mulit_currency":[
 {"currency":"PayPal","is_float":"1","item_configs":[{"item_name":"PayPal 5","value":"5","item_conditions":[]}],
  "pop_rules":[{"name":"event_with_rate","pick_condition":"direct","param":"100","event":"ComboPP"}],
  "cash_rule":{"name":"cost_total","params":[{"param":"0,0.1,0.5"}]}}]}})";

bool openEngine(fuzzhost::Host& host) {
    RdmApi::Init(InitInfo(), RdmApi::OpenRdmSuccess{}, RdmApi::OpenRdmFail{});
    for (int i = 0; i < 600 && RdmSdk::rdmStatus == RdmStatus::INITING; ++i) {
        host.http.answer("/mulitConfigV2_1", {200, *RdmBase::AesEncryptorBase64(kProfile, fuzzhost::KEY), ""});
        host.http.answer("/timestamp", {200, R"({"timestamp":1766448000000})", ""});
        host.frames(1);
    }
    return RdmSdk::rdmStatus == RdmStatus::RDM_OPEN;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzhost::Host host;
    static const bool open = openEngine(host);
    if (!open || size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string body = rest;
    if (data[0] & 1) body = *RdmBase::AesEncryptorBase64(rest, fuzzhost::KEY);

    if (RdmApi::GetCash("PayPal") < 100) RdmApi::AddCashWithType(CoinRuleType::Fixed, "PayPal", 1000);
    RdmItem item;
    item.currency = "PayPal";
    item.name = "PayPal 5";
    item.value = 5;
    RdmApi::SendReviewByItem("p@example.com", "p@example.com", item, [](const std::string&, int) {},
                             [](long long, const std::string&) {});
    host.frames(1);
    host.http.answer("/submitV2_1", {200, body, ""});
    host.frames(2);
    return 0;
}
