/*
 * Each trigger fills its type's shared instance and publishes it through EventManager, whose
 * by-value parameter shields a running dispatch from nested triggers.
 */
#include "app/Events.h"

#include "app/EventManager.h"

AdActionEvent AdActionEvent::e;
BoosterChangedEvent BoosterChangedEvent::e;
NumberReachedEvent NumberReachedEvent::e;

void AdActionEvent::trigger(AdAction adAction) {
    e.adAction = adAction;
    EventManager::TriggerEvent(e);
}

void BoosterChangedEvent::trigger(BoosterType boosterType) {
    e.boosterType = boosterType;
    EventManager::TriggerEvent(e);
}

void NumberReachedEvent::trigger(int number) {
    e.number = number;
    EventManager::TriggerEvent(e);
}
