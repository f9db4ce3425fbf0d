#pragma once
#include <functional>

#include "app/Currency.h"
#include "app/ItemNode.h"
#include "cashout/CashOutCountdown.h"
#include "cashout/Item24hProgress.h"
#include "cashout/Stage24hRules.h"
#include "platform/engine/Node.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Slider.h"
#include "platform/engine/widgets/Text.h"

// The stage views of the 24-hour cash-out's row: plain holders of their interface elements.
struct Status24hPending {
    engine::Ref<engine::Node> root;
    engine::Ref<engine::Slider> numAdsSlider;
    engine::Ref<engine::Text> textAmount, textNumAds, textAsk;
    engine::Ref<ItemNode> nodePPAM;
};
struct Status24hProcessing {
    engine::Ref<engine::Node> root;
    engine::Ref<engine::Text> textAmount, textAsk, textNumAds;
    engine::Ref<engine::Slider> numAdsSlider;
    engine::Ref<ItemNode> nodePPAM;
};
struct Status24hLogin {
    engine::Ref<engine::Node> root;
    engine::Ref<engine::Slider> numAdsSlider;
    engine::Ref<engine::Text> textAmount, textNumAds, textAskLogin;
    engine::Ref<ItemNode> nodePPAM;
};
struct Status24hCongrats {
    engine::Ref<engine::Node> root;
    engine::Ref<engine::Text> textAmount;
    engine::Ref<ItemNode> nodePPAM;
};

// The row at the top of the cash-out list while a currency's 24-hour cash-out runs: the
// submitted amount and its stage (Pending, Processing, Login, Successful) over a three-step
// progress. It evaluates its stage through the 24-hour rules and stores what changed.
class ItemCashOut24h : public engine::Node {
public:
    static constexpr float WIDTH = 920, HEIGHT = 700;
    static constexpr const char* CLASS_NAME = "ItemCashOut24h";
    static constexpr const char* PENDING_AD_ID = "24h_pending";
    static constexpr const char* PROCESSING_AD_ID = "24h_processing";

    explicit ItemCashOut24h(Vantor::Currency currency);

    Status24hPending status24hPending;
    Status24hProcessing status24hProcessing;
    Status24hCongrats status24hCongrats;
    Status24hLogin status24hLogin;
    engine::Ref<engine::Image> progressSlider;
    engine::Ref<Item24hProgress> itemProgressPending, itemProgressProcessing, itemProgressSuccessful;
    engine::Ref<ItemNode> nodeProgressNormal_Login;
    Vantor::Currency currency;
    double myCash = 0;
    cashout::View24h shownView = cashout::View24h::None;

    std::function<void()> onLayoutChanged;

    void setData(Vantor::Currency currency);
    void onClickButtonWatchAdPending();
    void onClickButtonWatchAdProcessing();

    float rowHeight() const { return activeSelf() ? HEIGHT : 0; }
    CashOutCountdown* countdown() const { return countdown_.get(); }

private:
    void build();
    void show(const cashout::Step24h& step);
    void showView(cashout::View24h view);
    void setSteps(bool pendingDone, bool processingActive, bool processingDone, bool successfulDone, float bar);
    void startCountdown(const cashout::Record24h& r, engine::Ref<engine::Text> label);

    engine::Ref<CashOutCountdown> countdown_;
    CountdownLabel orderTimeLabel_;
};
