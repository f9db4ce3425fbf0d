#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Random;
}

// The entries of the withdrawal ticker, made on the device: an address from a built-in list, a
// fixed amount and a moment of the last ten days. The addresses are made up and use only the
// reserved example domains, so no real address or person can ever be shown.
class WhoWithdrewHelper {
public:
    static constexpr int ADDRESS_COUNT = 150;
    static constexpr int64_t FALLBACK_NOW = 1637436457;  // 2021-11-20 19:27:37, without server time
    static constexpr float MIN_DAYS_AGO = 1, MAX_DAYS_AGO = 10;

    // 150 lower-case addresses of 15 to 30 characters, the same on every call.
    static const std::vector<std::string>& listEmail();
    // A moment 1 to 10 days before the server time (or the fixed fallback), as
    // "h:mm tt MMM dd, yyyy" counted from 1970 without any zone shift.
    static std::string getRandomWithdrawTime();
    static std::string getRandomWithdrawTime(engine::Random& rng, int64_t now);
    static std::string formatWithdrawTime(int64_t secondsSince1970);
    // What the ticker says was withdrawn: 1000 (dollars) with the cash features on, else
    // 10000000 (coins).
    static int64_t getAmountRedeem(bool rdmEnabled) { return rdmEnabled ? 1000 : 10000000; }
};
