#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Node.h"

namespace engine {

struct PointerEvent {
    Vec2 position;       // reference space
    Vec2 pressPosition;  // where the press began
    Vec2 delta;          // movement since the previous event (drag)
};

// Pointer and keys. Backends queue raw events; the world dispatches them at the start of a
// frame. Only one pointer is tracked (no multi-touch).
class Input {
public:
    void queuePointerDown(Vec2 p);
    void queuePointerMove(Vec2 p);
    void queuePointerUp(Vec2 p);
    void queueBack();
    void queueText(std::string utf8);
    void queueKey(Key k);

    bool backKeyDown() const { return backThisFrame_; }  // true for the one frame after a back press
    // While set, a back press goes to this handler instead of the game: a full-screen ad above
    // the game owns the key, as an ad's own screen does on a phone. Empty gives it back.
    void setBackCapture(std::function<void()> onBack) { backCapture_ = std::move(onBack); }
    bool backCaptured() const { return static_cast<bool>(backCapture_); }
    bool pointerHeld() const { return held_; }
    Vec2 pointerPosition() const { return pointer_; }
    Node* pressed() const { return pressed_.get(); }
    Node* focused() const { return focused_.get(); }
    void setFocus(Node* n);
    void setMultiTouch(bool) {}  // one pointer only, on every backend

    // Immediate dispatch, used by the frame loop and by the driver.
    Node* pointerDown(Node& root, Vec2 p);  // returns the handler that got the press, if any
    void pointerMove(Vec2 p);
    Node* pointerUp(Node& root, Vec2 p);    // returns the handler that got a click, if any

    // The world calls these.
    void beginFrame(Node& root);
    void endFrame();

private:
    struct Event { enum Kind { Down, Move, Up, Back, Text, KeyPress } kind; Vec2 p; std::string text; Key key; };
    std::vector<Event> queue_, work_;
    bool backThisFrame_ = false, backPending_ = false;
    std::function<void()> backCapture_;
    bool held_ = false;
    Vec2 pointer_{}, pressPos_{}, last_{};
    Ref<Node> pressed_, focused_;
};

// The handler of a point: the top-most raycast target under it, bubbled up to the nearest
// node that accepts the pointer. hit receives the raycast target itself.
Node* hitTest(Node& root, Vec2 p, Node** hit = nullptr);
Node* pointerHandlerOf(Node* hit);

}  // namespace engine
