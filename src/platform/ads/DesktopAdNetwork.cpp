/*
 * Plays simulated ads as widgets in the world and reports them to the listeners as an advertising
 * SDK would. A show call takes an ad from the stock, opens a panel and queues the start callback;
 * the panel then counts by itself and calls back through onEnded and onClosed, which become the
 * reward and close callbacks. Stock is a list of ready times, one per ad, compared with the run
 * clock. The world owns the widgets, so the network keeps only Refs to them, and callbacks test
 * alive_ before they touch the network. After applyScript() the show, hide and has calls go to
 * script_ instead.
 */
#include "platform/ads/DesktopAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/Log.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/CanvasGroup.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"

namespace platform {

using namespace engine;

namespace {

// Positions are offsets from the parent's centre with y growing downwards, so {} centres the
// child. The parent owns the widget; the returned pointer is only for further setup. A radius of 0
// leaves the image's own shape alone.
Image* addRect(Node& parent, std::string name, Color c, Vec2 size, Vec2 pos, float radius = 0) {
    auto* img = parent.add<Image>(std::move(name), c, size);
    img->setPosition(pos);
    if (radius > 0) {
        img->shape = Image::Shape::RoundedRect;
        img->cornerRadius = radius;
    }
    return img;
}

Text* addLabel(Node& parent, std::string name, std::string text, float size, Vec2 box, Vec2 pos, Color c, bool bold) {
    auto* t = parent.add<Text>(std::move(name), std::move(text), size);
    t->setSize(box);
    t->setPosition(pos);
    t->setColor(c);
    t->setBold(bold);
    return t;
}

Button* addPanelButton(Node& parent, std::string name, const std::string& label, Vec2 pos, Color face,
                       std::function<void()> onClick) {
    auto* b = parent.add<Button>(std::move(name), Vec2{260, 100});
    b->setPosition(pos);
    // The radius of 50 is half the height of 100, which makes the short ends full half circles.
    addRect(*b, "Face", face, {260, 100}, {}, 50);
    addLabel(*b, "Label", label, 44, {240, 90}, {}, Color::white(), true);
    b->onClick = std::move(onClick);
    return b;
}

// A full-screen simulated video: a moving picture, a progress bar, a countdown, Skip until
// the end and Close after it. Counts on the unscaled clock so a paused game does not stop it.
class AdVideoPanel : public CanvasGroup {
public:
    // The duration is held at 0.1 s or more because refresh() divides by it. All widgets are built
    // here once; later frames only move, fill, relabel or switch them, through the Refs kept in
    // the members.
    AdVideoPanel(bool rewarded, float seconds, const std::vector<AdNetwork::PreviewTile>& looks)
        : CanvasGroup(DesktopAdNetwork::PANEL_NAME), rewarded_(rewarded), duration_(std::max(0.1f, seconds)) {
        setPosition({REFERENCE_WIDTH / 2, REFERENCE_HEIGHT / 2});
        setSize({REFERENCE_WIDTH, REFERENCE_HEIGHT});
        auto* bg = addRect(*this, "Background", Color::rgb(0x050608, 0.97f), {REFERENCE_WIDTH, REFERENCE_HEIGHT}, {});
        bg->raycastTarget = true;  // the game below takes no touch while the ad shows

        auto* badge = addRect(*this, "AdBadge", Color::rgb(0xFFD84D), {110, 60}, {-450, -860}, 12);
        addLabel(*badge, "TextAd", "AD", 40, {110, 60}, {}, Color::rgb(0x1B1F3B), true);
        addLabel(*this, "TextAdTitle", rewarded ? "Rewarded video" : "Advertisement", 60, {900, 90}, {0, -640},
                 Color::white(), true);

        auto* screen = addRect(*this, "Screen", Color::rgb(0x1F2A5C), {960, 540}, {0, -230}, 24);
        addLabel(*screen, "TextPitch", "Merge the numbers. Reach for the top tile!", 44, {860, 80}, {0, -170},
                 Color::rgb(0xB8C0FF), true);
        // The game's own tiles when it has said how they look; neutral ones otherwise.
        const AdNetwork::PreviewTile plain{Color::rgb(0x4DA6FF), Color::white()};
        for (int i = 0; i < 5; ++i) {
            const AdNetwork::PreviewTile& look = static_cast<size_t>(i) < looks.size() ? looks[static_cast<size_t>(i)] : plain;
            // The five tiles sit at x -320, -160, 0, 160 and 320; at 130 wide that leaves 30
            // between neighbours. With three looks given, tiles 4 and 5 use the plain one, and
            // looks past the fifth are not shown.
            auto* tile = addRect(*screen, "Tile" + std::to_string(i + 1), look.face, {130, 130}, {(i - 2) * 160.f, 40}, 24);
            addLabel(*tile, "Number", std::to_string(i + 1), 70, {130, 130}, {}, look.number, true);
            tiles_.push_back(tile->ref());
        }

        addRect(*this, "ProgressTrack", Color::rgb(0x3A3F6E), {900, 22}, {0, 110}, 11);
        progress_ = addRect(*this, "Progress", Color::rgb(0x5EE6FF), {900, 22}, {0, 110}, 11)->ref<Image>();
        countdown_ = addLabel(*this, "TextCountdown", "", 52, {900, 80}, {0, 210}, Color::white(), true)->ref<Text>();

        // The click handlers go through a Ref and test it, so a click that comes when the panel is
        // gone does nothing.
        Ref<AdVideoPanel> self = ref<AdVideoPanel>();
        skip_ = addPanelButton(*this, "ButtonSkip", "Skip", {380, -860}, Color::rgb(0x6B7194), [self] {
                    if (AdVideoPanel* p = self.get()) p->close(true);
                })->ref();
        // Close takes the same spot as Skip. refresh() keeps exactly one of them active, depending
        // on ended_.
        close_ = addPanelButton(*this, "ButtonClose", "Close", {380, -860}, Color::rgb(0xE0524F), [self] {
                     if (AdVideoPanel* p = self.get()) p->close(false);
                 })->ref();
        close_->setActive(false);
        refresh();
    }

