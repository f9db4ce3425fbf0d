#pragma once
#include <string_view>

namespace Vantor {

// Currencies of the game's economy; storage keys and the reward engine name a currency by
// the member's text ("PayPal", "Amazon").
enum class Currency { Ad = 0, Diamond = 1, IAP = 2, PayPal = 3, Amazon = 4 };

constexpr std::string_view enumName(Currency c) {
    switch (c) {
        case Currency::Ad: return "Ad";
        case Currency::Diamond: return "Diamond";
        case Currency::IAP: return "IAP";
        case Currency::PayPal: return "PayPal";
        case Currency::Amazon: return "Amazon";
    }
    return "";
}

}  // namespace Vantor
