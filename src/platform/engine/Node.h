#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

class Node;
class Renderer;
struct PointerEvent;

enum class Key { Backspace, Enter, Left, Right, Home, End, Delete, Escape };

// Slot table behind Ref<T>: a destroyed node's slot bumps its generation, so every
// handle to it reads as absent from then on, even if the slot is reused.
class NodeSlots {
public:
    static uint32_t acquire(Node* n);
    static void release(uint32_t index);
    static Node* lookup(uint32_t index, uint32_t gen);
    static uint32_t generation(uint32_t index);
    // Nodes alive in the process, in a world's tree or not.
    static size_t liveCount();
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* n);  // defined below Node
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : index_(o.index_), gen_(o.gen_) {}

    T* get() const { return static_cast<T*>(NodeSlots::lookup(index_, gen_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return index_ == o.index_ && gen_ == o.gen_; }
    void reset() { index_ = 0; gen_ = 0; }

private:
    template <class U> friend class Ref;
    uint32_t index_ = 0, gen_ = 0;  // gen 0 never matches a live node
};

// Turns members of a node into handlers that call them while the node lives and do nothing
// once it is gone: `auto call = memberCalls(ref<Popup>()); button(call(&Popup::onClickClose));`.
template <class T>
auto memberCalls(Ref<T> self) {
    return [self](void (T::*f)()) {
        return [self, f] {
            if (T* p = self.get()) (p->*f)();
        };
    };
}

struct DrawState {
    Affine world;       // local -> reference space
    float alpha = 1.f;  // product of every ancestor's alpha
};

// A scene object. Owned by its parent; hooks follow the usual engine life cycle:
// onCreated once when first active in the world, onActivated/onDeactivated on every
// change of active-in-hierarchy, onFirstFrame once before its first onUpdate,
// onDestroyed at the end of the frame in which destroy() was called.
// Only nodes with per-frame work cost anything each frame: every node counts the nodes of its
// subtree whose onUpdate is due (active, started, not destroyed, and overriding onUpdate), kept
// by the hooks that change those states, and the world's update walk skips subtrees counting
// none. The default onUpdate tells that the node has none, so an override must not call it.
class Node {
public:
    explicit Node(std::string name = {});
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // life hooks
    virtual void onCreated() {}
    virtual void onActivated() {}
    virtual void onDeactivated() {}
    virtual void onFirstFrame() {}
    virtual void onUpdate(float dt);
    virtual void onDestroyed() {}
    virtual void onApplicationQuit() {}

    // tree
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    Node* parent() const { return parent_; }
    size_t childCount() const;
    Node* child(size_t i) const;  // skips holes left by removal during traversal
    template <class F> void forEachChild(F&& f) const {
        for (const auto& c : children_) if (c) f(*c);
    }
    Node* addChild(std::unique_ptr<Node> child);
    template <class T, class... A> T* add(A&&... args) {
        auto p = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = p.get();
        addChild(std::move(p));
        return raw;
    }
    // Moves this node under newParent (at the end of its children); hooks fire as active-in-hierarchy changes.
    void setParent(Node* newParent);
    std::unique_ptr<Node> detach();
    void setSiblingIndex(size_t i);
    void setAsLastSibling();
    void setAsFirstSibling();
    size_t siblingIndex() const;
    // Depth-first search of descendants by name; a path "A/B/C" walks names in order.
    Node* find(std::string_view nameOrPath);
    template <class T> T* findComponent() {
        if (auto* t = dynamic_cast<T*>(this)) return t;
        for (auto& c : children_) if (c) if (auto* r = c->findComponent<T>()) return r;
        return nullptr;
    }
    bool isAncestorOf(const Node* n) const;

    // activity
    void setActive(bool a);
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    bool isCreated() const { return created_; }
    bool isStarted() const { return started_; }
    bool inWorld() const { return inWorld_; }
    // Nodes of this subtree, itself included, whose onUpdate runs next frame.
    uint32_t updatingInSubtree() const { return updating_; }

    // Deferred: the node's handles read absent at once; hooks run and memory is freed at the end of the frame.
    void destroy();
    bool isDestroyed() const { return destroyed_; }

    template <class T = Node> Ref<T> ref() { return Ref<T>(static_cast<T*>(this)); }
    // Internal: a tween has named this node its owner, so destroying it must kill tweens.
    void noteTweenOwner() { ownsTweens_ = true; }
    uint32_t slot() const { return slot_; }

    // transform: position of the centre relative to the parent's centre, in reference units, y down
    Vec2 position() const { return pos_; }
    void setPosition(Vec2 p) { pos_ = p; }
    Vec2 size() const { return size_; }
    void setSize(Vec2 s) { size_ = s; }
    Vec2 scale() const { return scale_; }
    void setScale(Vec2 s) { scale_ = s; }
    void setScale(float s) { scale_ = {s, s}; }
    float rotation() const { return rotation_; }  // degrees, clockwise on screen
    void setRotation(float deg) { rotation_ = deg; }
    float alpha() const { return alpha_; }  // multiplies into every descendant
    void setAlpha(float a) { alpha_ = a; }
    Affine localMatrix() const { return Affine::trs(pos_, rotation_, scale_); }
    Affine worldMatrix() const;
    Vec2 worldPosition() const;
    void setWorldPosition(Vec2 p);
    Vec2 localToWorld(Vec2 p) const { return worldMatrix().apply(p); }
    bool worldToLocal(Vec2 world, Vec2& local) const;
    Rect localRect() const { return {-size_.x * 0.5f, -size_.y * 0.5f, size_.x, size_.y}; }
    float worldAlpha() const;

    // drawing and input
    virtual void draw(Renderer& /*r*/, const DrawState& /*s*/) {}
    virtual bool clipsChildren() const { return false; }
    bool raycastTarget = false;  // receives hit tests with its local rect
    virtual bool containsLocal(Vec2 p) const { return localRect().contains(p); }
    // Pointer handlers: a hit bubbles to the nearest ancestor whose acceptsPointer() is true.
    virtual bool acceptsPointer() const { return false; }
    virtual bool interactable() const { return true; }
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    // Keyboard, delivered to the focused node (a press on it focuses it).
    virtual bool acceptsFocus() const { return false; }
    virtual void onTextInput(const std::string& /*utf8*/) {}
    virtual void onKey(Key) {}
    virtual void onFocusChanged(bool /*focused*/) {}
    // Canvas-group semantics; plain nodes pass everything through.
    virtual bool groupInteractable() const { return true; }
    virtual bool groupBlocksRaycasts() const { return true; }
    bool interactableInHierarchy() const;  // own flag and every ancestor's group flag
    bool visibleInHierarchy() const;        // active and world alpha above zero

private:
    friend class World;
    std::unique_ptr<Node> detachRaw();
    void compactChildren();
    void refreshActive(bool parentActive, bool parentInWorld);
    void runDestroyHooks();
    void collectPendingStart();
    bool updateDue() const { return activeInHierarchy_ && started_ && !destroyed_ && !idleUpdate_; }
    // Counts this node in (or out of) its ancestors' updating_ when updateDue() changed.
    void recount();
    void addUpdating(int delta);  // to this node and every ancestor

    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    uint32_t slot_ = 0;
    Vec2 pos_{}, size_{}, scale_{1, 1};
    float rotation_ = 0, alpha_ = 1;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool inWorld_ = false;  // is the world root itself, or below it
    bool created_ = false, started_ = false, destroyed_ = false, hookedDestroy_ = false;
    bool isWorldRoot_ = false;
    bool hasHoles_ = false;
    bool idleUpdate_ = false;  // its onUpdate is the default one
    bool ownsTweens_ = false;  // some tween was given it as owner
    bool counted_ = false;     // counted in updating_
    uint32_t updating_ = 0;    // nodes of this subtree, itself included, whose onUpdate is due
};

template <class T>
Ref<T>::Ref(T* n) {
    if (n) {
        index_ = static_cast<const Node*>(n)->slot();
        gen_ = NodeSlots::generation(index_);
    }
}

}  // namespace engine
