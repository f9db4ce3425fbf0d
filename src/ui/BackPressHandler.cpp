#include "ui/BackPressHandler.h"

#include <algorithm>

#include "platform/engine/World.h"

std::vector<BackPressListener*> BackPressHandler::listeners;

void BackPressHandler::addListener(BackPressListener* listener) {
    if (!listener) return;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

void BackPressHandler::removeListener(BackPressListener* listener) {
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void BackPressHandler::dispatchBackPress() {
    if (listeners.empty()) return;
    BackPressListener* top = listeners.back();
    // The listener may open or close popups while it handles the key, so it is removed by
    // identity rather than as "the last entry".
    if (top->onBackPress()) removeListener(top);
}

void BackPressHandler::onUpdate(float) {
    if (engine::world().input().backKeyDown()) dispatchBackPress();
}
