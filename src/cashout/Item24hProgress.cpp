/*
 * Draws one step of a progress line as a ring with a gold mark, a tick and optional texts, and
 * switches it between idle, running and done. The constructor decides which optional texts exist;
 * setStateActive skips those that don't. The pulse tween is the one thing that outlives a call, so
 * each change of state begins by ending it.
 */
#include "cashout/Item24hProgress.h"

#include "cashout/CashOutUi.h"
#include "platform/engine/World.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ::ui;

// Without an out-of-order text the name is added directly to the step, and nodeTextName_OutOrder
// and textOutOrder stay empty. With one, an ItemNode holds the name as its positive side and the
// text as its negative side.
Item24hProgress::Item24hProgress(std::string name, const std::string& title, bool hasOrderTime,
                                 const std::string& outOfOrderText)
    : Node(std::move(name)) {
    setSize({280, 260});
    addCircle(*this, "Ring", cashout::look::BAR_TRACK, 96, {0, 0});
    nodeComplete = addCircle(*this, "NodeComplete", palette::GOLD, 80, {0, 0})->ref<Image>();
    auto* done = add<Node>("IconDone");
    addPolygon(*done, "Tick", palette::TEXT_DARK,
               {{-26, 0}, {-14, -12}, {-4, 10}, {-4, 10}, {24, -22}, {32, -10}, {-26, 0}, {-4, 10}, {-4, 30}, {-4, 30}, {32, -10}, {-4, 10}});
    iconDone = done->ref();
    if (hasOrderTime)
        textOrderTime = addText(*this, "TextOrderTime", "", 30, {320, 50}, {0, -80}, palette::TEXT, true)->ref<Text>();
    if (outOfOrderText.empty()) {
        addText(*this, "TextName", title, 34, {280, 50}, {0, 80}, palette::TEXT, true);
        return;
    }
    auto* names = add<ItemNode>("NodeTextName_OutOrder");
    names->positive = addText(*names, "TextName", title, 34, {280, 50}, {0, 80}, palette::TEXT, true)->ref();
    auto* out = cashout::look::addWrappedText(*names, "TextOutOrder", outOfOrderText, 28, {300, 120}, {0, 110},
                                              palette::TEXT_MUTED);
    names->negative = out->ref();
    textOutOrder = out->ref<Text>();
    nodeTextName_OutOrder = names->ref<ItemNode>();
}

// Idle (false, false) hides mark and tick; done (true, true) shows a steady mark with the tick.
void Item24hProgress::setStateActive(bool isActive, bool isDone) {
    const bool running = isActive && !isDone;
    if (Text* t = textOrderTime.get()) t->setActive(running);
    // Comes before the alpha is set, as a live pulse would overwrite it.
    pulse_.kill();
    if (Image* mark = nodeComplete.get()) {
        if (!running) {
            mark->setAlpha(1);
            mark->setActive(isActive);
            if (ItemNode* n = nodeTextName_OutOrder.get()) n->setPositive(true);
        } else {
            mark->setActive(true);
            mark->setAlpha(1);
            // Fades out in 0.8 seconds and back in the same time, endlessly, until the next call
            // kills it.
            pulse_ = world().tweens().fadeTo(*mark, 0, PULSE_SECONDS).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo);
            if (ItemNode* n = nodeTextName_OutOrder.get()) n->setPositive(false);
        }
    }
    if (Node* d = iconDone.get()) d->setActive(isDone);
}
