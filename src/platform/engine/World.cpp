/*
 * Drives a tree of nodes frame by frame: the clocks move first, then input, first-frame hooks,
 * tweens, update hooks and pollers run, and endOfFrame closes the frame. Destroy requests and
 * loadScene calls are only recorded when made; endOfFrame frees the nodes and then switches the
 * scene, so hooks can ask for either while the tree is being walked. Nodes register themselves in
 * pending lists, and forgetNode blanks the raw pointers of nodes that are freed early. Rendering
 * is a separate walk from the same root.
 */
#include "platform/engine/World.h"

#include <algorithm>

namespace engine {

namespace {
// Worlds nest: each constructor saves the former value in previous_ and the destructor puts it
// back, so they must be destroyed in reverse order of creation.
World* g_current = nullptr;
}

void SceneManager::registerScene(const std::string& name, Builder b) {
    for (auto& [n, f] : builders_)
        if (n == name) {
            // Replacing in place keeps names unique, which the lookup by name in switchScene
            // relies on.
            f = std::move(b);
            return;
        }
    builders_.emplace_back(name, std::move(b));
}

bool SceneManager::has(const std::string& name) const {
    return std::any_of(builders_.begin(), builders_.end(), [&](auto& p) { return p.first == name; });
}

bool SceneManager::loadScene(const std::string& name) {
    if (!pending_.empty() || !has(name)) return false;
    pending_ = name;
    pendingFrames_ = 0;
    return true;
}

bool SceneManager::loadSceneAsync(const std::string& name) {
    if (!pending_.empty() || !has(name)) return false;
    pending_ = name;
    // The first endOfFrame only counts this down to 0 and the next one switches: a request made
    // during frame 10 takes effect at the end of frame 11.
    pendingFrames_ = 1;
    return true;
}

World::World(const WorldConfig& cfg) : random_(cfg.seed), effects_(Random::streamSeed(cfg.seed, EFFECTS_STREAM)) {
    previous_ = g_current;
    // Set before the first node is made, so code run by node construction already finds this
    // world.
    g_current = this;
    auto runClock = [this] { return time_.realtimeSinceStartup; };
    if (cfg.baseEpoch == 0 && !cfg.virtualTime) {
        wall_ = std::make_unique<WallClock>(WallClock::system(runClock));
    } else {
        // With the default config (virtualTime on, baseEpoch 0) the clock starts at the system's
        // present time and zone, then moves only with the run clock.
        WallClock sys = WallClock::system(runClock);
        int64_t base = cfg.baseEpoch ? cfg.baseEpoch : sys.epochSeconds();
        int offset = cfg.systemZone ? sys.utcOffsetSeconds() : cfg.utcOffsetSeconds;
        wall_ = std::make_unique<WallClock>(base, offset, runClock);
    }
    rootOwner_ = std::make_unique<Node>("World");
    root_ = rootOwner_.get();
    root_->isWorldRoot_ = true;
    root_->refreshActive(true, true);
    // Children draw in order, so Scene comes before Persistent to lie beneath it.
    scene_ = root_->add<Node>("Scene");
    persistent_ = root_->add<Node>("Persistent");
    tweens_.reserve(64, 16);
}

World::~World() {
    // Run every deactivation and destroy hook so that listeners unregister before memory goes.
    root_->runDestroyHooks();
    tweens_.killAll();
    pendingDestroy_.clear();
    destroyWork_.clear();
    holes_.clear();
    // Freed by hand while the other members still exist. rootOwner_ is declared first, so member
    // destruction would reach it last, after tweens_ and input_ are gone.
    rootOwner_.reset();
    g_current = previous_ == this ? nullptr : previous_;
}

World& World::current() { return *g_current; }
World* World::currentOrNull() { return g_current; }

void World::scheduleStart(Node& n) { pendingStart_.push_back(n.ref()); }

void World::scheduleDestroy(Node& n) { pendingDestroy_.push_back(&n); }

void World::noteHoles(Node& parent) { holes_.push_back(&parent); }

void World::forgetNode(Node& n) {
    // Entries are blanked, not erased, so that the index loops in endOfFrame keep their place
    // while nodes are being freed.
    for (auto& p : pendingDestroy_)
        if (p == &n) p = nullptr;
    for (auto& p : destroyWork_)
        if (p == &n) p = nullptr;
    for (auto& p : holes_)
        if (p == &n) p = nullptr;
}

int World::addPoller(std::function<void()> f) {
    int id = nextPoller_++;
    pollers_.emplace_back(id, std::move(f));
    return id;
}

void World::removePoller(int id) {
    for (auto& p : pollers_)
        if (p.first == id) p.second = nullptr;
}

void World::frame(double realDt) {
    // Written as a negation so that NaN also becomes 0, along with negative times.
    if (!(realDt > 0)) realDt = 0;
    time_.unscaledDeltaTime = static_cast<float>(realDt);
    // Only the scaled clock is capped. With a maximum of 0.1 and a timeScale of 0.5, a 2 s stall
    // adds 0.05 to time but the full 2 to unscaledTime.
    time_.deltaTime = std::min(static_cast<float>(realDt), time_.maximumDeltaTime) * time_.timeScale;
    time_.unscaledTime += realDt;
    time_.realtimeSinceStartup += realDt;
    time_.time += time_.deltaTime;
    ++time_.frameCount;

    input_.beginFrame(*root_);

    startWork_.clear();
    // Swapped out first, so nodes scheduled by these hooks wait for the next frame.
    startWork_.swap(pendingStart_);
    for (auto& r : startWork_) {
        Node* n = r.get();
        // started_ makes a node listed twice start once. An inactive node is dropped from the list
        // here and needs scheduling again.
        if (n && n->activeInHierarchy_ && n->created_ && !n->started_) {
            n->started_ = true;
            n->recount();
            n->onFirstFrame();
        }
    }

    tweens_.update(time_.deltaTime, time_.unscaledDeltaTime);

    ++traversing_;
    treesPaused_ = tweens_.anyTreePaused();
    updateTree(*root_, time_.deltaTime);
    --traversing_;

    for (size_t i = 0; i < pollers_.size(); ++i)
        if (pollers_[i].second) pollers_[i].second();
    pollers_.erase(std::remove_if(pollers_.begin(), pollers_.end(), [](auto& p) { return !p.second; }), pollers_.end());

    input_.endFrame();
    endOfFrame();
}

void World::updateTree(Node& n, float dt) {
    // Nothing in this subtree has an update due: an idle subtree costs one test.
    if (n.updating_ == 0 || !n.activeInHierarchy_ || n.destroyed_) return;
    // The zero is passed down, so the whole subtree still gets onUpdate, with dt 0.
    if (treesPaused_ && dt > 0 && tweens_.isTreePaused(n)) dt = 0;  // held still, as its tweens are
    if (n.started_) n.onUpdate(dt);
    // Index loop: hooks may append children (they update from the next frame on).
    for (size_t i = 0; i < n.children_.size(); ++i) {
        Node* c = n.children_[i].get();
        if (c) updateTree(*c, dt);
    }
}

void World::endOfFrame() {
    // Hooks first (they may destroy more), then free only the top-most pending nodes.
    while (!pendingDestroy_.empty()) {
        destroyWork_.clear();
        // Nodes destroyed by the hooks land in the emptied list and get a round of their own.
        destroyWork_.swap(pendingDestroy_);
        for (size_t i = 0; i < destroyWork_.size(); ++i)
            if (destroyWork_[i]) destroyWork_[i]->runDestroyHooks();
        for (auto& n : destroyWork_) {
            if (!n) continue;
            // If a panel and a button inside it are both pending, only the panel stays listed;
            // freeing the button separately would touch it twice.
            for (Node* p = n->parent_; p; p = p->parent_)
                if (p->destroyed_) {
                    n = nullptr;  // freed together with its destroyed ancestor
                    break;
                }
        }
        for (size_t i = 0; i < destroyWork_.size(); ++i) {
            Node* n = destroyWork_[i];
            if (!n || !n->parent_) continue;  // a detached node belongs to whoever holds it
            destroyWork_[i] = nullptr;
            auto owned = n->detachRaw();
            owned.reset();
        }
        destroyWork_.clear();
    }
    for (Node* p : holes_)
        if (p) p->compactChildren();
    holes_.clear();

    if (!scenes_.pending_.empty()) {
        if (scenes_.pendingFrames_ > 0) --scenes_.pendingFrames_;
        else switchScene();
    }
}

void World::switchScene() {
    std::string name = scenes_.pending_;
    SceneManager::Builder builder;
    // Copied, because the builder may register scenes and so move the entries of builders_.
    for (auto& [n, b] : scenes_.builders_)
        if (n == name) builder = b;
    // Tear down the old scene completely before the new one is built.
    if (scene_) {
        scene_->destroy();
        endOfFramePendingOnly();
    }
    scene_ = root_->add<Node>(name);
    scene_->setAsFirstSibling();
    scenes_.active_ = name;
    // Cleared before the builder runs, so the new scene can already request the next load.
    scenes_.pending_.clear();
    if (builder) builder(*scene_);
}

bool World::loadSceneNow(const std::string& name) {
    if (!scenes_.has(name)) return false;
    scenes_.pending_ = name;
    switchScene();
    return true;
}

void World::endOfFramePendingOnly() {
    // The name is hidden during the call, or endOfFrame would see it and enter switchScene again.
    std::string keep = scenes_.pending_;
    scenes_.pending_.clear();
    endOfFrame();
    scenes_.pending_ = keep;
}

void World::render(Renderer& r) {
    DrawState s;
    drawTree(*root_, r, s);
}

void World::drawTree(Node& n, Renderer& r, const DrawState& parent) {
    if (!n.activeInHierarchy_ || n.destroyed_) return;
    DrawState s;
    s.world = parent.world * n.localMatrix();
    s.alpha = parent.alpha * n.alpha_;
    if (s.alpha <= 0.001f) return;
    n.draw(r, s);
    // Read once, so that pushClip and popClip stay paired.
    bool clip = n.clipsChildren();
    if (clip) {
        Rect lr = n.localRect();
        // The clip is an upright box around all four transformed corners: a 100 by 100 node turned
        // by 45 degrees clips to about 141 by 141.
        Vec2 a = s.world.apply({lr.x, lr.y}), b = s.world.apply({lr.x + lr.w, lr.y + lr.h});
        Vec2 c = s.world.apply({lr.x + lr.w, lr.y}), d = s.world.apply({lr.x, lr.y + lr.h});
        float minx = std::min({a.x, b.x, c.x, d.x}), maxx = std::max({a.x, b.x, c.x, d.x});
        float miny = std::min({a.y, b.y, c.y, d.y}), maxy = std::max({a.y, b.y, c.y, d.y});
        r.pushClip({minx, miny, maxx - minx, maxy - miny});
    }
    for (size_t i = 0; i < n.children_.size(); ++i) {
        Node* c = n.children_[i].get();
        if (c) drawTree(*c, r, s);
    }
    if (clip) r.popClip();
}

void World::quit() {
    if (quitting_) return;
    // Set before the hooks, so a hook that calls quit again returns at once.
    quitting_ = true;
    struct Walk {
        static void run(Node& n) {
            if (n.created_ && !n.destroyed_) n.onApplicationQuit();
            for (size_t i = 0; i < n.children_.size(); ++i)
                if (Node* c = n.children_[i].get()) run(*c);
        }
    };
    Walk::run(*root_);
    for (auto& f : quitListeners_) f();
}

}  // namespace engine
