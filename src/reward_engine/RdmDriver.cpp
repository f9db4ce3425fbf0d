#include "reward_engine/RdmDriver.h"

#include <cmath>

#include "app/Currency.h"
#include "app/Driver.h"
#include "app/RdmHelper.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/RdmSdk.h"

using app::Driver;
using Json = Driver::Json;

namespace {

// {"cmd":"rdm","add_cash":{"currency":"PayPal","amount":A}} and {"cmd":"rdm","add_ads":N}:
// credit through the engine's own calls, to set up a state. Both may be given at once.
Json rdmCommand(const Json& cmd) {
    const bool hasCash = cmd.contains("add_cash"), hasAds = cmd.contains("add_ads");
    if (!hasCash && !hasAds) return Driver::fail("\"add_cash\" or \"add_ads\" is required");
    std::string currency;
    double amount = 0;
    long long ads = 0;
    if (hasCash) {
        const Json& c = cmd["add_cash"];
        if (!c.is_object() || !c.contains("currency") || !c["currency"].is_string() || !c.contains("amount") ||
            !c["amount"].is_number())
            return Driver::fail("\"add_cash\" must be {\"currency\":\"PayPal\"|\"Amazon\",\"amount\":number}");
        currency = c["currency"].get<std::string>();
        if (currency != Vantor::enumName(Vantor::Currency::PayPal) && currency != Vantor::enumName(Vantor::Currency::Amazon))
            return Driver::fail("currency must be \"PayPal\" or \"Amazon\"");
        amount = c["amount"].get<double>();
        if (!std::isfinite(amount) || amount <= 0 || amount > 1e9) return Driver::fail("amount must be above 0");
    }
    if (hasAds) {
        if (!cmd["add_ads"].is_number_integer()) return Driver::fail("\"add_ads\" must be an integer");
        ads = cmd["add_ads"].get<long long>();
        if (ads < 0 || ads > 100000) return Driver::fail("\"add_ads\" must be 0 to 100000");
    }
    if (!RdmSdk::instance) return Driver::fail("the reward engine has not started");
    if (hasCash) RdmApi::AddCashWithType(CoinRuleType::Fixed, currency, amount);
    for (long long i = 0; i < ads; ++i) RdmApi::IncShowAdNumber();
    return Driver::ok();
}

}  // namespace

void registerRewardEngineDriver() {
    Driver::addCommand("rdm", rdmCommand);
    Driver::addMember("rdm", [] {
        const std::string pp(Vantor::enumName(Vantor::Currency::PayPal)), am(Vantor::enumName(Vantor::Currency::Amazon));
        Json cash = Json::object();
        cash[pp] = RdmApi::GetCash(pp);
        cash[am] = RdmApi::GetCash(am);
        Json j = Json::object();
        j["status"] = rdmStatusName(RdmApi::GetRdmStatus());
        j["enabled"] = RdmHelper::isRdmEnabled;
        j["cash"] = std::move(cash);
        j["showAdNumber"] = RdmApi::GetShowAdNumber();
        return j;
    });
}
