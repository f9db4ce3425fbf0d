/*
 * Connects the metas to the cash flow, the rewarded videos and the board's turn hold. For each of
 * these a function set in links() takes the call; otherwise it goes to the game's own helper.
 * openHoldingTheBoard() builds on the hold to keep the board waiting while a popup is open. Cash
 * collections are also counted by event name.
 */
#include "meta/MetaLinks.h"

#include "ads/AdManager.h"
#include "ads/AnalyticHelper.h"
#include "app/RdmHelper.h"
#include "board/GameController.h"
#include "cashout/RdmCurrencyHelper.h"
#include "ui/Popup.h"

namespace meta {

namespace {
std::map<std::string, int>& counts() {
    // Created on first use, so it is ready whatever the order in which other statics are set up.
    static std::map<std::string, int> c;
    return c;
}

void gameCollectFlow(Vantor::Currency currency, const std::string& eventName, std::function<void()> onComplete) {
    RdmCurrencyHelper::showCollectWithEvent(currency, eventName, std::move(onComplete));
}
}  // namespace

MetaLinks& links() {
    static MetaLinks l;
    return l;
}

void collectCash(Vantor::Currency currency, const std::string& eventName, std::function<void()> onComplete) {
    // Counts the request before either route is taken, so a flow that never completes is counted
    // too.
    ++counts()[eventName];
    if (links().showCollectWithEvent) {
        links().showCollectWithEvent(currency, eventName, std::move(onComplete));
        return;
    }
    gameCollectFlow(currency, eventName, std::move(onComplete));
}

void showRewardedVideoValidated(const std::string& itemId, std::function<void()> onSuccess,
                                std::function<void()> onFailed) {
    if (links().showRewardedVideoValidated) {
        // The flag is true here and false in showRewardedVideo(), which is how one link tells the
        // two kinds apart.
        links().showRewardedVideoValidated(itemId, true, std::move(onSuccess), std::move(onFailed));
        return;
    }
    RdmHelper::showRewardedVideoValidated(itemId, std::move(onSuccess), std::move(onFailed));
}

void showRewardedVideo(const std::string& itemId, std::function<void()> onSuccess, std::function<void()> onFailed) {
    if (links().showRewardedVideoValidated) {
        links().showRewardedVideoValidated(itemId, false, std::move(onSuccess), std::move(onFailed));
        return;
    }
    // itemId is captured by copy, as the video can end long after the caller's string is gone.
    AdManager::instance().showRewardedVideoValidated(
        [itemId, onSuccess = std::move(onSuccess)] {
            // The reward comes before the log entry, and an empty callback is skipped because
            // calling it would throw.
            if (onSuccess) onSuccess();
            AnalyticHelper::logEventWatchRewardedAdSuccess(itemId);
        },
        std::move(onFailed));
    AnalyticHelper::logEventRequestWatchRewardedAd(itemId);
}

bool collectFlowOpen() {
    GameController* gc = GameController::instance;
    return gc && gc->isRdmEnabled;
}

void setIsMetaFeaturingAsync(bool featuring) {
    if (links().setIsMetaFeaturingAsync) {
        links().setIsMetaFeaturingAsync(featuring);
        return;
    }
    if (GameController* gc = GameController::instance) gc->setIsMetaFeaturingAsync(featuring);
}

void openHoldingTheBoard(const std::function<Popup*()>& open) {
    // The hold is taken before the popup is created, so there is no moment with the popup open and
    // the board free. If nothing opens it is released at once, as no close would ever come to do
    // it.
    setIsMetaFeaturingAsync(true);
    Popup* p = open ? open() : nullptr;
    if (!p) {
        setIsMetaFeaturingAsync(false);
        return;
    }
    // Replaces no dot refresh or other popup action: the release has its own listener, apart from
    // the one set through setPopupListener().
    p->setOnClosedListener([] { setIsMetaFeaturingAsync(false); });
}

const std::map<std::string, int>& collectCounts() { return counts(); }
void resetCollectCounts() { counts().clear(); }

}  // namespace meta
