/*
 * Draws a cash counter and animates awards into it. Both collect effects go through countUp, which
 * animates the text toward a balance that must already include the award and keeps the caller's
 * callback in a pending list until finishCountUp or onDestroyed releases it. showCollectingFx also
 * launches icons through spawnIcon; they are purely visual and do not decide when the count ends.
 * All animations run on unscaled time.
 */
#include "cashout/UIDirectorCash.h"

#include <algorithm>

#include "cashout/RdmCurrencyHelper.h"
#include "platform/engine/World.h"
#include "ui/SoundManager.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;
using namespace cashout;

namespace {

// Every flying cash icon made, for the count of those still on screen.
std::vector<Ref<CFxIcon>>& flyingIcons() {
    // One list for the counters of both currencies, whereas icons_ belongs to a single counter.
    static std::vector<Ref<CFxIcon>> icons;
    return icons;
}

Color coinColor(Vantor::Currency c) { return c == Vantor::Currency::Amazon ? Color::rgb(0xFF9900) : Color::rgb(0x2F7BEA); }
Color coinRim(Vantor::Currency c) { return c == Vantor::Currency::Amazon ? Color::rgb(0xC76E00) : Color::rgb(0x1A4FA8); }

// The currency's mark: a blue coin for PayPal, an orange gift card for Amazon.
void addCurrencyMark(Node& parent, Vantor::Currency c, float size) {
    const bool card = c == Vantor::Currency::Amazon;
    // The card is wider than high: at size 100 it measures 115 by 80, the coin 100 by 100.
    const Vec2 face = card ? Vec2{size * 1.15f, size * 0.8f} : Vec2{size, size};
    auto* rim = addImage(parent, "Rim", coinRim(c), face, {0, size * 0.06f}, card ? size * 0.14f : 0);
    auto* body = addImage(parent, "Face", coinColor(c), face, {}, card ? size * 0.14f : 0);
    if (!card) {
        rim->shape = Image::Shape::Ellipse;
        body->shape = Image::Shape::Ellipse;
    }
    addText(parent, "Mark", "$", size * 0.62f, {size, size}, {0, -size * 0.03f}, Color::white(), true)->setRichText(false);
}

}  // namespace

UIDirectorCash::UIDirectorCash(std::string name, Vantor::Currency c, Vec2 size) : Button(std::move(name), size), currency(c) {
    auto* pill = addImage(*this, "Pill", palette::PANEL_INNER, size, {}, size.y * 0.5f);
    pill->outline = true;
    pill->outlineColor = coinColor(c);
    pill->outlineThickness = 5;
    targetGraphic = pill->ref<Image>();
    // Centre of the mark, measured from the pill's middle. For a size of 300 by 80 it is -150 + 36
    // = -114.
    const float left = -size.x * 0.5f + size.y * 0.45f;
    auto* mark = add<Node>("IconCurrency");
    mark->setPosition({left, 0});
    addCurrencyMark(*mark, c, size.y * 0.72f);
    icon = mark->ref();
    // The label fills what the mark leaves free. At 300 by 80 it is 212 wide and centred at -114 +
    // 40 + 106 = 32, so it spans -74 to 138, inside the right edge at 150.
    auto* label = addText(*this, "TextValue", formatCashCounter(prefix, 0, shorteningThreshold), size.y * 0.5f,
                          {size.x - size.y * 1.1f, size.y * 0.86f}, {left + size.y * 0.5f + (size.x - size.y * 1.1f) * 0.5f, -2},
                          palette::TEXT, true);
    label->setBestFit(true, 18);
    textValueUI = label->ref<Text>();

    Ref<UIDirectorCash> self = ref<UIDirectorCash>();
    onClick = withClickSound([self] {
        if (UIDirectorCash* u = self.get()) u->onClickCounter();
    });
}

UIDirectorCash::~UIDirectorCash() = default;

double UIDirectorCash::balance() const { return RdmCurrencyHelper::cash(currency); }

void UIDirectorCash::updateUIText(double value) {
    if (Text* t = textValueUI.get()) t->setText(formatCashCounter(prefix, value, shorteningThreshold));
}

bool UIDirectorCash::playedSoundThisFrame() const { return soundFrame_ == world().time().frameCount; }

int UIDirectorCash::flyingIconCount() {
    auto& icons = flyingIcons();
    // Drops entries whose icon is gone; those left count only while they are active on screen.
    std::erase_if(icons, [](const Ref<CFxIcon>& r) { return !r; });
    int n = 0;
    for (auto& r : icons)
        if (CFxIcon* i = r.get(); i && i->activeInHierarchy()) ++n;
    return n;
}

void UIDirectorCash::showCollectingFx(Vec2 worldPos, double amount, int flyingCount, std::function<void()> onComplete) {
    // Several bursts in the same frame play the flying sound once instead of stacking it.
    if (!playedSoundThisFrame()) {
        if (SoundManager* sm = SoundManager::instance) sm->playResourceCollectFlying();
        soundFrame_ = world().time().frameCount;
    }
    const Vec2 burst = worldPos;
    // With nothing to count there is no animation to wait for, so the callback runs at once,
    // before the icons fly.
    if (amount > 0) countUp(amount, FlyInTiming::countUpStart(), FlyInTiming::countUpDuration(flyingCount), std::move(onComplete));
    else if (onComplete) onComplete();

    Ref<UIDirectorCash> self = ref<UIDirectorCash>();
    auto& tw = world().tweens();
    for (int i = 0; i < flyingCount; ++i)
        tw.delayedCall(FlyInTiming::spawnAt(i), [self, burst] {
              if (UIDirectorCash* c = self.get()) c->spawnIcon(burst);
          })
            .setUnscaled()
            .setOwner(this);
}

