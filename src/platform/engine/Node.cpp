/*
 * Implements the scene tree: ownership, activity, destruction, transforms and the handle slots
 * behind Ref. Tree changes and setActive lead to refreshActive, which walks down the subtree and
 * fires the life hooks where the effective state changes. Destruction has two stages: destroy()
 * marks the subtree and frees its handles at once, and runDestroyHooks later calls the hooks.
 * Throughout, each node's updating_ must equal the number of due nodes in its subtree, so a change
 * to a flag read by updateDue() needs a recount().
 */
#include "platform/engine/Node.h"

#include <algorithm>

#include "platform/engine/World.h"

namespace engine {

namespace {
// node is null while the slot is free; gen outlives each occupant.
struct Slot {
    Node* node = nullptr;
    uint32_t gen = 1;
};
std::vector<Slot>& slots() {
    static std::vector<Slot> s(1);  // index 0 is the null handle
    return s;
}
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> f;
    return f;
}
}  // namespace

// Takes the last freed index first. Its generation was already bumped by release, so handles to
// the former node cannot match the new one.
uint32_t NodeSlots::acquire(Node* n) {
    auto& s = slots();
    auto& f = freeSlots();
    uint32_t i;
    if (!f.empty()) {
        i = f.back();
        f.pop_back();
    } else {
        i = static_cast<uint32_t>(s.size());
        s.push_back({});
    }
    s[i].node = n;
    return i;
}

void NodeSlots::release(uint32_t index) {
    auto& s = slots();
    // A second release of the same index stops here; otherwise the index would be handed out to
    // two nodes.
    if (index == 0 || index >= s.size() || !s[index].node) return;
    s[index].node = nullptr;
    // Zero is skipped on wrap-around because empty Refs carry it. A Ref holding slot 5, generation
    // 1, stops matching once release makes it 2, also after slot 5 is reused.
    if (++s[index].gen == 0) s[index].gen = 1;
    freeSlots().push_back(index);
}

Node* NodeSlots::lookup(uint32_t index, uint32_t gen) {
    auto& s = slots();
    if (index == 0 || index >= s.size()) return nullptr;
    const Slot& sl = s[index];
    return sl.gen == gen ? sl.node : nullptr;
}

uint32_t NodeSlots::generation(uint32_t index) {
    auto& s = slots();
    return index < s.size() ? s[index].gen : 0;
}

// Being called at all shows that the class has no update of its own; from here on updateDue() is
// false and the node leaves the counts.
void Node::onUpdate(float) {
    idleUpdate_ = true;
    recount();
}

// counted_ holds what was last reported upwards, so repeated calls without a change add nothing.
void Node::recount() {
    const bool due = updateDue();
    if (due == counted_) return;
    counted_ = due;
    addUpdating(due ? 1 : -1);
}

void Node::addUpdating(int delta) {
    for (Node* n = this; n; n = n->parent_) n->updating_ = static_cast<uint32_t>(static_cast<int64_t>(n->updating_) + delta);
}

Node::Node(std::string name) : name_(std::move(name)) { slot_ = NodeSlots::acquire(this); }

Node::~Node() {
    if (World* w = World::currentOrNull()) w->forgetNode(*this);
    children_.clear();
    // Already 0 if destroy() ran; a node dropped without it gives its slot back here.
    if (slot_) NodeSlots::release(slot_);
    slot_ = 0;
}

size_t Node::childCount() const {
    if (!hasHoles_) return children_.size();
    size_t n = 0;
    for (auto& c : children_) n += c ? 1 : 0;
    return n;
}

Node* Node::child(size_t i) const {
    if (!hasHoles_) return i < children_.size() ? children_[i].get() : nullptr;
    // With holes, i counts only the children still present, so this agrees with childCount().
    for (auto& c : children_) {
        if (!c) continue;
        if (i == 0) return c.get();
        --i;
    }
    return nullptr;
}

