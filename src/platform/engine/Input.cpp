/*
 * Turns raw pointer, text and key events into calls on nodes. The queue functions only store
 * events; beginFrame drains them in order, and the pointer functions dispatch at once. A press
 * finds its handler by hit test and holds it in pressed_; moves reach that node as drags, and the
 * release decides whether it was a click. Text and keys go to focused_. Both are Refs, so a node
 * destroyed in between reads as null.
 */
#include "platform/engine/Input.h"

namespace engine {

namespace {
// Searches children from last to first and before the node itself, so a later sibling wins over an
// earlier one and a child over its parent.
Node* hitRec(Node& n, Vec2 p, const Affine& parentWorld, bool blocks) {
    if (!n.activeInHierarchy() || n.isDestroyed()) return nullptr;
    Affine world = parentWorld * n.localMatrix();
    // Once one group lets raycasts through, nothing below it can be hit.
    blocks = blocks && n.groupBlocksRaycasts();
    Affine inv;
    bool invertible = world.invert(inv);
    Vec2 local = invertible ? inv.apply(p) : Vec2{};
    // A clipping node hides its whole subtree from points outside it, even children that stick
    // out.
    if (n.clipsChildren() && !(invertible && n.containsLocal(local))) return nullptr;
    for (size_t i = n.childCount(); i-- > 0;) {
        Node* c = n.child(i);
        if (!c) continue;
        if (Node* h = hitRec(*c, p, world, blocks)) return h;
    }
    if (blocks && n.raycastTarget && invertible && n.containsLocal(local)) return &n;
    return nullptr;
}
}  // namespace

Node* hitTest(Node& root, Vec2 p, Node** hit) {
    Affine parent;
    // Gathers the transforms above root, so p is in reference space even when root is not the top
    // of the tree.
    for (Node* q = root.parent(); q; q = q->parent()) parent = q->localMatrix() * parent;
    Node* h = hitRec(root, p, parent, true);
    if (hit) *hit = h;
    return pointerHandlerOf(h);
}

Node* pointerHandlerOf(Node* hit) {
    for (Node* n = hit; n; n = n->parent())
        if (n->acceptsPointer()) return n;
    return nullptr;
}

void Input::setFocus(Node* n) {
    Node* old = focused_.get();
    if (old == n) return;
    // Stored before the hooks run, so both of them already see the new focus.
    focused_ = n ? n->ref() : Ref<Node>();
    if (old) old->onFocusChanged(false);
    if (n) n->onFocusChanged(true);
}

// Only KeyPress reads the key; the other kinds just fill the field.
void Input::queuePointerDown(Vec2 p) { queue_.push_back({Event::Down, p, {}, Key::Enter}); }
void Input::queuePointerMove(Vec2 p) { queue_.push_back({Event::Move, p, {}, Key::Enter}); }
void Input::queuePointerUp(Vec2 p) { queue_.push_back({Event::Up, p, {}, Key::Enter}); }
void Input::queueBack() { queue_.push_back({Event::Back, {}, {}, Key::Escape}); }
void Input::queueText(std::string utf8) { queue_.push_back({Event::Text, {}, std::move(utf8), Key::Enter}); }
void Input::queueKey(Key k) { queue_.push_back({Event::KeyPress, {}, {}, k}); }

Node* Input::pointerDown(Node& root, Vec2 p) {
    held_ = true;
    pointer_ = pressPos_ = last_ = p;
    Node* handler = hitTest(root, p);
    pressed_ = handler ? handler->ref() : Ref<Node>();
    // A press on anything but the focused node takes the focus away; that node itself keeps it
    // even while not interactable.
    if (handler && handler->acceptsFocus() && handler->interactableInHierarchy()) setFocus(handler);
    else if (focused_.get() != handler) setFocus(nullptr);
    if (handler && handler->interactableInHierarchy()) {
        handler->onPointerDown({p, pressPos_, {}});
        return handler;
    }
    return nullptr;
}

void Input::pointerMove(Vec2 p) {
    Vec2 delta = p - last_;
    pointer_ = last_ = p;
    if (!held_) return;
    if (Node* n = pressed_.get())
        if (n->interactableInHierarchy()) n->onDrag({p, pressPos_, delta});
}

Node* Input::pointerUp(Node& root, Vec2 p) {
    held_ = false;
    pointer_ = p;
    Node* pr = pressed_.get();
    pressed_.reset();
    if (!pr) return nullptr;
    PointerEvent ev{p, pressPos_, p - last_};
    pr->onPointerUp(ev);
    // onPointerUp may have destroyed it
    if (pr->isDestroyed()) return nullptr;
    // Tested after onPointerUp, so changes made there count. A click needs the release over the
    // same handler, however far the pointer travelled meanwhile.
    Node* handler = hitTest(root, p);
    if (handler == pr && pr->interactableInHierarchy()) {
        pr->onPointerClick(ev);
        return pr;
    }
    return nullptr;
}

void Input::beginFrame(Node& root) {
    backThisFrame_ = backPending_;
    backPending_ = false;
    work_.clear();
    // Events queued by handlers during the loop land in the emptied queue_ and wait for the next
    // frame, and work_ is not changed while it is walked.
    work_.swap(queue_);
    for (auto& e : work_) {
        switch (e.kind) {
            case Event::Down: pointerDown(root, e.p); break;
            case Event::Move: pointerMove(e.p); break;
            case Event::Up: pointerUp(root, e.p); break;
            case Event::Back:
                if (backCapture_) {
                    auto capture = backCapture_;  // it may release itself
                    capture();
                } else {
                    backThisFrame_ = true;
                }
                break;
            case Event::Text:
                if (Node* f = focused_.get()) f->onTextInput(e.text);
                break;
            case Event::KeyPress:
                if (Node* f = focused_.get()) f->onKey(e.key);
                break;
        }
    }
}

void Input::endFrame() {}

}  // namespace engine