void UIDirectorCash::showCollectNonFx(double amount, std::function<void()> onComplete) {
    countUp(amount, PlainCountUp::DELAY, PlainCountUp::DURATION, std::move(onComplete));
}

void UIDirectorCash::countUp(double amount, float delay, float duration, std::function<void()> onComplete) {
    // The start is derived backwards from the raised balance: with 12.50 now and an award of 2.50,
    // the text runs from 10.00 to 12.50.
    const double to = balance(), from = to - amount;
    // Count-ups may overlap, so each gets a number by which its end finds its own callback.
    const uint64_t id = ++nextCountUp_;
    pending_.emplace_back(id, std::move(onComplete));
    Ref<UIDirectorCash> self = ref<UIDirectorCash>();
    world()
        .tweens()
        .value(0.f, 1.f, duration,
               [self, from, to](float p) {
                   if (UIDirectorCash* c = self.get()) c->updateUIText(countUpValue(from, to, p));
               })
        .setEase(Ease::Linear)
        .setDelay(delay)
        .setUnscaled()
        .setOwner(this)
        .onComplete([self, id] {
            if (UIDirectorCash* c = self.get()) c->finishCountUp(id);
        });
}

void UIDirectorCash::finishCountUp(uint64_t id) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [id](const auto& p) { return p.first == id; });
    // Already released by onDestroyed: the callback must not run a second time.
    if (it == pending_.end()) return;
    std::function<void()> done = std::move(it->second);
    // Removed before the callback runs, because the callback may start another count-up and so
    // change the list.
    pending_.erase(it);
    // The last effect to end leaves every counter of the kind at the current balance.
    refreshAllOfKind();
    if (done) done();
}

void UIDirectorCash::onDestroyed() {
    // The animations stop with the counter; whoever waits on one still hears that it ended.
    auto waiting = std::move(pending_);
    // Emptied before any callback runs, so a count-up that ends late finds nothing to release. The
    // moved-from list is cleared because its content is otherwise unspecified.
    pending_.clear();
    // Icons may fly on another layer; they go with the counter all the same.
    for (auto& r : icons_)
        if (CFxIcon* i = r.get()) i->destroy();
    icons_.clear();
    // The callbacks run after the icons are gone but before the base class tears the button down.
    for (auto& [id, done] : waiting)
        if (done) done();
    Button::onDestroyed();
}

std::unique_ptr<CFxIcon> UIDirectorCash::makeIcon() const {
    // A template that returns nothing falls through to the built-in mark.
    if (iconTemplate)
        if (auto made = iconTemplate()) return made;
    auto made = std::make_unique<CFxIcon>("FlyingCash");
    addCurrencyMark(*made->iconLayer, currency, 76);
    return made;
}

void UIDirectorCash::spawnIcon(Vec2 burst) {
    // Without a separate layer the icons become children of the counter itself.
    Node* layer = canvasTransform ? canvasTransform.get() : this;
    auto* fx = static_cast<CFxIcon*>(layer->addChild(makeIcon()));
    fx->setWorldPosition(burst);
    auto& all = flyingIcons();
    std::erase_if(all, [](const Ref<CFxIcon>& r) { return !r; });
    // Listed twice: here for the count across counters, and in icons_ so that this counter can
    // destroy its own. Dead entries are dropped on each spawn, which keeps both lists from
    // growing.
    all.push_back(fx->ref<CFxIcon>());
    std::erase_if(icons_, [](const Ref<CFxIcon>& r) { return !r; });
    icons_.push_back(fx->ref<CFxIcon>());
    auto& w = world();
    auto& tw = w.tweens();
    // The root turns for the jump's direction; the picture turns back upright on the way.
    const float angle = w.effectsRandom().range(0.f, 360.f);
    fx->setRotation(angle);
    if (Node* jump = fx->jumpLayer) {
        const float reach = fxRadius * w.effectsRandom().range(FlyInTiming::JUMP_MIN, FlyInTiming::JUMP_MAX);
        // The jump is a local move inside the turned root, so it goes off in a random direction.
        // Two yoyo loops mean out and back, leaving the icon on the root's path for the landing.
        tw.moveYTo(*jump, -reach, FlyInTiming::JUMP).setEase(Ease::OutQuad).setLoops(2, LoopType::Yoyo).setUnscaled();
    }
    if (Node* pic = fx->iconLayer) tw.rotateTo(*pic, -angle, FlyInTiming::FLIGHT).setEase(Ease::Linear).setUnscaled();
    // Taken at the spawn; an icon in flight does not follow a counter that moves.
    const Vec2 target = icon ? icon->worldPosition() : worldPosition();
    Ref<CFxIcon> ref = fx->ref<CFxIcon>();
    tw.worldMoveTo(*fx, target, FlyInTiming::FLIGHT).setEase(Ease::InSine).setUnscaled().onComplete([ref] {
        CFxIcon* i = ref.get();
        if (!i) return;
        // The landed icon stays briefly before it goes. The call is owned by the icon, so it ends
        // with it if something else destroys it first.
        world().tweens().delayedCall(FlyInTiming::DESTROY_DELAY, [ref] {
            if (CFxIcon* j = ref.get()) j->destroy();
        }).setUnscaled().setOwner(i);
    });
}
