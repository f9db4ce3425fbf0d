#include "reward_engine/RdmDriver.h"

#include "app/Currency.h"
#include "app/Driver.h"
#include "app/RdmHelper.h"
#include "reward_engine/RdmApi.h"

void registerRewardEngineDriver() {
    app::Driver::addMember("rdm", [] {
        using Json = app::Driver::Json;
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
