/*
 * Runs the ticker as a loop driven by its own tweens: when a strip's move ends, the callback calls
 * place() for that strip again, which puts it behind the strip placed last. The shared state is
 * lastPlaced_, read and then replaced on each placement. Building the ticker only creates the
 * strips, so nothing moves until refresh() is called.
 */
#include "cashout/UIWhoWithdrew.h"

#include "app/CollectionX.h"
#include "app/Format.h"
#include "app/RdmHelper.h"
#include "cashout/WhoWithdrewHelper.h"
#include "platform/engine/World.h"

using namespace engine;

namespace whowithdrew {
// A last strip at x 100 that is 400 wide gives 100 + 400 + 200 = 700.
float nextStartX(const std::optional<Placed>& last) { return last ? last->x + last->width + GAP : START_X; }
float exitX(float width) { return EXIT_X - width; }
// Duration follows distance, so long and short entries move at the same speed: from 324 with width
// 400 the exit is -724, which is 1048 units or 5.24 s.
float travelSeconds(float startX, float width) { return (startX - exitX(width)) / SPEED; }
}  // namespace whowithdrew

UIWhoWithdrew::UIWhoWithdrew(std::string name) : Node(std::move(name)) {
    setSize({0, 60});
    auto* t = add<Text>("TextContent", "", 32);
    t->setWordWrap(false);
    t->setAlignment(HAlign::Left, VAlign::Middle);
    textContent = t->ref<Text>();
}

float UIWhoWithdrew::width() const {
    Text* t = textContent.get();
    return t ? t->preferredWidth() : 0;
}

std::string UIWhoWithdrew::contentFor(bool rdmEnabled, const std::string& address, const std::string& time) {
    const std::string amount = app::formatValue(WhoWithdrewHelper::getAmountRedeem(rdmEnabled), "#,##0");
    return app::formatString(rdmEnabled ? RAW_CONTENT_RDM : RAW_CONTENT_COIN, address, amount, time);
}

void UIWhoWithdrew::showAtLocalPosX(float x, std::function<void()> onComplete) {
    // An earlier run must stop before x is set, or its tween would keep moving the strip.
    move_.kill();
    setPosition({x, position().y});
    Text* t = textContent.get();
    if (t) {
        t->setText(contentFor(RdmHelper::isRdmEnabled, Vantor::CollectionX::sampleOne(WhoWithdrewHelper::listEmail(), engine::world().effectsRandom()),
                              WhoWithdrewHelper::getRandomWithdrawTime()));
        // The label's left edge sits at the strip's origin.
        const float w = t->preferredWidth();
        t->setSize({w + 4, size().y});
        t->setPosition({w * 0.5f, 0});
    }
    // A hidden strip waits where it is: the next refresh places it again.
    if (!activeInHierarchy()) return;
    // Measured after the new text is set, because both the exit and the duration depend on its
    // width.
    const float w = width();
    move_ = world()
                .tweens()
                .moveXTo(*this, whowithdrew::exitX(w), whowithdrew::travelSeconds(x, w))
                .setEase(Ease::Linear)
                .onComplete(std::move(onComplete));
}

void UIWhoWithdrew::onDeactivated() {
    // Completing runs the ticker's callback, so the strip queues behind the last one again;
    // showAtLocalPosX() starts no new tween while the strip is inactive.
    if (move_.active()) move_.complete();
}

WhoWithdrewTicker::WhoWithdrewTicker(int stripCount, std::string name) : Node(std::move(name)) {
    setSize({2 * whowithdrew::START_X, 70});
    for (int i = 0; i < stripCount; ++i) strips.push_back(add<UIWhoWithdrew>("UIWhoWithdrew" + std::to_string(i + 1))->ref<UIWhoWithdrew>());
}

void WhoWithdrewTicker::refresh() {
    lastPlaced_.reset();
    for (auto& s : strips)
        if (UIWhoWithdrew* strip = s.get()) place(*strip);
}

void WhoWithdrewTicker::place(UIWhoWithdrew& strip) {
    std::optional<whowithdrew::Placed> last;
    // Reads the last strip's position now, since it has moved on since it was placed.
    if (UIWhoWithdrew* l = lastPlaced_.get()) last = whowithdrew::Placed{l->position().x, l->width()};
    const float x = whowithdrew::nextStartX(last);
    // Set only after x is worked out, or the strip would be measured against itself.
    lastPlaced_ = strip.ref<UIWhoWithdrew>();
    Ref<WhoWithdrewTicker> self = ref<WhoWithdrewTicker>();
    Ref<UIWhoWithdrew> s = strip.ref<UIWhoWithdrew>();
    strip.showAtLocalPosX(x, [self, s] {
        WhoWithdrewTicker* t = self.get();
        UIWhoWithdrew* st = s.get();
        if (t && st) t->place(*st);
    });
}
