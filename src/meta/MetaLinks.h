#pragma once
#include <functional>
#include <map>
#include <string>

#include "app/Currency.h"

class Popup;

// What the meta rewards need from parts that live elsewhere: the collect flow that pays cash,
// the validated rewarded video of cash features, and the board's flag that holds a turn end
// while a meta popup is open. An empty entry falls back to the behaviour written beside it.
namespace meta {

struct MetaLinks {
    // Pays cash for a named collect event; onComplete runs exactly once when the flow ends.
    // Empty: the game's collect flow.
    std::function<void(Vantor::Currency currency, const std::string& eventName, std::function<void()> onComplete)>
        showCollectWithEvent;
    // A validated rewarded video for itemId. countsForCash: the reward engine counts the watched
    // ad (the cash features' videos). Empty: RdmHelper::showRewardedVideoValidated when it
    // counts, else the ad manager's with the request and success logged.
    std::function<void(const std::string& itemId, bool countsForCash, std::function<void()> onSuccess,
                       std::function<void()> onFailed)>
        showRewardedVideoValidated;
    // Empty: the board of the current game scene.
    std::function<void(bool featuring)> setIsMetaFeaturingAsync;
};

MetaLinks& links();

// The entries with their fallbacks applied. Every cash payout of the metas goes through
// collectCash, which also counts it by event name (the driver's "meta.collects").
void collectCash(Vantor::Currency currency, const std::string& eventName, std::function<void()> onComplete);
void showRewardedVideoValidated(const std::string& itemId, std::function<void()> onSuccess,
                                std::function<void()> onFailed);
// The same without counting the ad for the reward engine.
void showRewardedVideo(const std::string& itemId, std::function<void()> onSuccess, std::function<void()> onFailed);
// Whether the collect flow would pay now: a board exists and its copy of the reward gate is open.
bool collectFlowOpen();
void setIsMetaFeaturingAsync(bool featuring);

// Opens a meta popup with the board's turn end held (the async featuring flag) until it
// closes. open answers the popup, or nullptr when none opened (the flag is cleared at once).
void openHoldingTheBoard(const std::function<Popup*()>& open);

// Collect flows started by the metas in this process, by event name.
const std::map<std::string, int>& collectCounts();
void resetCollectCounts();

}  // namespace meta
