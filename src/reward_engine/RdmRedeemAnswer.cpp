/*
 * Turns one exchange with the server into accepted, refused or unknown. FromText reads a decrypted
 * body, FromFailure an exchange that gave none. Doubt about the body gives unknown, since a
 * request wrongly reported as refused could be made again after the server had accepted it.
 */
#include "reward_engine/RdmRedeemAnswer.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "reward_engine/RdmBase.h"
#include "reward_engine/RdmCallbackManager.h"

namespace {

RdmRedeemAnswer unknown(std::string why) {
    RdmRedeemAnswer a;
    a.kind = RdmRedeemAnswer::Kind::Unknown;
    a.message = std::move(why);
    return a;
}

RdmRedeemAnswer refused(long long code, std::string message) {
    RdmRedeemAnswer a;
    a.kind = RdmRedeemAnswer::Kind::Refused;
    a.code = code;
    a.message = std::move(message);
    return a;
}

}  // namespace

RdmRedeemAnswer RdmRedeemAnswer::FromText(const std::optional<std::string>& text) {
    using nlohmann::json;
    if (!text) return unknown("the answer does not decrypt");
    // With exceptions off, a parse error gives a discarded value, which is not an object and so
    // ends as unknown.
    json root = json::parse(*text, nullptr, false);
    if (!root.is_object()) return unknown("the answer is not a JSON object");
    auto ok = root.find("isSuccess");
    if (ok == root.end() || !ok->is_boolean()) return unknown("the answer has no isSuccess");
    // A refusal is decided before data is looked at, so it needs no reviewId or timestamp.
    if (!ok->get<bool>()) {
        std::string msg;
        if (auto m = root.find("msg"); m != root.end() && m->is_string()) msg = RdmBase::StripMarkup(m->get<std::string>());
        return refused(RdmCallbackManager::CODE_REFUSED, "review is not pass right now." + msg);
    }
    auto data = root.find("data");
    if (data == root.end() || !data->is_object()) return unknown("the answer has no data");
    auto id = data->find("reviewId");
    if (id == data->end() || !id->is_string()) return unknown("the answer has no reviewId");
    std::string reviewId = id->get<std::string>();
    // The ids are stored as one ","-joined text.
    if (reviewId.empty() || reviewId.find(',') != std::string::npos) return unknown("the answer's reviewId is unusable");
    auto ts = data->find("timestamp");
    if (ts == data->end() || !ts->is_number_integer()) return unknown("the answer has no timestamp");
    // A value above INT64_MAX is capped before the cast. Without the cap, 18446744073709551615
    // would turn into -1 and pass the 32-bit test below.
    long long t = ts->is_number_unsigned() ? static_cast<long long>(std::min<uint64_t>(ts->get<uint64_t>(), INT64_MAX))
                                           : ts->get<long long>();
    if (t < INT32_MIN || t > INT32_MAX) return unknown("the answer's timestamp is outside 32 bits");
    RdmRedeemAnswer a;
    a.kind = Kind::Accepted;
    a.reviewId = std::move(reviewId);
    a.timestamp = static_cast<int>(t);
    return a;
}

RdmRedeemAnswer RdmRedeemAnswer::FromFailure(long long status, const std::string& error) {
    // Only a rejecting status is final: 404 is refused with code 404, while 500 and 429 stay
    // unknown.
    if (IsRejectionStatus(status)) return refused(status, error);
    if (status == 0) return unknown("no answer: " + error);
    return unknown("HTTP " + std::to_string(status) + (error.empty() ? "" : ": " + error));
}

bool RdmRedeemAnswer::IsRejectionStatus(long long status) {
    if (status < 400 || status > 499) return false;
    return status != 408 && status != 409 && status != 425 && status != 429;
}
