/*
 * Makes up the ticker's entries: a list of addresses built once by index arithmetic, and a random
 * past moment turned into text. For a time, the current moment is chosen first, a random number of
 * days is taken off it, and the result is formatted.
 */
#include "cashout/WhoWithdrewHelper.h"

#include <array>

#include "app/Format.h"
#include "platform/engine/Random.h"
#include "platform/engine/WallClock.h"
#include "platform/engine/World.h"
#include "reward_engine/ServerTimeHelper.h"

namespace {

// Uses no random draw, so the order is fixed. Entry 16 takes first[1], second[1], the number 592 %
// 90 + 10 = 62 and domains[1]. The number stays within 10 to 99. ADDRESS_COUNT may not exceed 15 *
// 10, or i / 15 would run past the end of second.
std::vector<std::string> makeAddresses() {
    static constexpr std::array<const char*, 15> first = {"sunny",  "maple", "quiet", "amber", "misty",
                                                          "silver", "brisk", "coral", "olive", "lucky",
                                                          "frosty", "ruby",  "swift", "cedar", "pebble"};
    static constexpr std::array<const char*, 10> second = {"fox", "river", "otter", "cloud", "meadow",
                                                           "lark", "comet", "harbor", "pine", "breeze"};
    static constexpr std::array<const char*, 3> domains = {"example.com", "example.net", "example.org"};
    std::vector<std::string> list;
    list.reserve(WhoWithdrewHelper::ADDRESS_COUNT);
    for (int i = 0; i < WhoWithdrewHelper::ADDRESS_COUNT; ++i) {
        // (i mod 15, i / 15) differs for every i below 150, so every address is different.
        std::string a = std::string(first[static_cast<size_t>(i % 15)]) + second[static_cast<size_t>(i / 15)] +
                        std::to_string(i * 37 % 90 + 10) + "@" + domains[static_cast<size_t>(i % 3)];
        list.push_back(std::move(a));
    }
    return list;
}

}  // namespace

const std::vector<std::string>& WhoWithdrewHelper::listEmail() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<std::string> list = makeAddresses();
    return list;
}

std::string WhoWithdrewHelper::formatWithdrawTime(int64_t t) {
    return app::formatDate(engine::localFromEpoch(t, 0), "h:mm tt MMM dd, yyyy");
}

std::string WhoWithdrewHelper::getRandomWithdrawTime(engine::Random& rng, int64_t now) {
    // The draw is fractional, so the time of day varies as well as the date: 1.5 days takes off
    // 129600 seconds.
    const float days = rng.range(MIN_DAYS_AGO, MAX_DAYS_AGO);
    return formatWithdrawTime(now - static_cast<int64_t>(static_cast<double>(days) * 86400.0));
}

std::string WhoWithdrewHelper::getRandomWithdrawTime() {
    const int64_t now = ServerTimeHelper::hasServerTime() ? ServerTimeHelper::nowTimestamp() : FALLBACK_NOW;
    // The feed is decoration: its draws never move the rules' stream.
    return getRandomWithdrawTime(engine::world().effectsRandom(), now);
}
