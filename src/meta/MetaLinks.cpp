#include "meta/MetaLinks.h"

#include "app/RdmHelper.h"
#include "board/GameController.h"
#include "cashout/RdmCurrencyHelper.h"

namespace meta {

namespace {
std::map<std::string, int>& counts() {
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
        links().showRewardedVideoValidated(itemId, std::move(onSuccess), std::move(onFailed));
        return;
    }
    RdmHelper::showRewardedVideoValidated(itemId, std::move(onSuccess), std::move(onFailed));
}

void setIsMetaFeaturingAsync(bool featuring) {
    if (links().setIsMetaFeaturingAsync) {
        links().setIsMetaFeaturingAsync(featuring);
        return;
    }
    if (GameController* gc = GameController::instance) gc->setIsMetaFeaturingAsync(featuring);
}

const std::map<std::string, int>& collectCounts() { return counts(); }
void resetCollectCounts() { counts().clear(); }

}  // namespace meta
