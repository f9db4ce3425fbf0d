/*
 * Builds a gift out of plain shapes and flies it from right to left across the board. The root
 * node carries the horizontal flight and takes the tap, while the child "Body" bobs and tilts, so
 * the two movements don't fight over one position. It ends in one of two ways: the timer set in
 * onCreated destroys it, or the first tap does and then calls onTapped.
 */
#include "board/FlyingGift.h"

#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"

using namespace engine;

namespace {
constexpr float kSize = 170;
// The flight: in from the right, a slow drift across the upper board, out to the left.
constexpr float kEnterX = 330, kLeaveX = -330, kEnterTime = 2.f, kLeaveTime = 2.f;
constexpr float kBob = 50, kBobTime = 0.9f;

Image* addShape(Node& parent, const char* name, Color c, Vec2 size, Vec2 pos, float radius) {
    auto* i = parent.add<Image>(name, c, size);
    i->shape = radius > 0 ? Image::Shape::RoundedRect : Image::Shape::Rect;
    i->cornerRadius = radius;
    i->setPosition(pos);
    // The shapes are decoration; presses are meant for the root, which has the gift's size and
    // raycastTarget set.
    i->raycastTarget = false;
    return i;
}
}  // namespace

FlyingGift::FlyingGift(float y) : Node(CLASS_NAME), y_(y) {
    setSize({kSize, kSize});
    raycastTarget = true;
    auto* body = add<Node>("Body");
    auto* glow = body->add<Image>("Glow", Color::rgb(0xFFD84D, 0.28f), Vec2{kSize * 1.25f, kSize * 1.25f});
    glow->shape = Image::Shape::Ellipse;
    glow->raycastTarget = false;
    addShape(*body, "Box", Color::rgb(0xFF9E2C), {120, 96}, {0, 22}, 14);
    addShape(*body, "Lid", Color::rgb(0xE07A12), {140, 36}, {0, -34}, 10);
    addShape(*body, "RibbonV", Color::rgb(0xFFF1C2), {22, 132}, {0, 4}, 0);
    addShape(*body, "RibbonH", Color::rgb(0xFFF1C2), {120, 20}, {0, 30}, 0);
    auto* tag = addShape(*body, "Tag", Color::rgb(0x232F3E), {96, 44}, {0, 78}, 20);
    auto* t = tag->add<Text>("TextTag", "$", 34);
    t->setSize({90, 44});
    t->setBold(true);
    t->setColor(Color::rgb(0xFF9900));
    t->setRichText(false);
}

void FlyingGift::onCreated() {
    setAsFirstSibling();
    setPosition({START_POS_X, y_});
    setActive(true);
    startFlight();
    Ref<Node> self = ref();
    world().tweens().delayedCall(LIFE_TIME, [self] {
        if (Node* n = self.get()) n->destroy();
    }).setOwner(this);
}

void FlyingGift::startFlight() {
    auto& tw = world().tweens();
    tw.killTarget(this);
    Tween path = tw.sequence();
    path.append(tw.moveXTo(*this, kEnterX, kEnterTime).setEase(Ease::OutQuad));
    // The drift takes what the two outer legs leave over: 20 - 2 - 2 = 16 s, so the path ends
    // together with the LIFE_TIME timer.
    path.append(tw.moveXTo(*this, kLeaveX, LIFE_TIME - kEnterTime - kLeaveTime).setEase(Ease::InOutSine));
    path.append(tw.moveXTo(*this, -START_POS_X, kLeaveTime).setEase(Ease::InQuad));
    path.setTarget(this).setOwner(this);
    if (Node* body = find("Body")) {
        tw.killTarget(body);
        body->setPosition({0, 0});
        tw.moveYTo(*body, kBob, kBobTime).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo);
        body->setRotation(-6);
        // The tilt takes 1.17 s per swing against 0.9 s for the bob, so the two drift out of step
        // and the motion doesn't look like a short loop.
        tw.rotateTo(*body, 6, kBobTime * 1.3f).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo);
    }
}

void FlyingGift::onPointerClick(const PointerEvent&) { onClick(); }

void FlyingGift::onClick() {
    if (tapped_) return;
    tapped_ = true;
    setActive(false);
    destroy();
    if (onTapped) {
        // The callback is moved to a local and the member cleared before the call, so what runs no
        // longer lives in a node already asked to be destroyed.
        auto f = std::move(onTapped);
        onTapped = nullptr;
        f();
    }
}
