#pragma once

// Reward-engine types named by the app layer; the reward engine defines them.
#include "reward_engine/RdmItem.h"
