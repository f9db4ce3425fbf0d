#pragma once
#include <functional>
#include <string>

#include "platform/engine/Node.h"
#include "platform/engine/Tweens.h"

// A flying icon of a collect effect, three nodes deep: the root is placed and moved, its
// first child jumpLayer makes the outward jump, and jumpLayer's first child iconLayer carries
// the picture (and is turned upright while the root is turned for the jump's direction).
class CFxIcon : public engine::Node {
public:
    explicit CFxIcon(std::string name = "CFxIcon");
    engine::Node* jumpLayer = nullptr;
    engine::Node* iconLayer = nullptr;
};

// Options of a counter's collecting effect; the members read as the record's defaults, each
// counter class brings its own default set.
struct CollectingFxOption {
    float itemScale = 1;
    int spawnCount = 1;
    float spawnInterval = 0.05f;  // seconds between two icons
    float duration = 1;           // flight of one icon, and the wait before the count-up
    float radiusMultiply = 0;     // 0: no outward jump
    float destroyDelay = 0.1f;    // an icon stays this long after arriving
    engine::Ease movementEase = engine::Ease::InSine;
    std::function<void()> playSoundCallback;
    std::function<void(CFxIcon&)> onItemSpawnedCallback;
};
