#pragma once
#include "ui/UiCanvas.h"

// The scene's own interface layer (one per game scene): the HUD, board effects, blasts and
// in-scene tutorials go here.
class CanvasLocal : public UiCanvas {
public:
    CanvasLocal();
    ~CanvasLocal() override;
    static CanvasLocal* instance;  // the most recently created one
    static engine::Node* instanceTransform();
    engine::Ref<engine::Node> canvas;  // the layer's root: this node
    void onCreated() override;
};
