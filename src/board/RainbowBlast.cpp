/*
 * Shows a rainbow wheel that waits on the board, then spins up and strikes at a given centre. The
 * three child nodes draw the wheel, the bolts and the circling sparks; the blast drives them
 * through its spin and particle speeds. doBlast runs the full sequence through strike to the
 * caller's callback, whereas flyToCentreAndDestroy ends the blast without striking. The trail is a
 * sibling in the parent layer and the blast has to remove it itself.
 */
#include "board/RainbowBlast.h"

#include <cmath>

#include "app/GameSetting.h"
#include "board/CellExplosionFx.h"
#include "board/GameController.h"
#include "platform/Services.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/World.h"

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;
constexpr Color kColors[] = {Color::rgb(0xFF4F6D), Color::rgb(0xFF9F3D), Color::rgb(0xFFE04D),
                             Color::rgb(0x4DDC7A), Color::rgb(0x4DB8FF), Color::rgb(0xA26BFF)};
// Used as an index limit into kColors, so it must not exceed the number of colours there.
constexpr int kPetals = 6;

// Six coloured petals round a white core.
class RainbowWheel : public Node {
public:
    RainbowWheel() : Node("Icon") {}
    void draw(Renderer& r, const DrawState& s) override {
        const float a = s.alpha;
        r.fillEllipse(s.world, {-80, -80, 160, 160}, Color{1, 1, 1, 0.25f * a});
        for (int i = 0; i < kPetals; ++i) {
            // Petals sit 60 degrees apart with their centres 42 units out. With a radius of 30
            // they overlap their neighbours, and the core drawn last covers the middle.
            const float ang = static_cast<float>(i) * 2 * kPi / kPetals;
            const Vec2 c{std::cos(ang) * 42, std::sin(ang) * 42};
            r.fillEllipse(s.world, {c.x - 30, c.y - 30, 60, 60}, kColors[i].withAlpha(a));
        }
        r.fillEllipse(s.world, {-26, -26, 52, 52}, Color{1, 1, 1, a});
    }
};

// Zigzag bolts around the wheel, redrawn a few times a second. Its own small generator keeps
// the board's random sequence untouched by visuals.
class Lightning : public Node {
public:
    Lightning() : Node("Lightning") {}
    void onUpdate(float dt) override {
        t_ += dt;
        // A new seed every 0.08 s gives about 12 shapes a second, whatever the frame rate above
        // that.
        if (t_ >= 0.08f) {
            t_ = 0;
            seed_ = seed_ * 1664525u + 1013904223u;
        }
    }
    void draw(Renderer& r, const DrawState& s) override {
        // Drawing works on a copy of the seed, so frames between two steps repeat the same bolts
        // instead of flickering.
        uint32_t x = seed_;
        auto next = [&x] {
            x = x * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1,
            // which a float holds exactly.
            return static_cast<float>(x >> 8) / static_cast<float>(1u << 24);
        };
        // Three segments of two triangles each need 18 points; more segments per bolt need a
        // larger array.
        Vec2 tri[6 * 3];
        for (int b = 0; b < 4; ++b) {
            // Each bolt stays within its own quarter turn: b = 1 with a draw of 0.5 gives 1.5 * 90
            // = 135 degrees.
            const float ang = (static_cast<float>(b) + next()) * kPi / 2;
            Vec2 p{std::cos(ang) * 70, std::sin(ang) * 70};
            int n = 0;
            for (int k = 0; k < 3; ++k) {
                // The joints lie at radii 98, 126 and 154, each up to 0.25 radians to either side
                // of the bolt's angle.
                const float rr = 70 + 28 * static_cast<float>(k + 1);
                const float jitter = (next() - 0.5f) * 0.5f;
                const Vec2 q{std::cos(ang + jitter) * rr, std::sin(ang + jitter) * rr};
                // The segment turned by a right angle and cut to 8% of its length: the half width
                // at its start. The far end narrows to a point on one side and 30% of that on the
                // other.
                const Vec2 d{-(q.y - p.y) * 0.08f, (q.x - p.x) * 0.08f};
                tri[n++] = p + d;
                tri[n++] = p - d;
                tri[n++] = q;
                tri[n++] = p + d;
                tri[n++] = q;
                tri[n++] = q + d * 0.3f;
                p = q;
            }
            r.fillTriangles(s.world, tri, static_cast<size_t>(n), Color::rgb(0xE8F4FF, 0.85f * s.alpha));
        }
    }

private:
    float t_ = 0;
    uint32_t seed_ = 12345;
};

// Sparks circling at a speed the blast raises before the strike.
class ParticleMover : public Node {
public:
    // Keeps a reference, not a copy, so changes to the blast's particleSpeed show at the next
    // update. The referenced value must outlive this node.
    explicit ParticleMover(const float& speed) : Node("ParticleMover"), speed_(speed) {}
    void onUpdate(float dt) override { angle_ += speed_ * 3.f * dt; }
    void draw(Renderer& r, const DrawState& s) override {
        for (int i = 0; i < 8; ++i) {
            const float ang = (angle_ + static_cast<float>(i) * 45.f) * kPi / 180.f;
            // Radii alternate between 95 and 107. There are eight sparks but six colours, so the
            // last two reuse the first two.
            const float rad = 95 + 12 * static_cast<float>(i % 2);
            const Vec2 c{std::cos(ang) * rad, std::sin(ang) * rad};
            r.fillEllipse(s.world, {c.x - 8, c.y - 8, 16, 16}, kColors[i % kPetals].withAlpha(s.alpha));
        }
    }

private:
    const float& speed_;
    float angle_ = 0;
};

