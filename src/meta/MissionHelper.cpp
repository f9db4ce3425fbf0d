#include "meta/MissionHelper.h"

int MissionHelper::initCount = 0;

void MissionHelper::init() { ++initCount; }