    std::function<void()> onEnded;
    std::function<void(bool early)> onClosed;

    // Back closes the ad once Close is offered, and does nothing before.
    void onBack() {
        if (ended_) close(false);
    }

    // Once closed, the panel must not count on, or a skipped video could still reach its end and
    // pay.
    void onUpdate(float) override {
        if (closed_) return;
        elapsed_ += world().time().unscaledDeltaTime;
        // Each tile swings between y 10 and 70, one radian behind or ahead of its neighbour, which
        // makes a wave run along the row.
        for (size_t i = 0; i < tiles_.size(); ++i)
            if (Node* t = tiles_[i].get())
                t->setPosition({t->position().x, 40 + 30 * std::sin(elapsed_ * 4 + static_cast<float>(i))});
        // ended_ is set before onEnded runs, so the end is reported once, however long the panel
        // then stays open. The refresh comes first so that Close is already offered when the
        // listener hears of the reward.
        if (!ended_ && elapsed_ >= duration_) {
            ended_ = true;
            refresh();
            if (onEnded) onEnded();
            return;
        }
        refresh();
    }

private:
    void refresh() {
        if (Image* p = progress_.get()) p->fillAmount = std::clamp(elapsed_ / duration_, 0.f, 1.f);
        // Rounding up keeps the countdown from showing 0 while time is left: with 10 s and 3.2 s
        // elapsed, 6.8 s remain and the text says 7, while the bar is at 0.32.
        const int left = static_cast<int>(std::ceil(std::max(0.f, duration_ - elapsed_)));
        std::string text = ended_ ? (rewarded_ ? "Reward earned!" : "")
                                  : (rewarded_ ? "Reward in " : "Ad ends in ") + std::to_string(left) + " s";
        // The text changes about once a second but this runs every frame, so an equal text is not
        // set again.
        if (Text* t = countdown_.get(); t && t->text() != text) t->setText(text);
        if (Node* s = skip_.get()) s->setActive(!ended_);
        if (Node* c = close_.get()) c->setActive(ended_);
    }
    // closed_ lets only the first of several presses through. The callback is moved to a local
    // before destroy(), so that calling it needs nothing from the panel's members any more.
    void close(bool early) {
        if (closed_) return;
        closed_ = true;
        auto f = std::move(onClosed);
        destroy();
        if (f) f(early);
    }

