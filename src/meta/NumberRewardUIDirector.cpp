/*
 * Slides in a strip when the player reaches one of the listed numbers, fills its bar, marks the
 * number, and offers a video for cash while it is up. NumberReachedEvent leads to show, which runs
 * one timed sequence ending in hide; a tap cuts that sequence short and leaves hiding to the
 * video's outcome. The showing flag decides whether a tap counts, and a shared tween tag ensures
 * that a new step first stops the one before. When the reward gate closes or the node is
 * deactivated, the strip is put away at once, without a slide.
 */
#include "meta/NumberRewardUIDirector.h"

#include "app/RdmHelper.h"
#include "board/Cell.h"
#include "board/SuitData.h"
#include "meta/GiftRules.h"
#include "meta/MetaArt.h"
#include "meta/MetaLinks.h"
#include "platform/engine/World.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

// Set while the strip is active and null otherwise, so users must check it before use.
NumberRewardUIDirector* NumberRewardUIDirector::instance = nullptr;

namespace {
constexpr Vec2 STRIP_SIZE{560, 170};
constexpr float BAR_WIDTH = 440;
constexpr float SLIDE_TIME = 0.3f;
}  // namespace

ItemNumberReward::ItemNumberReward(int n) : Node("ItemNumberReward" + std::to_string(n)), number(n) {
    setSize({96, 96});
    const auto& suits = defaultSuitList();
    // Number 1 takes the first suit, and numbers beyond the list wrap round: with 10 suits, 12
    // would take index 1.
    const SuitData& look = suits[static_cast<size_t>(n - 1) % suits.size()];
    auto* ring = add<ItemNode>("NodeCircleMarkup");
    auto* on = addCircle(*ring, "Ring", palette::GOLD, 100);
    ring->positive = on->ref();
    nodeCircleMarkup = ring->ref<ItemNode>();
    addCircle(*this, "Face", look.face, 84);
    textNumber = addText(*this, "TextNumber", Cell::getDisplayTextForNumber(n), 44, {80, 60}, {}, look.text, true)->ref<Text>();
    auto* pp = add<ItemNode>("NodeIconPP");
    pp->setPosition({30, -36});
    pp->positive = meta::art::addCashIcon(*pp, "IconPP", Vantor::Currency::PayPal, 40)->ref();
    nodeIconPP = pp->ref<ItemNode>();
    setReached(false);
}

// The ring and the cash icon switch together. The references are checked because a child node may
// be gone.
void ItemNumberReward::setReached(bool reached) {
    if (ItemNode* n = nodeIconPP.get()) n->setPositive(reached);
    if (ItemNode* n = nodeCircleMarkup.get()) n->setPositive(reached);
}

NumberRewardUIDirector::NumberRewardUIDirector() : Node(CLASS_NAME) {
    setSize(STRIP_SIZE);
    // The button's callback holds a Ref instead of a raw this, so a click after the strip is gone
    // finds nothing.
    Ref<NumberRewardUIDirector> self = ref<NumberRewardUIDirector>();
    auto* strip = add<Node>("Container");
    strip->setSize(STRIP_SIZE);
    container = strip->ref();
    auto* item = addPlainButton(*strip, "Item", STRIP_SIZE, {}, [self] {
        if (NumberRewardUIDirector* d = self.get()) d->onClickItem();
    });
    item->targetGraphic = addImage(*item, "Back", palette::PANEL, STRIP_SIZE, {}, 40)->ref<Image>();
    auto* rim = addImage(*item, "Rim", Color::clear(), STRIP_SIZE, {}, 40);
    rim->outline = true;
    rim->outlineColor = palette::GOLD;
    rim->outlineThickness = 5;
    barFill = meta::art::addBar(*item, "BarFill", {BAR_WIDTH, 18}, {0, -22}, palette::GOLD)->ref<Image>();
    const auto& numbers = numberreward::NUMBERS;
    for (size_t k = 0; k < numbers.size(); ++k) {
        auto* it = item->add<ItemNumberReward>(numbers[k]);
        // Spreads the items evenly from the bar's left end to its right. With five numbers, index
        // 2 lands at -220 + 440 * 2 / 4 = 0. The division needs at least two numbers.
        it->setPosition({-BAR_WIDTH * 0.5f + BAR_WIDTH * static_cast<float>(k) / static_cast<float>(numbers.size() - 1), -22});
        listItem.push_back(it->ref<ItemNumberReward>());
    }
    addText(*item, "TextCaption", "Tap to watch a video for PayPal cash!", 32, {520, 44}, {0, 52}, palette::TEXT, true);
}

// The bar and the marks are cleared here; hide and putAway leave them alone, so reached numbers
// stay marked from one appearance to the next.
void NumberRewardUIDirector::onCreated() {
    if (Image* b = barFill.get()) b->fillAmount = 0;
    for (auto& r : listItem)
        if (ItemNumberReward* i = r.get()) i->setReached(false);
    putAway();
}

// Clears the pointer only if it still names this object, so the end of an old strip doesn't wipe
// out a newer one that has taken its place.
NumberRewardUIDirector::~NumberRewardUIDirector() {
    if (instance == this) instance = nullptr;
}

void NumberRewardUIDirector::onDestroyed() {
    if (instance == this) instance = nullptr;
}

