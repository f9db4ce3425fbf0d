#pragma once
#include <functional>

#include "platform/engine/Node.h"

class BlastTrail;

namespace engine {
class Image;
}

// The colours a projectile can take.
enum class ObjectColor { Red = 0, Orange = 1, Yellow = 2, GreenLight = 3, GreenDark = 4, Cyan = 5, Blue = 6, Purple = 7, Pink = 8 };
engine::Color colorOf(ObjectColor c);

// A coin shot: it flies to a world position with a trail behind it, bursts there (onHit), and
// one second later the trail and the burst are off (onComplete) and it removes itself. The
// trail and burst live beside it on the same layer.
class AttackProjectile : public engine::Node {
public:
    static constexpr float SPEED = 1200;  // units per second: 10 world units of 120
    static constexpr float AFTER_HIT = 1;

    AttackProjectile();

    AttackProjectile& setColor(ObjectColor color);
    // Flight time to a target this far away, decelerating all the way.
    static float flightTime(float distance) { return distance / SPEED; }
    void flyingAttack(engine::Vec2 targetWorld, std::function<void()> onHit, std::function<void()> onComplete);

    void onDestroyed() override;

private:
    void arrive();
    engine::Color color_;
    engine::Image* orb_ = nullptr;
    engine::Image* glow_ = nullptr;
    engine::Ref<BlastTrail> trail_;
    std::function<void()> onHit_, onComplete_;
    bool launched_ = false;
};
