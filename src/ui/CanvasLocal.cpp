/*
 * Centres the scene's interface layer on the reference screen and publishes the newest layer until
 * that one is destroyed.
 */
#include "ui/CanvasLocal.h"

CanvasLocal* CanvasLocal::instance = nullptr;

CanvasLocal::CanvasLocal() : UiCanvas("CanvasLocal") {
    setPosition({engine::REFERENCE_WIDTH / 2, engine::REFERENCE_HEIGHT / 2});
    canvas = ref();
}

CanvasLocal::~CanvasLocal() {
    if (instance == this) instance = nullptr;
}

void CanvasLocal::onCreated() { instance = this; }

engine::Node* CanvasLocal::instanceTransform() { return instance; }
