#pragma once
#include <vector>

#include "platform/engine/Node.h"

// The fading streak behind a flying blast. It lives beside the blast in the same layer (so it
// can outlast it), records where its target has been, and draws those points shrinking and
// fading. Detached, it stops recording and the streak dies out.
class BlastTrail : public engine::Node {
public:
    static constexpr float POINT_LIFE = 0.3f;
    static constexpr size_t MAX_POINTS = 32;

    BlastTrail(engine::Color color, float width);

    void follow(engine::Node& target);
    void detachFromTarget();
    bool following() const { return static_cast<bool>(target_); }
    size_t pointCount() const { return points_.size(); }

    void onUpdate(float dt) override;
    void draw(engine::Renderer& r, const engine::DrawState& s) override;

private:
    struct Point {
        engine::Vec2 p;
        float age;
    };
    engine::Color color_;
    float width_;
    engine::Ref<engine::Node> target_;
    std::vector<Point> points_;
};
