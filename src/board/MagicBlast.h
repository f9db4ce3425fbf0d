#pragma once
#include "board/BlastTrail.h"
#include "platform/engine/Node.h"

namespace engine {
class Image;
}

// The orb a merge can leave behind (in the colour of the new tile's look). It waits where the
// group collapsed until the chain is over, then flies to the lowest tile and bursts there.
// Positions are in the blast layer's space.
class MagicBlast : public engine::Node {
public:
    explicit MagicBlast(engine::Color color);

    engine::Node* blastChild = nullptr;  // what flies; lifted on the way
    engine::Ref<BlastTrail> trail;       // a sibling in the same layer
    engine::Color color;

    bool launched() const { return launched_; }
    bool arrived() const { return arrived_; }

    // Scale 2 over 0.24 dm, then a curved flight of 0.4 dm to target; the burst on arrival,
    // and the blast and its trail are gone 1 s later.
    void blastAtPosition(engine::Vec2 target, float dm);
    // A superseded or aimless blast: destroyed, with its trail, after delay seconds.
    void destroyAfter(float delay);

    void onCreated() override;
    void onDestroyed() override;

private:
    void onArrived(float dm);
    bool launched_ = false, arrived_ = false;
};
