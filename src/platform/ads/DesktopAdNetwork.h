#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdNetwork.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/engine/Node.h"

namespace platform {

// The stand-in network with a window: full-screen "video" panels drawn with engine widgets
// above everything else, and a banner strip along the bottom edge. A video counts down; a
// Skip button is offered until the end and a Close button after it; a rewarded video pays
// when the countdown reaches zero. Each format has a small stock of ads: a show uses one up
// and it comes back after a refill delay, so a player who watches many in a row runs out.
// A driver script (applyScript) switches the network to scripted answers for the rest of
// the run.
class DesktopAdNetwork : public AdNetwork {
public:
    struct Options {
        int rewardedStock = 3, interstitialStock = 2;
        double firstLoadSeconds = 2;  // run-clock time until the first ads are in
        double rewardedRefillSeconds = 30, interstitialRefillSeconds = 45;
        float rewardedVideoSeconds = 10, interstitialVideoSeconds = 5;
        float bannerRefreshSeconds = 60;  // a visible banner makes a new impression this often
    };
    static constexpr const char* UNIT_INTERSTITIAL = "desktop-interstitial";
    static constexpr const char* UNIT_REWARDED = "desktop-rewarded";
    static constexpr const char* UNIT_BANNER = "desktop-banner";
    static constexpr const char* PANEL_NAME = "AdVideoPanel";
    static constexpr const char* BANNER_NAME = "AdBanner";

    DesktopAdNetwork();
    explicit DesktopAdNetwork(Options o);
    ~DesktopAdNetwork() override;

    bool hasInterstitial() const override;
    void showInterstitial(const std::string& placement) override;
    bool hasReward() const override;
    void showReward(const std::string& placement) override;
    void showOrReShowBanner(BannerPosition position) override;
    void hideBanner() override;
    bool applyScript(const AdScript& s) override;
    void setPreviewTiles(std::vector<PreviewTile> tiles) override { previewTiles_ = std::move(tiles); }

    bool videoShowing() const { return static_cast<bool>(panel_); }
    bool scripted() const { return scripted_; }

private:
    enum class Kind { Interstitial, Rewarded };
    static double now();
    static bool inStock(const std::vector<double>& readyAt);
    static void takeOne(std::vector<double>& readyAt, double refill);
    void openPanel(Kind kind);
    void panelEnded(Kind kind);              // the countdown reached zero
    void panelClosed(Kind kind, bool early);  // Skip or Close
    void bannerImpression();

    Options opt_;
    std::vector<PreviewTile> previewTiles_;
    std::vector<double> rewardedReadyAt_, interstitialReadyAt_;
    engine::Ref<engine::Node> panel_, banner_;
    bool scripted_ = false;
    ScriptedAdNetwork script_;
    std::shared_ptr<DesktopAdNetwork*> alive_;
};

}  // namespace platform
