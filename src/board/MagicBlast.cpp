/*
 * Shows a glowing orb that waits, then flies to a target and bursts. The node itself carries
 * position and overall scale, while blastChild holds the visible discs and is lifted separately to
 * bend the path. The trail is a sibling in the parent layer, so it is detached on arrival and
 * destroyed along with the blast.
 */
#include "board/MagicBlast.h"

#include "board/BoardRules.h"
#include "board/CellExplosionFx.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"

using namespace engine;

namespace {
constexpr float kOrb = 70.f;
constexpr float kSpeedUp = 0.8f;  // the flight as a share of BLASTING_DURATION

Image* addOrb(Node& parent, const char* name, Color c, float size) {
    auto* i = parent.add<Image>(name, c, Vec2{size, size});
    i->shape = Image::Shape::Ellipse;
    i->raycastTarget = false;
    return i;
}
}  // namespace

MagicBlast::MagicBlast(Color c) : Node("MagicBlast"), color(c) {
    blastChild = add<Node>("BlastChild");
    // Widest first, so that each smaller disc draws over the last: 112, 70 and 31.5 units across.
    addOrb(*blastChild, "Glow", c.withAlpha(0.35f), kOrb * 1.6f);
    addOrb(*blastChild, "Orb", c, kOrb);
    addOrb(*blastChild, "Core", Color{1, 1, 1, 0.9f}, kOrb * 0.45f);
}

void MagicBlast::onCreated() {
    if (Node* layer = parent()) {
        auto* t = layer->add<BlastTrail>(color, kOrb * 0.8f);
        t->follow(*blastChild);
        trail = t->ref<BlastTrail>();
    }
    auto& tw = world().tweens();
    setScale(0.f);
    tw.scaleTo(*this, 1.f, 0.3f).setEase(Ease::OutBack).setOwner(this);
    // A slow pulse while it waits for the chain to end.
    tw.scaleTo(*blastChild, 1.15f, 0.4f).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo).setOwner(this);
}

void MagicBlast::blastAtPosition(Vec2 target, float dm) {
    // Only the first launch counts; later calls, even with another target, change nothing.
    if (launched_) return;
    launched_ = true;
    auto& w = world();
    auto& tw = w.tweens();
    // The endless pulse and any unfinished appearing scale must stop before the new scaling
    // starts, and the child goes back from mid-pulse to 1.
    tw.killTarget(this);
    tw.killTarget(blastChild);
    blastChild->setScale(1.f);
    const float m = dm * kSpeedUp * 0.5f;
    const float grow = dm * kSpeedUp * 0.3f;
    tw.scaleTo(*this, 2.f, grow).setOwner(this);
    Ref<MagicBlast> self = ref<MagicBlast>();
    tw.delayedCall(grow, [self, target, m, dm] {
        MagicBlast* b = self.get();
        if (!b) return;
        auto& t = world().tweens();
        // The lift is along the child's local y, so a random turn of the parent makes the path
        // bend in a random direction.
        b->setRotation(world().effectsRandom().range(0.f, 360.f));
        const float lift = world().effectsRandom().range(100.f, 200.f);
        // Two yoyo loops of m * 0.5 go out and back in exactly m, so the child is back on the
        // node's centre when the node reaches target.
        t.moveYTo(*b->blastChild, -lift, m * 0.5f).setEase(Ease::OutQuad).setLoops(2, LoopType::Yoyo).setOwner(b);
        t.moveTo(*b, target, m).setEase(Ease::InQuad).setOwner(b).onComplete([self, dm] {
            if (MagicBlast* a = self.get()) a->onArrived(dm);
        });
    }).setOwner(this);
}

void MagicBlast::onArrived(float dm) {
    arrived_ = true;
    if (BlastTrail* t = trail.get()) t->detachFromTarget();
    // Only the orb is hidden; the node lives one more second.
    blastChild->setActive(false);
    if (Node* layer = parent()) {
        auto* fx = layer->add<CellExplosionFx>(color, dm);
        fx->setPosition(position());
        fx->setScale(1.6f);
    }
    destroyAfter(1.f);
}

void MagicBlast::destroyAfter(float delay) {
    Ref<Node> self = ref();
    world().tweens().delayedCall(delay, [self] {
        if (Node* n = self.get()) n->destroy();
    }).setOwner(this);
}

void MagicBlast::onDestroyed() {
    if (BlastTrail* t = trail.get()) t->destroy();
}
