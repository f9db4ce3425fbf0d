// The reward configuration: parsing, then the rule objects built from it and asked once per event.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzHost.h"
#include "platform/engine/Random.h"
#include "reward_engine/RdmAchievementManager.h"
#include "reward_engine/RdmConfig.h"
#include "reward_engine/RdmPopManager.h"

// The results of ToString, GetAllItems and CanShow are dropped: the target looks for crashes and
// sanitizer reports, not for right answers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzhost::Host host;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto config = RdmConfig::Parse(text);
    if (!config) return 0;
    config->ToString();
    RdmAchievementManager achievements;
    RdmPopManager pop(*config, achievements);
    // Seeded from the input's length, so replaying an input repeats its random draws.
    engine::Random random(size);
    PopContext ctx{random, 1766448000};
    for (const auto& cc : config->currencyMap) {
        config->GetAllItems(cc.currency);
        for (const auto& rule : cc.popRules) {
            pop.CanShow(cc.currency, rule.eventName, ctx);
            // Seven seconds pass between two questions, so the rules are not all asked at one
            // instant.
            ctx.nowSeconds += 7;
        }
    }
    return 0;
}