void play(BoosterSound sound) {
    if (GameController* gc = GameController::instance) gc->playBoosterSound(sound);
}

}  // namespace

RainbowBlast::RainbowBlast() : Node("RainbowBlast") {
    particleMover = add<ParticleMover>(particleSpeed);
    icon = add<RainbowWheel>();
    lightning = add<Lightning>();
}

void RainbowBlast::onCreated() {
    auto& tw = world().tweens();
    setScale(0.f);
    tw.scaleTo(*this, 1.f, 0.3f).setEase(Ease::OutBack).setOwner(this);
    lightning->setActive(true);
    Ref<RainbowBlast> self = ref<RainbowBlast>();
    tw.delayedCall(TRAIL_DELAY, [self] {
        RainbowBlast* b = self.get();
        // The delay may end after the blast is gone or has a trail already; a second trail would
        // replace the only reference to the first.
        if (!b || b->trail) return;
        if (Node* layer = b->parent()) {
            auto* t = layer->add<BlastTrail>(Color::rgb(0xFFFFFF, 0.9f), 90.f);
            t->follow(*b->icon);
            b->trail = t->ref<BlastTrail>();
        }
    }).setOwner(this);
}

void RainbowBlast::onUpdate(float dt) { icon->setRotation(icon->rotation() + iconSpinSpeed * dt); }

// At dm 1 the spin-up starts at 0.4 s, the strike comes at 1.1 s, onDone at 1.6 s, and the node
// goes 1 s after that. The first 0.4 s do not scale with dm.
void RainbowBlast::doBlast(Vec2 centre, std::function<void()> onDone) {
    GameController* gc = GameController::instance;
    const float dm = gc ? gc->durationMultiply() : 1.f;
    auto& tw = world().tweens();
    // Stops the appearing scale, which would otherwise compete with the scale to 2 below.
    tw.killTarget(this);
    lightning->setActive(false);
    play(BoosterSound::RainbowOpening);
    tw.scaleTo(*this, 2.f, 0.3f * dm).setEase(Ease::OutBack).setOwner(this);
    tw.moveTo(*this, centre, 0.3f * dm).setOwner(this);

    Ref<RainbowBlast> self = ref<RainbowBlast>();
    Tween seq = tw.sequence();
    seq.appendInterval(0.4f);
    seq.appendCallback([self, dm] {
        RainbowBlast* b = self.get();
        if (!b) return;
        auto& t = world().tweens();
        // Both speeds reach their maximum after 0.5 dm, leaving 0.2 dm at full speed before the
        // strike.
        t.value(0.f, MAX_SPIN, 0.5f * dm, [self](float v) {
             if (RainbowBlast* x = self.get()) x->iconSpinSpeed = v;
         }).setOwner(b);
        t.value(b->particleSpeed, MAX_PARTICLE_SPEED, 0.5f * dm, [self](float v) {
             if (RainbowBlast* x = self.get()) x->particleSpeed = v;
         }).setOwner(b);
    });
    seq.appendInterval(0.7f * dm);
    seq.appendCallback([self, dm] {
        if (RainbowBlast* b = self.get()) b->strike(dm);
    });
    seq.appendInterval(0.5f * dm);
    seq.appendCallback([self, onDone = std::move(onDone)] {
        play(BoosterSound::WinCash);
        if (onDone) onDone();
        // Looked up only after onDone, since that callback may itself have destroyed the blast.
        if (RainbowBlast* b = self.get())
            world().tweens().delayedCall(1.f, [self] {
                if (RainbowBlast* x = self.get()) x->destroy();
            }).setOwner(b);
    });
    seq.setOwner(this);
}

void RainbowBlast::strike(float dm) {
    struck_ = true;
    // The trail would otherwise keep following the icon, which is hidden next. The reset leaves
    // nothing for onDestroyed to remove.
    if (BlastTrail* t = trail.get()) t->destroy();
    trail.reset();
    icon->setActive(false);
    particleMover->setActive(false);
    if (Node* layer = parent()) {
        // The blast in rainbow rings, and the cash sparks, left in the layer to finish alone.
        for (int i = 0; i < 3; ++i) {
            // Takes every second colour, indices 0, 2 and 4, at scales 3, 4.5 and 6.
            auto* fx = layer->add<CellExplosionFx>(kColors[i * 2], dm);
            fx->setPosition(position());
            fx->setScale(3.f + 1.5f * static_cast<float>(i));
        }
        auto* cash = layer->add<CellExplosionFx>(Color::rgb(0xFFD54A), dm);
        cash->setPosition(position());
        cash->setScale(6.f);
    }
    if (shakingCallback) shakingCallback();
    play(BoosterSound::RainbowBlast);
    if (GameSetting::isVibrationEnabled)
        if (auto* h = platform::services().haptics) h->continuous(0.9f, 0.9f, 3.f * dm);
}

// Ends the blast without strike, shake or callback, so a caller waiting for completion must not
// rely on this path.
void RainbowBlast::flyToCentreAndDestroy(Vec2 centre, float dm) {
    auto& tw = world().tweens();
    tw.killTarget(this);
    lightning->setActive(false);
    tw.scaleTo(*this, 2.f, 0.3f * dm).setOwner(this);
    Ref<Node> self = ref();
    tw.moveTo(*this, centre, 0.3f * dm).setOwner(this).onComplete([self] {
        if (Node* n = self.get()) n->destroy();
    });
}

void RainbowBlast::onDestroyed() {
    // Covers a blast that goes away before it strikes, when its trail is still in the layer.
    if (BlastTrail* t = trail.get()) t->destroy();
}