    bool rewarded_;
    float duration_, elapsed_ = 0;
    bool ended_ = false, closed_ = false;
    std::vector<Ref<Node>> tiles_;
    Ref<Image> progress_;
    Ref<Text> countdown_;
    Ref<Node> skip_, close_;
};

// The banner along the bottom edge: an impression when shown and every refresh period.
class AdBannerStrip : public Button {
public:
    // A button as wide as the screen, so a press anywhere on it counts as a click. pressedScale 1
    // keeps it from shrinking under the finger.
    AdBannerStrip(float refresh) : Button(DesktopAdNetwork::BANNER_NAME, {REFERENCE_WIDTH, 120}), refresh_(refresh) {
        setPosition({REFERENCE_WIDTH / 2, REFERENCE_HEIGHT - 60});
        pressedScale = 1;
        addRect(*this, "Face", Color::rgb(0xF2F4FF), {REFERENCE_WIDTH, 120}, {});
        auto* badge = addRect(*this, "AdBadge", Color::rgb(0xFFD84D), {80, 44}, {-470, 0}, 8);
        addLabel(*badge, "TextAd", "AD", 30, {80, 44}, {}, Color::rgb(0x1B1F3B), true);
        addLabel(*this, "TextBanner", "Quintile: merge your way to the top", 40, {860, 80}, {40, 0},
                 Color::rgb(0x1B1F3B), true);
    }
    std::function<void()> onImpression;
    void onUpdate(float) override {
        since_ += world().time().unscaledDeltaTime;
        // A period of 0 or less turns repeats off. The counter restarts from 0 instead of carrying
        // the rest over, so a long frame gives one impression, not several: with a period of 60, a
        // frame that brings it to 130 still reports once.
        if (refresh_ > 0 && since_ >= refresh_) {
            since_ = 0;
            if (onImpression) onImpression();
        }
    }
    void restartRefresh() { since_ = 0; }

private:
    float refresh_, since_ = 0;
};

}  // namespace

DesktopAdNetwork::DesktopAdNetwork() : DesktopAdNetwork(Options{}) {}

// A negative stock is raised to 0 before the cast, since it would otherwise become a huge vector
// size. Each entry starts at firstLoadSeconds, so the whole stock becomes ready together. script_
// gets this network so that scripted answers reach the listeners registered here.
DesktopAdNetwork::DesktopAdNetwork(Options o)
    : opt_(o),
      rewardedReadyAt_(static_cast<size_t>(std::max(0, o.rewardedStock)), o.firstLoadSeconds),
      interstitialReadyAt_(static_cast<size_t>(std::max(0, o.interstitialStock)), o.firstLoadSeconds),
      script_(this),
      alive_(std::make_shared<DesktopAdNetwork*>(this)) {}

// The panel and the strip belong to the world and would outlive the network, so they are destroyed
// here. This bypasses the panel's close(), so no listener hears of it. The Back capture is dropped
// too, as it would otherwise keep pointing at a panel that is gone.
DesktopAdNetwork::~DesktopAdNetwork() {
    if (Node* p = panel_.get()) {
        p->destroy();
        if (auto* w = World::currentOrNull()) w->input().setBackCapture({});
    }
    if (Node* b = banner_.get()) b->destroy();
}

double DesktopAdNetwork::now() {
    auto* w = World::currentOrNull();
    return w ? w->time().realtimeSinceStartup : 0.0;
}

bool DesktopAdNetwork::inStock(const std::vector<double>& readyAt) {
    const double t = now();
    return std::any_of(readyAt.begin(), readyAt.end(), [t](double r) { return r <= t; });
}

// The ad that has been ready longest is used and its entry becomes the time it is back. With three
// ads ready at 2 and a refill of 30, a show at 10 leaves 40, 2, 2. Callers check inStock() first;
// otherwise an ad still loading would be taken.
void DesktopAdNetwork::takeOne(std::vector<double>& readyAt, double refill) {
    auto it = std::min_element(readyAt.begin(), readyAt.end());
    if (it != readyAt.end()) *it = now() + refill;
}

// Nothing sets scripted_ back. A panel already open still runs to its end and reports as usual.
bool DesktopAdNetwork::applyScript(const AdScript& s) {
    if (!scripted_) log::info("ads: scripted answers from now on");
    scripted_ = true;
    return script_.applyScript(s);
}

bool DesktopAdNetwork::hasInterstitial() const {
    if (scripted_) return script_.hasInterstitial();
    // The world is tested as well because now() gives 0 without one, which a firstLoadSeconds of 0
    // would count as ready, and because a panel needs a world to live in.
    return World::currentOrNull() && inStock(interstitialReadyAt_);
}

bool DesktopAdNetwork::hasReward() const {
    if (scripted_) return script_.hasReward();
    return World::currentOrNull() && inStock(rewardedReadyAt_);
}

void DesktopAdNetwork::showReward(const std::string& placement) {
    if (scripted_) return script_.showReward(placement);
    // The weak pointer expires when alive_ goes with the network, so a queued callback can tell
    // whether its captured this may still be used.
    std::weak_ptr<DesktopAdNetwork*> alive = alive_;
    auto fail = [this, alive](int code, std::string message) {
        callOnLaterFrame([this, alive, code, message] {
            if (alive.expired()) return;
            if (auto* l = rewardedVideoListener()) l->onRewardedVideoAdPlayFail(UNIT_REWARDED, code, message);
        });
    };
    // Both refusals come before takeOne(), so a refused show costs no ad. One panel at a time is a
    // rule: panel_ holds a single Ref, and the Back capture serves a single panel.
    if (panel_) return fail(4, "another ad is on screen");
    if (!hasReward()) return fail(2, "no video is loaded");
    takeOne(rewardedReadyAt_, opt_.rewardedRefillSeconds);
    openPanel(Kind::Rewarded);
    callOnLaterFrame([this, alive] {
        if (alive.expired()) return;
        if (auto* l = rewardedVideoListener()) l->onRewardedVideoAdPlayStart(UNIT_REWARDED);
    });
}

void DesktopAdNetwork::showInterstitial(const std::string& placement) {
    if (scripted_) return script_.showInterstitial(placement);
    // InterstitialListener has no failure call, so a refusal is only logged. A caller that waits
    // for the close callback must ask hasInterstitial() first.
    if (panel_ || !hasInterstitial()) {
        log::warn("ads: interstitial asked for while none can show");
        return;
    }
    takeOne(interstitialReadyAt_, opt_.interstitialRefillSeconds);
    openPanel(Kind::Interstitial);
    std::weak_ptr<DesktopAdNetwork*> alive = alive_;
    callOnLaterFrame([this, alive] {
        if (alive.expired()) return;
        if (auto* l = interstitialListener()) l->onInterstitialAdShow(UNIT_INTERSTITIAL);
    });
}

void DesktopAdNetwork::openPanel(Kind kind) {
    auto& w = world();
    const bool rewarded = kind == Kind::Rewarded;
    auto panel = std::make_unique<AdVideoPanel>(rewarded, rewarded ? opt_.rewardedVideoSeconds : opt_.interstitialVideoSeconds,
                                                previewTiles_);
    std::weak_ptr<DesktopAdNetwork*> alive = alive_;
    panel->onEnded = [this, alive, kind] {
        if (!alive.expired()) panelEnded(kind);
    };
    panel->onClosed = [this, alive, kind](bool early) {
        if (!alive.expired()) panelClosed(kind, early);
    };
    // Ownership passes to the world here. The panel is then moved behind its siblings in order,
    // which draws it on top of them.
    Node* p = w.persistentRoot().addChild(std::move(panel));
    p->setAsLastSibling();
    panel_ = p->ref();
    Ref<AdVideoPanel> shown = p->ref<AdVideoPanel>();
    // While the panel is up, Back goes to it and not to the game. panelClosed() and the destructor
    // must release the capture again.
    w.input().setBackCapture([shown] {
        if (AdVideoPanel* v = shown.get()) v->onBack();
    });
}

void DesktopAdNetwork::panelEnded(Kind kind) {
    if (kind != Kind::Rewarded) return;
    // This runs inside the panel's update with the video still on screen. The close callback is
    // queued only after Close is pressed, so the reward precedes it.
    if (auto* l = rewardedVideoListener()) l->onReward(UNIT_REWARDED);
}

void DesktopAdNetwork::panelClosed(Kind kind, bool early) {
    // The slot and Back are freed before the callback is queued, so a listener may show the next
    // ad from within its close call. The listener is not told of a skip; it sees a close without
    // an earlier reward.
    panel_.reset();
    if (auto* w = World::currentOrNull()) w->input().setBackCapture({});
    if (early) log::info(kind == Kind::Rewarded ? "ads: rewarded video skipped" : "ads: interstitial skipped");
    std::weak_ptr<DesktopAdNetwork*> alive = alive_;
    callOnLaterFrame([this, alive, kind] {
        if (alive.expired()) return;
        if (kind == Kind::Rewarded) {
            if (auto* l = rewardedVideoListener()) l->onRewardedVideoAdPlayClosed(UNIT_REWARDED);
        } else if (auto* l = interstitialListener()) {
            l->onInterstitialAdClose(UNIT_INTERSTITIAL);
        }
    });
}

void DesktopAdNetwork::bannerImpression() {
    if (auto* l = bannerListener()) l->onAdImpress(UNIT_BANNER);
}

void DesktopAdNetwork::showOrReShowBanner(BannerPosition position) {
    if (scripted_) return script_.showOrReShowBanner(position);
    auto* w = World::currentOrNull();
    if (!w) return;
    std::weak_ptr<DesktopAdNetwork*> alive = alive_;
    // The cast holds because banner_ is only ever assigned an AdBannerStrip, below. An existing
    // strip is moved and shown again instead of being built twice.
    auto* strip = static_cast<AdBannerStrip*>(banner_.get());
    if (!strip) {
        auto made = std::make_unique<AdBannerStrip>(opt_.bannerRefreshSeconds);
        made->onImpression = [this, alive] {
            if (!alive.expired()) bannerImpression();
        };
        made->onClick = [this, alive] {
            if (alive.expired()) return;
            if (auto* l = bannerListener()) l->onAdClick(UNIT_BANNER);
        };
        strip = static_cast<AdBannerStrip*>(w->persistentRoot().addChild(std::move(made)));
        banner_ = strip->ref();
    }
    // The strip is 120 high and placed by its centre, so 60 from the edge puts it flush with it.
    const float y = position == BannerPosition::Top ? 60.f : REFERENCE_HEIGHT - 60.f;
    strip->setPosition({REFERENCE_WIDTH / 2, y});
    strip->setActive(true);
    // Each show call reports an impression of its own below, so the period starts over; otherwise
    // a repeat show 50 s into a period of 60 would bring another one 10 s later.
    strip->restartRefresh();
    callOnLaterFrame([this, alive] {
        if (!alive.expired()) bannerImpression();
    });
}

void DesktopAdNetwork::hideBanner() {
    if (scripted_) return script_.hideBanner();
    // The strip is only switched off, so the next show call finds it and its callbacks in place.
    if (Node* b = banner_.get()) b->setActive(false);
}

}  // namespace platform
