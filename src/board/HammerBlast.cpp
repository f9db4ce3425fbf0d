/*
 * Animates a hammer strike on the board and reports when it is over. The constructor nests a pivot
 * inside a fade group, so swinging and fading stay independent of the node's own scale. Once in
 * the world the node schedules its own removal, while doBlast runs the timed sequence that leads
 * to strike and then to the caller's callback. Effects made by the strike belong to the parent
 * layer, not to the hammer.
 */
#include "board/HammerBlast.h"

#include "app/GameSetting.h"
#include "board/CellExplosionFx.h"
#include "board/GameController.h"
#include "platform/Services.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/CanvasGroup.h"

using namespace engine;

namespace {

constexpr float kPivotY = 260.f;  // below the centre: the head swings over the board's middle

// Handle up from the pivot, head across its top.
class HammerShape : public Node {
public:
    HammerShape() : Node("Hammer") {}
    void draw(Renderer& r, const DrawState& s) override {
        const float a = s.alpha;
        // The handle runs from y -330 to 0, so its lower end lies on the node's origin and a
        // rotation of the pivot swings the whole hammer round that point.
        r.fillRect(s.world, {-22, -330, 44, 330}, Color::rgb(0x8B5A2B, a), 18);
        r.fillRect(s.world, {-14, -320, 12, 310}, Color{1, 1, 1, 0.15f * a}, 6);
        r.fillRect(s.world, {-150, -430, 300, 130}, Color::rgb(0x4A4F6B, a), 26);
        r.fillRect(s.world, {-150, -430, 300, 50}, Color::rgb(0x7A809E, a), 22);
        r.strokeRect(s.world, {-150, -430, 300, 130}, Color{1, 1, 1, 0.3f * a}, 4, 26);
    }
};

void play(BoosterSound sound) {
    if (GameController* gc = GameController::instance) gc->playBoosterSound(sound);
}

}  // namespace

HammerBlast::HammerBlast() : Node("HammerBlast") {
    fadeGroup = add<CanvasGroup>("Group");
    fadeGroup->setBlocksRaycasts(false);
    pivot = fadeGroup->add<Node>("Pivot");
    pivot->setPosition({0, kPivotY});
    pivot->add<HammerShape>()->setScale(1.3f);
}

void HammerBlast::onCreated() {
    Ref<Node> self = ref();
    world().tweens().delayedCall(LIFETIME, [self] {
        if (Node* n = self.get()) n->destroy();
    }).setOwner(this);
}

// At dm 1 the strike comes after 0.3 + 0.1 + 0.4 + 0.1 + 0.2 = 1.1 s and onFinished at 1.6 s.
// Called right after creation, that fits in LIFETIME; a large dm eats up the margin.
void HammerBlast::doBlast(float dm, std::function<void()> onFinished) {
    auto& tw = world().tweens();
    play(BoosterSound::HammerOpening);
    setScale(0.f);
    Ref<HammerBlast> self = ref<HammerBlast>();
    Tween seq = tw.sequence();
    seq.append(tw.scaleTo(*this, 1.f, 0.3f * dm).setEase(Ease::OutBack));
    seq.appendInterval(0.1f * dm);
    seq.append(tw.rotateTo(*pivot, BACK_ANGLE, 0.4f * dm).setEase(Ease::OutQuad));
    seq.appendInterval(0.1f * dm);
    seq.append(tw.rotateTo(*pivot, STRIKE_ANGLE, 0.2f * dm).setEase(Ease::InQuad));
    seq.appendCallback([self, dm] {
        if (HammerBlast* h = self.get()) h->strike(dm);
    });
    // The waits after the strike do not scale with dm. The fade starts 0.1 s after it and lasts
    // 0.5 s, so 0.1 s of it is left when onFinished runs.
    seq.appendInterval(0.1f);
    seq.appendCallback([self] {
        if (HammerBlast* h = self.get()) world().tweens().fadeTo(*h->fadeGroup, 0.f, 0.5f).setOwner(h);
    });
    seq.appendInterval(0.4f);
    seq.appendCallback([onFinished = std::move(onFinished)] {
        play(BoosterSound::WinCash);
        if (onFinished) onFinished();
    });
    seq.setOwner(this);
}

void HammerBlast::strike(float dm) {
    struck_ = true;
    if (shakingCallback) shakingCallback();
    // Without a parent the flashes are skipped, but the shake, vibration and sound still happen.
    if (Node* layer = parent()) {
        auto* fx = layer->add<CellExplosionFx>(Color::rgb(0xFFF3B0), dm);
        fx->setPosition(position());
        fx->setScale(4.f);
        // The cash sparks outlive the hammer, so they go to the layer.
        auto* cash = layer->add<CellExplosionFx>(Color::rgb(0xFFD54A), dm);
        cash->setPosition(position());
        cash->setScale(6.f);
    }
    if (GameSetting::isVibrationEnabled)
        if (auto* h = platform::services().haptics) h->continuous(0.9f, 0.9f, 3.f);
    play(BoosterSound::RainbowBlast);
}
