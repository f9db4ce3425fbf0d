#pragma once
#include "reward_engine/RdmStatus.h"

// The reward engine object of the process. Only its status exists so far; configuration,
// rules and the server exchange join with the reward-engine work.
class RdmSdk {
public:
    static RdmStatus rdmStatus;
};
