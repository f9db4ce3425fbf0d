#pragma once
#include "platform/engine/Node.h"

// The burst of a disappearing tile: a flash and a ring of sparks flying out. Its animation runs
// at speed 1 / dm like the rest of the board, and it destroys itself after LIFETIME seconds.
class CellExplosionFx : public engine::Node {
public:
    static constexpr float LIFETIME = 1.1f;
    static constexpr int SPARKS = 10;

    CellExplosionFx(engine::Color color, float durationMultiply);

    void setDurationMultiply(float m) { speed_ = m > 0 ? 1.f / m : 1.f; }
    float progress() const { return t_; }  // effect time, in seconds at dm = 1

    void onCreated() override;
    void onUpdate(float dt) override;
    void draw(engine::Renderer& r, const engine::DrawState& s) override;

private:
    engine::Color color_;
    float speed_ = 1, t_ = 0;
};
