#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Input.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Time.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/WallClock.h"

namespace engine {

constexpr float REFERENCE_WIDTH = 1080.f;
constexpr float REFERENCE_HEIGHT = 1920.f;

// Scenes by name: a builder fills a fresh scene root. Only one load may be pending.
class SceneManager {
public:
    using Builder = std::function<void(Node& sceneRoot)>;
    void registerScene(const std::string& name, Builder b);
    bool has(const std::string& name) const;
    // Replaces the scene at the end of the current frame. False (and nothing happens) when
    // the name is unknown or another load is pending.
    bool loadScene(const std::string& name);
    // Replaces the scene at the end of the next frame.
    bool loadSceneAsync(const std::string& name);
    bool loading() const { return !pending_.empty(); }
    bool loadingAsync() const { return !pending_.empty() && pendingFrames_ > 0; }
    const std::string& activeScene() const { return active_; }

private:
    friend class World;
    std::vector<std::pair<std::string, Builder>> builders_;
    std::string active_, pending_;
    int pendingFrames_ = 0;
};

struct WorldConfig {
    uint64_t seed = 1;
    bool virtualTime = true;          // wall clock runs from baseEpoch with the run clock
    int64_t baseEpoch = 0;            // 0 = the system's current time
    int utcOffsetSeconds = 0;
    bool systemZone = true;           // take the offset from the system zone
};

// The engine's world: the node roots, the clocks, the random source, tweens, input, scenes
// and resources. One per process (tests make their own); game code reaches it via world().
class World {
public:
    explicit World(const WorldConfig& cfg = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& current();
    static World* currentOrNull();

    Node& root() { return *root_; }                // draws the scene, then the persistent root
    Node* sceneRoot() { return scene_; }
    Node& persistentRoot() { return *persistent_; }
    void dontDestroyOnLoad(Node& n) { n.setParent(persistent_); }

    SceneManager& scenes() { return scenes_; }
    Tweens& tweens() { return tweens_; }
    Input& input() { return input_; }
    Resources& resources() { return resources_; }
    // The rules' draws (deal, refills, blasts, cash events): a seed and the player's actions
    // decide them, whatever the screen shows.
    Random& random() { return random_; }
    // Draws that only change how things look or sound (burst angles, clip picks), on a stream
    // of their own so that they never move the rules' draws.
    Random& effectsRandom() { return effects_; }
    static constexpr uint64_t EFFECTS_STREAM = 1;
    WallClock& wallClock() { return *wall_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    TextMetrics& textMetrics() { return *metrics_; }
    void setTextMetrics(TextMetrics* m) { metrics_ = m ? m : &defaultMetrics_; }

    int targetFrameRate = 60;

    // One frame: input, first-frame hooks, tweens, update hooks, pollers, end of frame
    // (deferred destroys, scene loads). realDt is the real time since the previous frame.
    void frame(double realDt);
    void render(Renderer& r);
    // Application quit: onApplicationQuit on every created node, then the quit listeners.
    void quit();
    bool quitting() const { return quitting_; }
    void onQuit(std::function<void()> f) { quitListeners_.push_back(std::move(f)); }

    // Builds the named scene at once (the first scene at start-up); false when unknown.
    bool loadSceneNow(const std::string& name);

    // Per-frame services (network completions), run after the update hooks.
    int addPoller(std::function<void()> f);
    void removePoller(int id);

    // Internal: node bookkeeping.
    void scheduleStart(Node& n);
    void scheduleDestroy(Node& n);
    bool traversing() const { return traversing_ > 0; }
    void noteHoles(Node& parent);
    void forgetNode(Node& n);  // a node is being freed: drop it from every pending list

private:
    void updateTree(Node& n, float dt);
    void drawTree(Node& n, Renderer& r, const DrawState& parent);
    void endOfFrame();
    void endOfFramePendingOnly();
    void switchScene();

    std::unique_ptr<Node> rootOwner_;
    Node* root_ = nullptr;
    Node* scene_ = nullptr;
    Node* persistent_ = nullptr;
    SceneManager scenes_;
    Tweens tweens_;
    Input input_;
    Resources resources_;
    Random random_;
    Random effects_;
    std::unique_ptr<WallClock> wall_;
    Time time_;
    TextMetrics defaultMetrics_;
    TextMetrics* metrics_ = &defaultMetrics_;
    std::vector<Ref<Node>> pendingStart_, startWork_;
    std::vector<Node*> pendingDestroy_, destroyWork_;
    std::vector<Node*> holes_;
    std::vector<std::pair<int, std::function<void()>>> pollers_;
    std::vector<std::function<void()>> quitListeners_;
    int nextPoller_ = 1;
    int traversing_ = 0;
    bool treesPaused_ = false;  // some tree is paused (Tweens::pauseTree), as of this frame's update
    bool quitting_ = false;
    World* previous_ = nullptr;
};

inline World& world() { return World::current(); }

}  // namespace engine
