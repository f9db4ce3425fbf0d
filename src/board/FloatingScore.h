#pragma once
#include "platform/engine/Node.h"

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
    // goes back to the pool. The score itself is not displayed.
    void show(int score, engine::Vec2 worldPosition);
    void returnToPool();
};
