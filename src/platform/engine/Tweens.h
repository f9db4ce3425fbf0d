#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Node.h"

namespace engine {

enum class Ease {
    Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart, InExpo, OutExpo, InOutExpo, InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic, InBounce, OutBounce, InOutBounce
};
// t in [0, 1]; every ease returns exactly 0 at t <= 0 and 1 at t >= 1.
float evaluateEase(Ease e, float t);

enum class LoopType { Restart, Yoyo, Incremental };  // a sequence treats Incremental as Restart

class Tweens;
struct TweenData;

// Handle to a pooled tween or sequence. Reads as inactive once the tween has completed
// or been killed, even when its pool slot is reused.
//
// Defaults: tweens ease OutQuad, sequences Linear; one loop; id 0 (no id); autoKill on.
// A tween killed because its owner (or its property node) is gone runs no callbacks:
// they would most likely touch that node.
class Tween {
public:
    Tween() = default;
    bool active() const;
    bool playing() const;
    // Fluent setters; each is a no-op on an inactive handle.
    Tween& setEase(Ease e);
    Tween& setDelay(float seconds);  // ignored once the tween has started or joined a sequence
    Tween& setLoops(int loops, LoopType type = LoopType::Restart);  // -1 = forever; ignored inside a sequence
    Tween& setId(int id);                   // 0 = no id
    Tween& setTarget(const void* target);   // for kill by target
    Tween& setOwner(Node* owner);           // destroying the owner kills the tween
    Tween& setUnscaled(bool unscaled = true);  // runs on the unscaled clock (a sequence's children follow it)
    Tween& setRelative(bool relative = true);  // end value is an offset from the start value
    Tween& setAutoKill(bool autoKill);      // false keeps it alive (paused at the end) after completion
    Tween& onStart(std::function<void()> f);   // once, when the delay is over
    Tween& onUpdate(std::function<void()> f);
    Tween& onStepComplete(std::function<void()> f);  // every loop
    Tween& onComplete(std::function<void()> f);
    Tween& onKill(std::function<void()> f);         // completion or kill

    // Sequences only, and only before the sequence's first update. Children are moved into
    // the sequence and stop running on their own; a child must not have run yet, infinite
    // child loops count as one, routines cannot join. Inside a sequence, kill/pause/etc. on
    // the child's handle are ignored, and kill by id/target only sees top-level tweens.
    Tween& append(Tween t);
    Tween& join(Tween t);  // starts with the last appended element
    Tween& insert(float at, Tween t);
    Tween& appendInterval(float seconds);
    Tween& prependInterval(float seconds);
    Tween& appendCallback(std::function<void()> f);
    Tween& insertCallback(float at, std::function<void()> f);

    void pause();
    void play();
    void restart();  // rewinds to the start values and replays the delay
    // Jumps to the end (running callbacks) when complete is true. Infinite loops end after
    // the current loop.
    void kill(bool complete = false);
    void complete();
    float duration(bool includeLoops = true) const;  // infinity for infinite loops and routines
    float elapsed() const;                           // since the delay ended, over all loops
    int completedLoops() const;
    int id() const;

private:
    friend class Tweens;
    Tween(Tweens* owner, uint32_t index, uint32_t gen) : tw_(owner), index_(index), gen_(gen) {}
    TweenData* data() const;
    TweenData* topLevel() const;  // data() unless the tween sits inside a sequence
    Tweens* tw_ = nullptr;
    uint32_t index_ = 0, gen_ = 0;
};

// The tweening facility: delayed calls, sequences, value and property tweens.
// Tweens start counting on the first update after creation, in creation order.
class Tweens {
public:
    Tweens();
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;
    void reserve(size_t tweens, size_t sequences);

    // f runs when the delay has elapsed (and again after each further loop).
    Tween delayedCall(float delay, std::function<void()> f);
    Tween value(float from, float to, float duration, std::function<void(float)> setter);
    Tween value(Vec2 from, Vec2 to, float duration, std::function<void(Vec2)> setter);
    Tween value(Color from, Color to, float duration, std::function<void(Color)> setter);
    // Property tweens: target and owner are the node; the start value is read on start.
    Tween moveTo(Node& n, Vec2 to, float duration);        // local position
    Tween moveXTo(Node& n, float x, float duration);
    Tween moveYTo(Node& n, float y, float duration);
    Tween worldMoveTo(Node& n, Vec2 to, float duration);
    Tween scaleTo(Node& n, Vec2 to, float duration);
    Tween scaleTo(Node& n, float to, float duration) { return scaleTo(n, Vec2{to, to}, duration); }
    Tween rotateTo(Node& n, float degrees, float duration);
    Tween fadeTo(Node& n, float alpha, float duration);    // the node's alpha
    // Both return the node to its original value at the end; vibrato is swings per second.
    Tween punchScale(Node& n, Vec2 punch, float duration, int vibrato = 10, float elasticity = 1);
    Tween shakePosition(Node& n, float duration, float strength, int vibrato = 10);
    Tween sequence();
    // A frame-driven step: called every frame with the frame time until it returns false.
    Tween routine(std::function<bool(float dt)> step);

    int kill(int id, bool complete = false);       // returns how many were killed
    int killTarget(const void* target, bool complete = false);
    // Called when a node is destroyed: kills its tweens without callbacks; children it owns
    // inside a sequence fall silent while the sequence runs on.
    int killOwner(const Node* owner);
    void killAll();  // without callbacks (teardown)
    // Holds a part of the world still: tweens owned by root or by anything under it keep their
    // place (their time does not pass) until the tree is resumed, and the world gives that
    // tree's per-frame hooks no time. Pauses count: a tree paused twice runs after two resumes.
    // A destroyed root is forgotten.
    void pauseTree(Node& root);
    void resumeTree(const Node& root);
    bool isTreePaused(const Node& root) const;  // root itself is paused (not an ancestor)
    bool isHeld(const Node* n) const;           // n or one of its ancestors is paused
    bool anyTreePaused() const;
    bool isTweening(int id) const;  // a running or paused top-level tween, not one parked at its end
    bool isTweeningTarget(const void* target) const;
    size_t activeCount() const;  // live top-level tweens and sequences

    // Advances every running tween; called once per frame by the world.
    void update(float scaledDt, float unscaledDt);

private:
    friend class Tween;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
