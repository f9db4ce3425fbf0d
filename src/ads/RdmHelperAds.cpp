/*
 * Adds bookkeeping to AdManager's validated rewarded video: the request event is logged once the
 * show call has returned, while the ad counter, the caller's reward and the success event wait for
 * the success callback.
 */
#include "ads/AdManager.h"
#include "ads/AnalyticHelper.h"
#include "app/RdmHelper.h"
#include "reward_engine/RdmApi.h"

void RdmHelper::showRewardedVideoValidated(const std::string& itemId, std::function<void()> onSuccess,
                                           std::function<void()> onFailed) {
    AdManager::instance().showRewardedVideoValidated(
        [itemId, onSuccess = std::move(onSuccess)] {
            if (RdmHelper::isRdmEnabled) RdmApi::IncShowAdNumber();
            if (onSuccess) onSuccess();
            AnalyticHelper::logEventWatchRewardedAdSuccess(itemId);
        },
        std::move(onFailed));
    AnalyticHelper::logEventRequestWatchRewardedAd(itemId);
}
