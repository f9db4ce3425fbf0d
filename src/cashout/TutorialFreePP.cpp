/*
 * Lays out a dimmed page with a ring, an arrow and a hint, and aims the ring at the PayPal counter
 * when the node is created. The constructor only builds the nodes; the aiming waits for onCreated,
 * which hands over to the base class last.
 */
#include "cashout/TutorialFreePP.h"

#include "cashout/UIDirectorCashPP.h"
#include "platform/engine/World.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

namespace {
constexpr float DIM_ALPHA = 0.72f;
}

TutorialFreePP::TutorialFreePP() : TutorialDirector(CLASS_NAME) {
    TutorialItem* page = addPage("PageFreePP");
    auto* dim = addImage(*page, "Dim", Color(0, 0, 0, DIM_ALPHA), size());
    dim->raycastTarget = true;

    auto* pointer = page->add<Node>("Pointer");
    // The fill is fully transparent, so only the gold outline shows and the counter stays visible
    // inside it.
    auto* ring = addCircle(*pointer, "Ring", Color(0, 0, 0, 0), 200);
    ring->outline = true;
    ring->outlineColor = palette::GOLD;
    ring->outlineThickness = 8;
    auto* hand = pointer->add<Node>("Arrow");
    hand->setPosition({0, 150});
    // Negative y is up here: the tip at -70 points from the arrow's place below the ring toward
    // it.
    addPolygon(*hand, "Shape", palette::GOLD,
               {{0, -70}, {-42, -14}, {42, -14}, {-16, -16}, {16, -16}, {-16, 60}, {16, -16}, {16, 60}, {-16, 60}});
    pointer_ = pointer->ref();

    auto* panel = addPanel(*page, "HintPanel", {900, 260}, {0, -120});
    auto* text = addText(*panel, "TextHint",
                         "Your first cash is in! Collect more as you play, and tap your PayPal balance to cash it out.", 48,
                         {820, 220}, {}, palette::TEXT, true);
    text->setWordWrap(true);
    addText(*page, "TextTapToContinue", "Tap to continue", 40, {600, 60}, {0, 120}, palette::TEXT_MUTED, true);

    // Covers the full size, so a press need not hit the hint or the counter.
    auto* receiver = add<TouchDownOneTime>("TouchReceiver", size());
    touchReceiver = receiver->ref<TouchDownOneTime>();
}

void TutorialFreePP::onCreated() {
    if (Node* p = pointer_.get()) {
        if (UIDirectorCashPP* counter = UIDirectorCashPP::instance()) p->setWorldPosition(counter->worldPosition());
        else p->setActive(false);
        // Found by the name given in the constructor. It bobs between y 150 and 190 for as long as
        // the page lives, on real time so that a paused game does not freeze it.
        if (Node* hand = p->find("Arrow"))
            world().tweens().moveYTo(*hand, 190, 0.45f).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo).setUnscaled();
    }
    // Called last, so the pointer is already in place when the tutorial starts.
    TutorialDirector::onCreated();
}
