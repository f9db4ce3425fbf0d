/*
 * Records the target's position on each update and draws every stored point as an ellipse that
 * shrinks and fades with age.
 */
#include "board/BlastTrail.h"

#include <algorithm>

#include "platform/engine/Renderer.h"

using namespace engine;

BlastTrail::BlastTrail(Color color, float width) : Node("Trail"), color_(color), width_(width) {
    points_.reserve(MAX_POINTS);
}

void BlastTrail::follow(Node& target) { target_ = target.ref(); }

void BlastTrail::detachFromTarget() { target_.reset(); }

void BlastTrail::onUpdate(float dt) {
    for (Point& p : points_) p.age += dt;
    std::erase_if(points_, [](const Point& p) { return p.age >= POINT_LIFE; });
    Node* t = target_.get();
    if (!t || !t->activeInHierarchy()) return;
    Vec2 local;
    // Points are kept in the trail's own space, which draw maps through s.world.
    if (!worldToLocal(t->worldPosition(), local)) return;
    if (points_.size() == MAX_POINTS) points_.erase(points_.begin());
    points_.push_back({local, 0.f});
}

void BlastTrail::draw(Renderer& r, const DrawState& s) {
    for (const Point& p : points_) {
        // k runs from 1 for a new point towards 0: at age 0.15 it is 0.5, giving 65% of the width
        // and 40% of the colour's alpha.
        const float k = 1.f - p.age / POINT_LIFE;
        const float d = width_ * (0.3f + 0.7f * k);
        r.fillEllipse(s.world, {p.p.x - d / 2, p.p.y - d / 2, d, d}, color_.withAlpha(color_.a * k * 0.8f * s.alpha));
    }
}
