#pragma once
#include <functional>

#include "board/GameMeta.h"

// The cash-coin fly-out: after a turn, while the cash features are on, the number 10 has been
// reached and no cash tile is on the board, two coins shoot from the counters onto two random
// tiles (blue from PayPal, orange from Amazon) and turn each tile they hit into a cash tile
// of their currency. The turn ends when both shots are over.
class RdmCoinFlyOutMeta : public GameMeta {
public:
    static constexpr const char* CLASS_NAME = "RdmCoinFlyOutMeta";
    static constexpr int MIN_REACHED = 10;
    static constexpr float SPAWN_DELAY = 0.5f;  // real time

    RdmCoinFlyOutMeta();

    // Where the shots start: the two counters (set by whoever places the meta).
    engine::Ref<engine::Node> pointPP, pointAM;
    // The layer the shots fly on (the scene's canvas); this meta's parent when absent.
    engine::Ref<engine::Node> projectileLayer;

    static bool shouldFlyOut(bool rdmEnabled, int currentReached, int rdmCellCount) {
        return rdmEnabled && currentReached >= MIN_REACHED && rdmCellCount <= 0;
    }

    void onMergeUpEnded(std::function<void()> callback) override;
    void spawnRdmCoin();

private:
    std::function<void()> spawnRdmCoinCallback;
};