Node* Node::addChild(std::unique_ptr<Node> c) {
    if (!c) return nullptr;
    Node* raw = c.get();
    raw->parent_ = this;
    children_.push_back(std::move(c));
    // Must come before refreshActive: changes made there travel up through parent_ by themselves,
    // and adding the total afterwards would count them twice.
    if (raw->updating_) addUpdating(static_cast<int>(raw->updating_));
    raw->refreshActive(activeInHierarchy_, inWorld_);
    return raw;
}

std::unique_ptr<Node> Node::detachRaw() {
    if (!parent_) return nullptr;
    Node* p = parent_;
    // Taken from the old ancestors only; the node keeps its own total for the next addChild.
    if (updating_) p->addUpdating(-static_cast<int>(updating_));
    std::unique_ptr<Node> self;
    for (auto& c : p->children_) {
        if (c.get() == this) {
            self = std::move(c);
            break;
        }
    }
    // Leave a hole: the parent's children may be under traversal right now.
    p->hasHoles_ = true;
    if (World* w = World::currentOrNull()) {
        w->noteHoles(*p);
    } else {
        p->children_.erase(std::remove(p->children_.begin(), p->children_.end(), nullptr), p->children_.end());
        p->hasHoles_ = false;
    }
    parent_ = nullptr;
    return self;
}

std::unique_ptr<Node> Node::detach() {
    auto self = detachRaw();
    // Only a real detach switches the subtree off. setParent uses detachRaw, so a move between two
    // active parents fires no hooks.
    if (self) refreshActive(false, false);
    return self;
}

void Node::compactChildren() {
    if (!hasHoles_) return;
    children_.erase(std::remove(children_.begin(), children_.end(), nullptr), children_.end());
    hasHoles_ = false;
}

void Node::setParent(Node* np) {
    // Moving a node under its own descendant would close a loop in the tree.
    if (np == parent_ || np == this || (np && isAncestorOf(np))) return;
    if (!np) {  // as in the usual engines: no parent means the scene's root
        World* w = World::currentOrNull();
        np = w ? w->sceneRoot() : nullptr;
        if (!np || np == parent_) return;
    }
    auto self = detachRaw();
    if (!self) return;  // a root node cannot be moved: nobody else owns it
    np->addChild(std::move(self));  // hooks fire only if active-in-hierarchy changes
}

size_t Node::siblingIndex() const {
    if (!parent_) return 0;
    size_t i = 0;
    for (auto& c : parent_->children_) {
        if (!c) continue;
        if (c.get() == this) return i;
        ++i;
    }
    return 0;
}

// The node is taken out before counting: moving C to index 1 in A, B, C gives A, C, B. An index
// past the end appends, which setAsLastSibling relies on.
void Node::setSiblingIndex(size_t index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& c) { return c.get() == this; });
    if (it == v.end()) return;
    std::unique_ptr<Node> self = std::move(*it);
    v.erase(it);
    // index counts live siblings
    size_t live = 0;
    auto pos = v.begin();
    for (; pos != v.end(); ++pos) {
        if (!*pos) continue;
        if (live == index) break;
        ++live;
    }
    v.insert(pos, std::move(self));
}

void Node::setAsLastSibling() { setSiblingIndex(static_cast<size_t>(-1)); }
void Node::setAsFirstSibling() { setSiblingIndex(0); }

Node* Node::find(std::string_view path) {
    auto slash = path.find('/');
    if (slash != std::string_view::npos) {
        // Settles on the first match for the head; the rest of the path is not tried under another
        // node of the same name.
        Node* head = find(path.substr(0, slash));
        return head ? head->find(path.substr(slash + 1)) : nullptr;
    }
    // Direct children are checked before going deeper, so a direct match wins over one nested in
    // an earlier sibling.
    for (auto& c : children_) {
        if (c && !c->destroyed_ && c->name_ == path) return c.get();
    }
    for (auto& c : children_) {
        if (!c || c->destroyed_) continue;
        if (Node* r = c->find(path)) return r;
    }
    return nullptr;
}

