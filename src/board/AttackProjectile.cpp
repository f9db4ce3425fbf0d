/*
 * Steers a coloured shot through launch, flight, impact and removal. flyingAttack stores both
 * callbacks, puts a trail on the parent layer and starts a tween; its end leads to arrive, which
 * lets the trail fade, adds the burst, runs onHit and schedules the removal that ends with
 * onComplete. Trail and burst take their colour when they are created, so setColor has to come
 * before flyingAttack to tint both.
 */
#include "board/AttackProjectile.h"

#include "board/BlastTrail.h"
#include "board/CellExplosionFx.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"

using namespace engine;

namespace {
constexpr float kOrb = 64;
}

Color colorOf(ObjectColor c) {
    switch (c) {
        case ObjectColor::Red: return Color::rgb(0xFF4F4F);
        case ObjectColor::Orange: return Color::rgb(0xFF9900);
        case ObjectColor::Yellow: return Color::rgb(0xFFD84D);
        case ObjectColor::GreenLight: return Color::rgb(0x8CF07A);
        case ObjectColor::GreenDark: return Color::rgb(0x2EA84F);
        case ObjectColor::Cyan: return Color::rgb(0x5EE6FF);
        case ObjectColor::Blue: return Color::rgb(0x3D8BFF);
        case ObjectColor::Purple: return Color::rgb(0x9B6CFF);
        case ObjectColor::Pink: return Color::rgb(0xFF6CC4);
    }
    return Color::white();
}

AttackProjectile::AttackProjectile() : Node("AttackProjectile"), color_(colorOf(ObjectColor::Yellow)) {
    glow_ = add<Image>("Glow", color_.withAlpha(0.35f), Vec2{kOrb * 1.7f, kOrb * 1.7f});
    glow_->shape = Image::Shape::Ellipse;
    orb_ = add<Image>("Coin", color_, Vec2{kOrb, kOrb});
    orb_->shape = Image::Shape::Ellipse;
    auto* core = add<Image>("Core", Color{1, 1, 1, 0.9f}, Vec2{kOrb * 0.4f, kOrb * 0.4f});
    core->shape = Image::Shape::Ellipse;
    for (Image* i : {glow_, orb_, core}) i->raycastTarget = false;
}

AttackProjectile& AttackProjectile::setColor(ObjectColor c) {
    color_ = colorOf(c);
    orb_->color = color_;
    glow_->color = color_.withAlpha(0.35f);
    return *this;
}

void AttackProjectile::flyingAttack(Vec2 targetWorld, std::function<void()> onHit, std::function<void()> onComplete) {
    // A shot flies once: a second call returns here and its callbacks are never run.
    if (launched_) return;
    launched_ = true;
    onHit_ = std::move(onHit);
    onComplete_ = std::move(onComplete);
    if (Node* layer = parent()) {
        auto* t = layer->add<BlastTrail>(color_, kOrb * 0.8f);
        t->follow(*this);
        trail_ = t->ref<BlastTrail>();
    }
    // Distances are in world units: a target 600 away at SPEED 1200 gives a tween of 0.5 s.
    const float time = flightTime((targetWorld - worldPosition()).length());
    // The tween may end after the node has gone, so it holds a Ref and checks it instead of
    // capturing this.
    Ref<AttackProjectile> self = ref<AttackProjectile>();
    world().tweens().worldMoveTo(*this, targetWorld, time).setEase(Ease::OutQuad).onComplete([self] {
        if (AttackProjectile* p = self.get()) p->arrive();
    });
}

void AttackProjectile::arrive() {
    if (BlastTrail* t = trail_.get()) t->detachFromTarget();
    orb_->setActive(false);
    glow_->setActive(false);
    if (Node* layer = parent()) {
        auto* fx = layer->add<CellExplosionFx>(color_, 1.f);
        fx->setPosition(position());
        fx->setScale(1.4f);
    }
    if (auto f = std::move(onHit_)) f();
    Ref<AttackProjectile> self = ref<AttackProjectile>();
    world().tweens().delayedCall(AFTER_HIT, [self] {
        AttackProjectile* p = self.get();
        if (!p) return;
        // Moved out before destroy, so that the callback no longer depends on this node when it
        // runs last.
        auto done = std::move(p->onComplete_);
        p->destroy();
        if (done) done();
    }).setOwner(this);
}

void AttackProjectile::onDestroyed() {
    // The trail is a sibling, not a child, so it does not go away with this node's own children.
    if (BlastTrail* t = trail_.get()) t->destroy();
}
