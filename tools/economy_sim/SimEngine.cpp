/*
 * Runs the game's reward rules for a simulated player against a store of its own. The constructor
 * puts store_ in place of the platform's plain store and the destructor puts the previous one
 * back, so engines that overlap have to be destroyed in reverse order of creation. ask() fails
 * until launch() has built the rule manager, which works on the achievements that collect() and
 * countVideo() update.
 */
#include "SimEngine.h"

#include "platform/Services.h"
#include "reward_engine/EventPopManager.h"
#include "reward_engine/RdmSdk.h"

namespace economy {

SimEngine::SimEngine(const RdmConfig& config) : config_(config) {
    previous_ = platform::services().plain;
    platform::services().plain = &store_;
}

SimEngine::~SimEngine() { platform::services().plain = previous_; }

void SimEngine::launch(uint64_t processSeed, int64_t nowSeconds) {
    achievements_.IncOpenTimes();
    achievements_.Save();
    achievements_.GetTimeSuccess(nowSeconds);
    random_.reseed(RdmSdk::RandomSeed(processSeed));
    pops_.reset();
    // Built anew at each launch, so nothing the old manager counted carries over; when open() is
    // false, pops_ stays empty and ask() fails.
    if (open()) pops_ = std::make_unique<RdmPopManager>(config_, achievements_);
}

CanShowResult SimEngine::ask(const std::string& currency, const std::string& event, int64_t nowSeconds) {
    if (!pops_) return CanShowResult::Fail("rdmsdk is not init");
    PopContext ctx{random_, nowSeconds};
    return pops_->CanShow(currency, event, ctx);
}

void SimEngine::collect(const CanShowResult& result) {
    if (!result.canShow) return;
    achievements_.AddCash(result);
    achievements_.Save();
}

void SimEngine::countVideo() { achievements_.IncShowAdNumber(); }

double SimEngine::cash(const std::string& currency) const { return achievements_.GetCash(currency); }

int SimEngine::videos() const { return achievements_.GetShowAdNumber(); }

const std::vector<RdmItem>* SimEngine::items(const std::string& currency) const {
    const CurrencyConfig* c = config_.Find(currency);
    return c ? &c->items : nullptr;
}

bool SimEngine::canBuy(const RdmItem& item) const { return item.CanBuy(achievements_); }

}  // namespace economy