bool Node::isAncestorOf(const Node* n) const {
    for (const Node* p = n ? n->parent_ : nullptr; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

void Node::setActive(bool a) {
    if (activeSelf_ == a) return;
    activeSelf_ = a;
    // Without a parent, only the world root can become active; a detached node just remembers its
    // own flag.
    if (parent_) refreshActive(parent_->activeInHierarchy_, parent_->inWorld_);
    else refreshActive(true, isWorldRoot_);
}

void Node::refreshActive(bool parentActive, bool parentInWorld) {
    bool nowInWorld = parentInWorld || isWorldRoot_;
    bool nowActive = activeSelf_ && nowInWorld && (parentActive || isWorldRoot_);
    inWorld_ = nowInWorld;
    if (nowActive != activeInHierarchy_) {
        // Set before any hook runs, so a hook that calls setActive compares against the new state.
        activeInHierarchy_ = nowActive;
        recount();
        if (nowActive) {
            if (!created_) {
                // Set before the call, so switching off and on inside onCreated cannot run it
                // twice.
                created_ = true;
                onCreated();
            }
            // onCreated may have switched us off again
            if (activeInHierarchy_) {
                onActivated();
                if (!started_)
                    if (World* w = World::currentOrNull()) w->scheduleStart(*this);
            }
        } else {
            onDeactivated();
        }
    }
    // Children follow the state we ended with (hooks above may have changed it).
    for (size_t i = 0; i < children_.size(); ++i) {
        Node* c = children_[i].get();
        if (c) c->refreshActive(activeInHierarchy_, inWorld_);
    }
}

void Node::destroy() {
    if (destroyed_) return;
    // Handles read absent at once, for the whole subtree.
    struct Mark {
        static void run(Node& n, World* w) {
            n.destroyed_ = true;
            n.recount();
            if (n.slot_) NodeSlots::release(n.slot_);
            // Cleared so the destructor does not release an index that may belong to another node
            // by then.
            n.slot_ = 0;
            if (w && n.ownsTweens_) w->tweens().killOwner(&n);
            // Children destroyed earlier were marked by their own call.
            for (auto& c : n.children_)
                if (c && !c->destroyed_) run(*c, w);
        }
    };
    World* w = World::currentOrNull();
    Mark::run(*this, w);
    if (w) w->scheduleDestroy(*this);
}

// Runs parent before children, and once per node even if a child was also destroyed separately. An
// active node gets onDeactivated before onDestroyed; one that was never created gets no
// onDestroyed.
void Node::runDestroyHooks() {
    if (hookedDestroy_) return;
    hookedDestroy_ = true;
    if (activeInHierarchy_) {
        activeInHierarchy_ = false;
        recount();
        onDeactivated();
    }
    if (created_) onDestroyed();
    for (size_t i = 0; i < children_.size(); ++i) {
        Node* c = children_[i].get();
        if (c) c->runDestroyHooks();
    }
    // destroy() has killed this node's tweens already; this catches those started since, for
    // instance in the hooks above.
    if (ownsTweens_)
        if (World* w = World::currentOrNull()) w->tweens().killOwner(this);
}

Affine Node::worldMatrix() const {
    Affine m = localMatrix();
    // Each ancestor multiplies from the left, so the nearest one is applied first.
    for (const Node* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

Vec2 Node::worldPosition() const { return worldMatrix().apply({0, 0}); }

void Node::setWorldPosition(Vec2 p) {
    if (!parent_) {
        pos_ = p;
        return;
    }
    Affine inv;
    // If the parent's matrix cannot be inverted, the position stays as it was.
    if (parent_->worldMatrix().invert(inv)) pos_ = inv.apply(p);
}

bool Node::worldToLocal(Vec2 world, Vec2& local) const {
    Affine inv;
    if (!worldMatrix().invert(inv)) return false;
    local = inv.apply(world);
    return true;
}

float Node::worldAlpha() const {
    float a = alpha_;
    for (const Node* p = parent_; p; p = p->parent_) a *= p->alpha_;
    return a;
}

bool Node::interactableInHierarchy() const {
    if (!interactable()) return false;
    // Starts at the node itself, so its own group flag counts too.
    for (const Node* p = this; p; p = p->parent_)
        if (!p->groupInteractable()) return false;
    return true;
}

bool Node::visibleInHierarchy() const { return activeInHierarchy_ && !destroyed_ && worldAlpha() > 0.001f; }

}  // namespace engine
