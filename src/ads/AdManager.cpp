#include "ads/AdManager.h"

AdManager& AdManager::instance() {
    static AdManager m;
    return m;
}

void AdManager::startupInit() { started_ = true; }
