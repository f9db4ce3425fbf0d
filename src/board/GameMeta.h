#pragma once
#include <functional>
#include <string>

#include "platform/engine/Node.h"

class MetaController;

// A feature placed beside the board (gift box, wheel icon, mission icon, coin fly-out). The
// controller of its screen calls init() once when it starts and onMergeUpEnded after every
// completed turn, while the board waits; an inactive meta is skipped.
class GameMeta : public engine::Node {
public:
    explicit GameMeta(std::string name) : Node(std::move(name)) {}

    engine::Ref<MetaController> metaController;

    virtual void init() {}
    // Call callback exactly once when done; the board stays locked until then.
    virtual void onMergeUpEnded(std::function<void()> callback) {
        if (callback) callback();
    }
};