void NumberRewardUIDirector::onActivated() {
    instance = this;
    EventRegister::StartEventListener<NumberReachedEvent>(this);
    EventRegister::StartEventListener<RdmStatusChangedEvent>(this);
    // The gate may have closed while the listeners were off, so it is checked again on activation.
    applyGate();
}

void NumberRewardUIDirector::onDeactivated() {
    if (instance == this) instance = nullptr;
    EventRegister::StopEventListener<NumberReachedEvent>(this);
    EventRegister::StopEventListener<RdmStatusChangedEvent>(this);
    // Taken off the screen (the gate closed): the strip starts hidden when it comes back.
    putAway();
}

// The sequence has to stop first, or it would go on moving the container and could run its later
// steps on a strip already hidden.
void NumberRewardUIDirector::putAway() {
    stopSequence();
    showing = false;
    if (Node* c = container.get()) {
        c->setPosition({0, HIDDEN_Y});
        c->setActive(false);
    }
}

void NumberRewardUIDirector::OnEvent(RdmStatusChangedEvent) { applyGate(); }

// An opening gate shows nothing by itself; the strip waits for the next number reached.
void NumberRewardUIDirector::applyGate() {
    if (!RdmHelper::isRdmEnabled) putAway();
}

void NumberRewardUIDirector::OnEvent(NumberReachedEvent e) {
    if (!RdmHelper::isRdmEnabled) return;
    if (auto k = numberreward::indexOf(e.number)) show(*k);
}

// The member's address serves as the tag. Both the show sequence and the hide slide carry it, so
// one call stops whichever is running; the ring's pulse doesn't carry it.
void NumberRewardUIDirector::stopSequence() { world().tweens().killTarget(&sequenceTag_); }

// Called again during an appearance, it drops the old sequence and starts over from the strip's
// present position. The slide takes 0.3 seconds, a wait 0.5, the bar 0.5 and another wait 0.1, so
// the number is marked 1.4 seconds in; SHOW_SECONDS then pass before hide.
void NumberRewardUIDirector::show(int index) {
    Node* c = container.get();
    if (!c || index < 0 || index >= static_cast<int>(listItem.size())) return;
    stopSequence();
    showing = true;
    c->setActive(true);
    Ref<NumberRewardUIDirector> self = ref<NumberRewardUIDirector>();
    auto& tw = world().tweens();
    Tween seq = tw.sequence();
    seq.append(tw.moveYTo(*c, SHOWN_Y, SLIDE_TIME).setEase(Ease::OutBack));
    seq.appendInterval(0.5f);
    // Starts from the bar's present fill, not from zero, so it moves on from the last number
    // reached.
    if (Image* bar = barFill.get()) seq.append(tw.value(bar->fillAmount, numberreward::barFor(index), 0.5f, [self](float v) {
                                                 if (NumberRewardUIDirector* d = self.get())
                                                     if (Image* b = d->barFill.get()) b->fillAmount = v;
                                             }).setEase(Ease::Linear));
    seq.appendInterval(0.1f);
    seq.appendCallback([self, index] {
        NumberRewardUIDirector* d = self.get();
        if (!d) return;
        ItemNumberReward* item = d->listItem[static_cast<size_t>(index)].get();
        if (!item) return;
        item->setReached(true);
        if (ItemNode* m = item->nodeCircleMarkup.get()) {
            // A sequence of its own, owned by the ring: it plays beside the main one and adds
            // nothing to the time the strip stays up.
            Tween pulse = world().tweens().sequence();
            pulse.append(world().tweens().scaleTo(*m, 1.5f, 0.2f));
            pulse.append(world().tweens().scaleTo(*m, 1.f, 0.2f));
            pulse.setUnscaled(true).setOwner(m);
        }
    });
    seq.appendInterval(SHOW_SECONDS);
    seq.appendCallback([self] {
        if (NumberRewardUIDirector* d = self.get()) d->hide();
    });
    // Unscaled, so the steps keep real time whatever the game's time scale.
    seq.setTarget(&sequenceTag_).setOwner(this).setUnscaled(true);
}

void NumberRewardUIDirector::hide() {
    Node* c = container.get();
    if (!c) return;
    stopSequence();
    // Cleared before the slide out, so a tap on the leaving strip no longer starts a video.
    showing = false;
    Ref<Node> strip = container;
    world()
        .tweens()
        .moveYTo(*c, HIDDEN_Y, SLIDE_TIME)
        .setEase(Ease::InBack)
        .setUnscaled(true)
        .setTarget(&sequenceTag_)
        .onComplete([strip] {
            if (Node* s = strip.get()) s->setActive(false);
        });
}

void NumberRewardUIDirector::onClickItem() {
    if (!showing) return;
    // Stops the timed hide too; the strip stays where it is during the video until one of the
    // callbacks below hides it.
    stopSequence();
    showing = false;  // one video per appearance
    Ref<NumberRewardUIDirector> self = ref<NumberRewardUIDirector>();
    meta::showRewardedVideoValidated(
        AD_ITEM_ID,
        [self] {
            // The payout doesn't depend on the strip still existing; only the hide that follows it
            // checks the Ref.
            meta::collectCash(Vantor::Currency::PayPal, EVENT_NAME, [self] {
                if (NumberRewardUIDirector* d = self.get()) d->hide();
            });
        },
        [self] {
            if (NumberRewardUIDirector* d = self.get()) d->hide();
        });
}
