#pragma once
#include <cstdint>

#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"

namespace engine {
class Text;
}

// The floating "$" mark shown at every merging tile; pooled by GameController.
class FloatingScore : public engine::Node {
public:
    FloatingScore();
    engine::Text* textScore = nullptr;  // a child of the mark

    // Label fully transparent (made into the pool).
    void init();
    // Fades in, rises by 120 units over 1.1 dm (accelerating), fades out after 0.8 dm, then
    // goes back to the pool. The score itself is not displayed. One animation carries the whole
    // showing: however it ends (finished, or killed by anything but the mark's own end) the
    // mark is hidden and goes back to the pool, and showing it again starts afresh.
    void show(int score, engine::Vec2 worldPosition);
    void returnToPool();
    bool isShowing() const { return run_.active(); }

private:
    void finish(uint64_t showing);
    engine::Tween run_;
    uint64_t showing_ = 0;  // counts showings, so that an old one's end leaves a new one alone
};
