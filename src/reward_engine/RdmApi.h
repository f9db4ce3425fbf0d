#pragma once
#include <functional>

#include "reward_engine/InitInfo.h"

// Facade of the reward engine. Until the engine lands, Init closes it (on a later frame):
// the game then runs without cash features.
class RdmApi {
public:
    static void Init(const InitInfo& info, std::function<void()> onSuccess, std::function<void()> onFail);
};
