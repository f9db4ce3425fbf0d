/*
 * Draws a short burst in effect time t_, which onUpdate advances at 1 / dm. A white flash grows
 * and fades over the first 0.18 s while ten sparks decelerate outwards, shrink and fade until 0.55
 * s. After that draw paints nothing, and a timer started in onCreated destroys the node.
 */
#include "board/CellExplosionFx.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Renderer.h"
#include "platform/engine/World.h"

using namespace engine;

namespace {
constexpr float kFlash = 0.18f;   // the flash fades first
constexpr float kSparks = 0.55f;  // then the sparks
constexpr float kReach = 150.f;
constexpr float kPi = 3.14159265f;
}  // namespace

CellExplosionFx::CellExplosionFx(Color color, float durationMultiply) : Node("CellExplosionFx"), color_(color) {
    setDurationMultiply(durationMultiply);
}

void CellExplosionFx::onCreated() {
    Ref<Node> self = ref();
    // LIFETIME is not scaled by dm but the sparks are (0.55 x dm seconds), so they finish before
    // the node goes only while dm stays below 2.
    world().tweens().delayedCall(LIFETIME, [self] {
        if (Node* n = self.get()) n->destroy();
    }).setOwner(this);
}

void CellExplosionFx::onUpdate(float dt) { t_ += dt * speed_; }

void CellExplosionFx::draw(Renderer& r, const DrawState& s) {
    if (t_ < kFlash) {
        const float k = t_ / kFlash;
        const float radius = 60.f + 70.f * k;
        r.fillEllipse(s.world, {-radius, -radius, radius * 2, radius * 2}, Color{1, 1, 1, (1 - k) * 0.7f * s.alpha});
    }
    if (t_ >= kSparks) return;
    const float k = t_ / kSparks;
    const float out = 1 - (1 - k) * (1 - k);  // decelerating
    const float size = 26.f * (1 - k) + 4.f;
    const Color c = color_.withAlpha((1 - k) * s.alpha);
    for (int i = 0; i < SPARKS; ++i) {
        // Sparks sit 36 degrees apart, shifted by 0, 9 or 18 degrees in turn.
        const float angle = (static_cast<float>(i) + 0.25f * static_cast<float>(i % 3)) * 2 * kPi / SPARKS;
        const float reach = kReach * (0.75f + 0.25f * static_cast<float>(i % 2));
        const Vec2 p{std::cos(angle) * reach * out, std::sin(angle) * reach * out};
        r.fillEllipse(s.world, {p.x - size / 2, p.y - size / 2, size, size}, c);
    }
}
