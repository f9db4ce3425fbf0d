#pragma once
#include <functional>

#include "board/BlastTrail.h"
#include "platform/engine/Node.h"

// The blast a big merge can leave behind: a spinning rainbow wheel with lightning around it.
// When the chain is over it flies to the board's centre, spins up and strikes, and the whole
// board drops. Positions are in the blast layer's space.
class RainbowBlast : public engine::Node {
public:
    static constexpr float TRAIL_DELAY = 0.5f;
    static constexpr float MAX_SPIN = -2000.f;     // degrees per second before the strike
    static constexpr float MAX_PARTICLE_SPEED = 200.f;

    RainbowBlast();

    engine::Node* icon = nullptr;            // the wheel; spins
    engine::Node* lightning = nullptr;       // shown while it waits
    engine::Node* particleMover = nullptr;   // sparks circling the wheel
    engine::Ref<BlastTrail> trail;           // a sibling in the same layer, on 0.5 s after creation
    std::function<void()> shakingCallback;   // run when it strikes

    float iconSpinSpeed = 0;  // degrees per second
    float particleSpeed = 20;
    bool struck() const { return struck_; }

    // Fly to centre and strike (dm captured now): 0.3 dm to get there at scale 2, spin up 0.4 s
    // later over 0.5 dm, strike 0.7 dm after that, onDone 0.5 dm after the strike; gone 1 s later.
    void doBlast(engine::Vec2 centre, std::function<void()> onDone);
    // A second blast waiting when the first strikes: it only joins at the centre and goes.
    void flyToCentreAndDestroy(engine::Vec2 centre, float dm);

    void onCreated() override;
    void onUpdate(float dt) override;
    void onDestroyed() override;

private:
    void strike(float dm);
    bool struck_ = false;
};
