#include "reward_engine/ServerTimeHelper.h"

void ServerTimeHelper::getServerTime() {}
