/*
 * Runs time-based animations of values and nodes, alone or placed on a sequence's timeline. The
 * factory methods fill a pooled slot and return a handle of slot index and generation; update()
 * walks the top-level slots in creation order and advances those that are playing, which renders
 * their state and runs their callbacks. A sequence drives its children by position, so it can also
 * play them backwards. Callbacks may kill, restart or create tweens midway: a Guard notices this,
 * and dead slots are recycled only when flush() finds nothing running.
 */
#include "platform/engine/Tweens.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr double kEps = 1e-5;  // float frame times summed in double: 6 x (1/60.f) must reach 0.1
constexpr double kPi = 3.14159265358979323846;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint32_t kSeqBit = 0x80000000u;  // handle index bit: slot lives in the sequence pool
constexpr uint32_t kChunk = 64;            // slots per allocation; slots never move once made
constexpr size_t kSeqItems = 8;            // items reserved per sequence slot

// Four parabolas of equal steepness, each lifted so that neighbours meet at 1. At t = 1 / 2.75 the
// first gives 7.5625 / 7.5625 = 1 and the second gives 0.25 + 0.75 = 1.
double bounceOut(double t) {
    constexpr double n1 = 7.5625, d1 = 2.75;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) {
        t -= 1.5 / d1;
        return n1 * t * t + 0.75;
    }
    if (t < 2.5 / d1) {
        t -= 2.25 / d1;
        return n1 * t * t + 0.9375;
    }
    t -= 2.625 / d1;
    return n1 * t * t + 0.984375;
}

double easeD(Ease e, double t) {
    // The ends are returned exactly, because some curves miss them: InExpo at 0 would give 2^-10,
    // about 0.001, and leave a value slightly off its start.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr double c1 = 1.70158, c2 = c1 * 1.525, c3 = c1 + 1;
    constexpr double c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5;
    switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3);
    case Ease::InOutCubic: return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4);
    case Ease::InOutQuart: return t < 0.5 ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4) / 2;
    case Ease::InExpo: return std::pow(2, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2, -10 * t);
    case Ease::InOutExpo:
        return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
    case Ease::InOutBack:
        return t < 0.5 ? (std::pow(2 * t, 2) * ((c2 + 1) * 2 * t - c2)) / 2
                       : (std::pow(2 * t - 2, 2) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::InElastic: return -std::pow(2, 10 * t - 10) * std::sin((t * 10 - 10.75) * c4);
    case Ease::OutElastic: return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * c4) + 1;
    case Ease::InOutElastic:
        return t < 0.5 ? -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * c5)) / 2
                       : (std::pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * c5)) / 2 + 1;
    case Ease::InBounce: return 1 - bounceOut(1 - t);
    case Ease::OutBounce: return bounceOut(t);
    case Ease::InOutBounce: return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) / 2 : (1 + bounceOut(2 * t - 1)) / 2;
    }
    return t;
}

uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

enum class Kind : uint8_t { Call, Float, Vector, Colour, Property, Punch, Shake, Sequence, Routine };
enum class Prop : uint8_t { Pos, PosX, PosY, WorldPos, Scale, Rotation, Alpha };
// Ok: carry on. Gone: the tween's node has disappeared. Abort: a callback killed, completed or
// restarted the top-level tween being advanced, so its state must not be touched further.
enum class Step { Ok, Gone, Abort };

void readProp(const Node& n, Prop p, float* v) {
    switch (p) {
    case Prop::Pos: v[0] = n.position().x; v[1] = n.position().y; break;
    case Prop::PosX: v[0] = n.position().x; break;
    case Prop::PosY: v[0] = n.position().y; break;
    case Prop::WorldPos: { Vec2 w = n.worldPosition(); v[0] = w.x; v[1] = w.y; break; }
    case Prop::Scale: v[0] = n.scale().x; v[1] = n.scale().y; break;
    case Prop::Rotation: v[0] = n.rotation(); break;
    case Prop::Alpha: v[0] = n.alpha(); break;
    }
}

// The single-axis cases read the other axis back at write time, so a moveXTo and a moveYTo can run
// on one node together without undoing each other.
void writeProp(Node& n, Prop p, const float* v) {
    switch (p) {
    case Prop::Pos: n.setPosition({v[0], v[1]}); break;
    case Prop::PosX: n.setPosition({v[0], n.position().y}); break;
    case Prop::PosY: n.setPosition({n.position().x, v[0]}); break;
    case Prop::WorldPos: n.setWorldPosition({v[0], v[1]}); break;
    case Prop::Scale: n.setScale(Vec2{v[0], v[1]}); break;
    case Prop::Rotation: n.setRotation(v[0]); break;
    case Prop::Alpha: n.setAlpha(v[0]); break;
    }
}

// One entry on a sequence's timeline, either a callback or a child tween. For a child, span covers
// its delay and all its loops. The child is named without a generation, which works because a
// nested tween cannot be killed through its own handle and dies only with its sequence.
struct SeqItem {
    bool callback = false;
    double at = 0, span = 0;
    uint32_t child = 0;  // encoded slot of a child tween
    uint32_t stamp = 0;  // pass in which the callback last fired
    std::function<void()> fn;
};

}  // namespace

// State of one pooled tween of any kind. A slot is reused many times, so reset() leaves gen and
// epoch alone: a generation that started over could make an old handle match a new tween.
struct TweenData {
    uint32_t gen = 1;    // bumped when the slot dies: stale handles stop matching
    uint32_t epoch = 0;  // bumped on kill/complete/restart: an advance in progress must stop
    uint32_t self = 0;   // encoded slot
    bool alive = false;

    Kind kind = Kind::Call;
    Prop prop = Prop::Pos;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false, relative = false, autoKill = true, playing = true;
    bool delayDone = false, started = false, completed = false;
    bool nested = false;  // moved into a sequence
    bool muted = false;   // nested, and its node or owner is gone
    bool locked = false;  // has run: no longer accepts children / cannot be adopted
    bool hasOwner = false;
    uint8_t dims = 1;
    int id = 0, loops = 1, completedLoops = 0, vibrato = 10;
    double delay = 0, delayElapsed = 0, duration = 0, position = 0;
    float elasticity = 1, strength = 0;
    uint32_t seed = 0;
    const void* target = nullptr;
    const Node* ownerPtr = nullptr;  // compared by killOwner, which runs after the node's handles die
    Ref<Node> ownerRef, node;
    // from and to are what the caller asked for; begin() derives start, end and change from them
    // on the first run. When relative, to is an offset, and for a punch it is the size of the
    // swing.
    float from[4]{}, to[4]{}, start[4]{}, end[4]{}, change[4]{};

    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill, call;
    std::function<void(float)> setF;
    std::function<void(Vec2)> setV;
    std::function<void(Color)> setC;
    std::function<bool(float)> step;

    // sequence
    std::vector<SeqItem> items;  // sorted by time, stable
    // lastAppendAt is where join() places its tween. lastT is the playhead, and passLoop the lap
    // it belongs to; -1 makes the next render begin a fresh pass.
    double lastAppendAt = 0, lastT = 0;
    uint32_t passId = 0;
    int passLoop = -1;

    void reset(Kind k) {
        kind = k;
        prop = Prop::Pos;
        ease = k == Kind::Sequence ? Ease::Linear : Ease::OutQuad;
        loopType = LoopType::Restart;
        unscaled = relative = false;
        autoKill = playing = true;
        delayDone = started = completed = nested = muted = locked = hasOwner = false;
        dims = 1;
        id = 0;
        loops = 1;
        completedLoops = 0;
        vibrato = 10;
        delay = delayElapsed = duration = position = 0;
        elasticity = 1;
        strength = 0;
        seed = 0;
        target = nullptr;
        ownerPtr = nullptr;
        for (int i = 0; i < 4; ++i) from[i] = to[i] = start[i] = end[i] = change[i] = 0;
        lastAppendAt = lastT = 0;
        passLoop = -1;
    }

    // Drops the callbacks with their captured state, and the node references. Destructors run from
    // here may call back into the tween system, which is why flush() stays marked busy around it.
    void release() {
        onStart = onUpdate = onStepComplete = onComplete = onKill = call = nullptr;
        setF = nullptr;
        setV = nullptr;
        setC = nullptr;
        step = nullptr;
        items.clear();
        ownerRef.reset();
        node.reset();
    }
};

namespace {

// Storage in chunks of 64 slots, addressed by a running index: slot 130 is entry 2 of chunk 2. A
// new chunk leaves the old ones in place, so a TweenData reference held across a callback stays
// valid even if that callback creates tweens.
struct Pool {
    std::vector<std::unique_ptr<TweenData[]>> chunks;
    uint32_t used = 0;  // slots handed out at least once
    std::vector<uint32_t> freeList;

    size_t capacity() const { return chunks.size() * kChunk; }
    TweenData& at(uint32_t i) { return chunks[i / kChunk][i % kChunk]; }
    void grow(size_t n, bool sequences) {
        while (capacity() < n) {
            chunks.push_back(std::make_unique<TweenData[]>(kChunk));
            if (sequences)
                for (uint32_t i = 0; i < kChunk; ++i) chunks.back()[i].items.reserve(kSeqItems);
        }
        freeList.reserve(capacity());
    }
};

// Snapshot taken before callbacks can run. ok() turns false once the tween is dead, its slot has a
// new generation, or a kill, forced completion or restart raised its epoch; the caller must then
// return without touching the tween.
struct Guard {
    TweenData* d;
    uint32_t gen, epoch;
    explicit Guard(TweenData& t) : d(&t), gen(t.gen), epoch(t.epoch) {}
    bool ok() const { return d->alive && d->gen == gen && d->epoch == epoch; }
};

}  // namespace

struct Tweens::Impl {
    struct Entry {
        uint32_t index, gen;
    };
    Pool pools[2];               // plain tweens, sequences
    std::vector<Entry> order;    // top-level tweens in creation order (stale entries skipped)
    std::vector<Ref<Node>> pausedTrees;  // one entry per pause
    std::vector<uint32_t> pendingFree;  // dead slots, recycled once no callback is running
    // Depth of running callbacks and list walks. While it is above zero, flush() recycles nothing,
    // so a TweenData reference further up the stack cannot be handed to another tween.
    int busy = 0;
    bool updating = false;
    uint32_t nextSeed = 0x2545F491u;

    struct Busy {
        Impl& im;
        explicit Busy(Impl& i) : im(i) { ++im.busy; }
        ~Busy() { --im.busy; }
    };

    // The top bit picks the pool and the rest is the slot: 0x80000005 is slot 5 of the sequence
    // pool.
    TweenData& slot(uint32_t enc) { return pools[enc >> 31].at(enc & ~kSeqBit); }
    TweenData* live(uint32_t enc, uint32_t gen) {
        Pool& p = pools[enc >> 31];
        uint32_t i = enc & ~kSeqBit;
        if (i >= p.used) return nullptr;
        TweenData& d = p.at(i);
        return d.alive && d.gen == gen ? &d : nullptr;
    }
    TweenData* liveTop(const Entry& e) {
        TweenData* d = live(e.index, e.gen);
        return d && !d->nested ? d : nullptr;
    }

    void reserveBookkeeping() {
        size_t total = pools[0].capacity() + pools[1].capacity();
        order.reserve(total);
        pendingFree.reserve(total);
    }

    void compactOrder() {
        order.erase(std::remove_if(order.begin(), order.end(), [this](const Entry& e) { return !liveTop(e); }),
                    order.end());
    }

    TweenData& create(Kind k) {
        bool seq = k == Kind::Sequence;
        Pool& p = pools[seq ? 1 : 0];
        // Dropping stale entries may let the coming push_back fit without growing. It shifts
        // entries, so it is left out while busy: killWhere() and update() walk order by index and
        // would skip tweens.
        if (busy == 0 && order.size() == order.capacity()) compactOrder();
        uint32_t i;
        if (!p.freeList.empty()) {
            i = p.freeList.back();
            p.freeList.pop_back();
        } else {
            if (p.used == p.capacity()) {
                p.grow(p.capacity() + kChunk, seq);
                reserveBookkeeping();
            }
            i = p.used++;
        }
        TweenData& d = p.at(i);
        d.reset(k);
        d.alive = true;
        d.self = i | (seq ? kSeqBit : 0);
        order.push_back({d.self, d.gen});
        return d;
    }

    void flush() {
        if (busy) return;
        Busy b(*this);  // destructors of captured state may kill or create tweens
        // The size is read anew each turn, because a destructor run by release() may kill another
        // tween and append to this list. A slot joins the free list only after release(), so a
        // tween created by such a destructor cannot land in a half-cleared slot.
        for (size_t k = 0; k < pendingFree.size(); ++k) {
            uint32_t enc = pendingFree[k];
            slot(enc).release();
            pools[enc >> 31].freeList.push_back(enc & ~kSeqBit);
        }
        pendingFree.clear();
    }

    // Marks the tween (and a sequence's children) dead; the slot is recycled by flush().
    void killTree(TweenData& d) {
        if (!d.alive) return;
        d.alive = false;
        // The new generation makes old handles resolve to null, and the new epoch stops an advance
        // still on the stack. Zero is skipped when the counter wraps.
        if (++d.gen == 0) d.gen = 1;
        ++d.epoch;
        pendingFree.push_back(d.self);
        if (d.kind == Kind::Sequence)
            for (auto& it : d.items)
                if (!it.callback) killTree(slot(it.child));
    }

    // The tween is marked dead before onKill runs, so a handle used inside the callback is already
    // inactive and a second kill does nothing. onKill is moved out first and therefore runs at
    // most once. Children of a sequence die without their own onKill.
    void killTop(TweenData& d, bool callbacks) {
        if (!d.alive) return;
        killTree(d);
        if (callbacks && d.onKill) {
            Busy b(*this);
            auto f = std::move(d.onKill);
            d.onKill = nullptr;
            f();
        }
    }

    // Moves the callback out while it runs so that it may replace itself or kill its tween.
    template <class F, class... A>
    bool invoke(F& f, const Guard& g, A... args) {
        if (f) {
            F tmp;
            tmp.swap(f);
            {
                Busy b(*this);
                tmp(args...);
            }
            // Put back only if the callback left its place empty; a replacement it installed is
            // kept. Swapping instead of copying also keeps mutable state in the callable from one
            // call to the next.
            if (!f) f.swap(tmp);
        }
        return g.ok();
    }

    // Settles the start and end values when the tween first runs, not when it is created, so a
    // move queued in a sequence starts from where the earlier ones left the node. A relative move
    // by 30 that finds x at 100 gets end 130. False means the node is gone. Kinds without values,
    // such as calls and sequences, have nothing to capture.
    bool begin(TweenData& d) {
        switch (d.kind) {
        case Kind::Float:
        case Kind::Vector:
        case Kind::Colour:
            for (int i = 0; i < d.dims; ++i) {
                d.start[i] = d.from[i];
                d.end[i] = d.relative ? d.from[i] + d.to[i] : d.to[i];
            }
            break;
        case Kind::Property: {
            Node* n = d.node.get();
            if (!n) return false;
            readProp(*n, d.prop, d.start);
            for (int i = 0; i < d.dims; ++i) d.end[i] = d.relative ? d.start[i] + d.to[i] : d.to[i];
            break;
        }
        case Kind::Punch:
        case Kind::Shake: {
            Node* n = d.node.get();
            if (!n) return false;
            readProp(*n, d.prop, d.start);
            for (int i = 0; i < d.dims; ++i) d.end[i] = d.start[i];
            break;
        }
        default: return true;
        }
        for (int i = 0; i < d.dims; ++i) d.change[i] = d.end[i] - d.start[i];
        return true;
    }

    // vibrato counts swings per second, so a short punch does not alias into noise at 60 fps.
    static int swings(const TweenData& d) { return std::max(2, static_cast<int>(d.vibrato * d.duration)); }

    // A sine of n half-waves under an envelope falling from 1 to 0. With 3 swings, e = 1/6 gives 1
    // * 5/6 and e = 0.5 gives -1 * elasticity * 0.5, so an elasticity of 0 flattens the backward
    // swings. Both ends are exactly 0.
    static double punchFactor(const TweenData& d, double e) {
        if (e <= 0 || e >= 1) return 0;
        double s = std::sin(e * kPi * swings(d));
        if (s < 0) s *= d.elasticity;
        return s * (1 - e);
    }

    // Joins n + 1 points by straight lines. The first and last are zero, and those between lie in
    // hashed directions at shrinking distances: for n = 3 and strength 9, points 1 and 2 lie 6 and
    // 3 away, and e = 0.5 is halfway between them. Points depend on the seed and not on earlier
    // frames, so the same e gives the same offset in either direction of play.
    static Vec2 shakeOffset(const TweenData& d, double e) {
        if (e <= 0 || e >= 1) return {0, 0};
        int n = swings(d);
        double x = e * n;
        int k = static_cast<int>(x);
        auto point = [&](int i) -> Vec2 {
            if (i <= 0 || i >= n) return {0, 0};
            double ang = mix(d.seed + static_cast<uint32_t>(i) * 0x9E3779B9u) / 4294967296.0 * 2 * kPi;
            double amp = d.strength * (1 - static_cast<double>(i) / n);
            return {static_cast<float>(std::cos(ang) * amp), static_cast<float>(std::sin(ang) * amp)};
        };
        return lerp(point(k), point(k + 1), static_cast<float>(x - k));
    }

    Step write(TweenData& d, int loop, double e, const Guard& g) {
        float v[4];
        // Incremental laps start where the one before ended: from 0 to 10, lap 2 at e = 0.5 gives
        // 0 + 20 + 5 = 25. Other loop types repeat the same span.
        double lap = d.loopType == LoopType::Incremental ? loop : 0;
        for (int i = 0; i < d.dims; ++i) {
            double off = d.change[i] * lap;
            v[i] = e >= 1 ? static_cast<float>(d.end[i] + off)
                 : e <= 0 ? static_cast<float>(d.start[i] + off)
                          : static_cast<float>(d.start[i] + off + d.change[i] * e);
        }
        switch (d.kind) {
        case Kind::Float: return invoke(d.setF, g, v[0]) ? Step::Ok : Step::Abort;
        case Kind::Vector: return invoke(d.setV, g, Vec2{v[0], v[1]}) ? Step::Ok : Step::Abort;
        case Kind::Colour: return invoke(d.setC, g, Color{v[0], v[1], v[2], v[3]}) ? Step::Ok : Step::Abort;
        case Kind::Property: {
            Node* n = d.node.get();
            if (!n) return Step::Gone;
            writeProp(*n, d.prop, v);
            return Step::Ok;
        }
        case Kind::Punch: {
            Node* n = d.node.get();
            if (!n) return Step::Gone;
            float f = static_cast<float>(punchFactor(d, e));
            n->setScale(Vec2{d.start[0] + d.to[0] * f, d.start[1] + d.to[1] * f});
            return Step::Ok;
        }
        case Kind::Shake: {
            Node* n = d.node.get();
            if (!n) return Step::Gone;
            Vec2 o = shakeOffset(d, e);
            n->setPosition({d.start[0] + o.x, d.start[1] + o.y});
            return Step::Ok;
        }
        default: return Step::Ok;
        }
    }

    // Shows lap `loop` at `pos` seconds into it.
    Step render(TweenData& d, int loop, double pos, const Guard& g) {
        if (d.kind == Kind::Call || d.kind == Kind::Routine) return Step::Ok;
        double u = d.duration > 0 ? std::clamp(pos / d.duration, 0.0, 1.0) : 1.0;
        // Odd Yoyo laps run the ease from its end: at the close of the second lap u is 1, 1 - u is
        // 0, and the value is back at start.
        bool back = d.loopType == LoopType::Yoyo && (loop & 1);
        if (d.kind == Kind::Sequence) return renderSeq(d, loop, u, back, g);
        return write(d, loop, easeD(d.ease, back ? 1 - u : u), g);
    }

    // Puts a child back to its start, latest children first so shared properties end at the
    // earliest start value. No callbacks but setters.
    bool rewind(TweenData& c, const Guard& g) {
        c.completedLoops = 0;
        c.completed = false;
        if (!c.alive || c.muted) return true;
        if (c.kind == Kind::Sequence) {
            // Setting passLoop back makes a nested sequence begin a new pass, and so fire its
            // callbacks again, when it is next played.
            c.passLoop = -1;
            for (size_t k = c.items.size(); k-- > 0;)
                if (!c.items[k].callback && !rewind(slot(c.items[k].child), g)) return false;
            return g.ok();
        }
        // A child that never started has captured no start value, so there is nothing to write
        // back.
        if (!c.started) return true;
        Step r = render(c, 0, 0, g);
        if (r == Step::Gone) c.muted = true;
        return r != Step::Abort;
    }

    // Prepares one lap of the timeline. A new passId lets each callback fire once more; zero is
    // skipped since fresh items carry stamp 0. The playhead starts at minus or plus infinity, so
    // items exactly at the first edge still count as crossed. A backward lap does not rewind, as
    // its children are played down from where the forward lap left them.
    Step beginPass(TweenData& s, int loop, bool back, const Guard& g) {
        s.passLoop = loop;
        if (++s.passId == 0) s.passId = 1;
        s.lastT = back ? kInf : -kInf;
        if (!back)
            for (size_t k = s.items.size(); k-- > 0;)
                if (!s.items[k].callback && !rewind(slot(s.items[k].child), g)) return Step::Abort;
        return Step::Ok;
    }

    Step renderSeq(TweenData& s, int loop, double u, bool back, const Guard& g) {
        if (loop != s.passLoop && beginPass(s, loop, back, g) == Step::Abort) return Step::Abort;
        double T = std::clamp(s.duration * easeD(s.ease, back ? 1 - u : u), 0.0, s.duration);
        return renderTimeline(s, T, g);
    }

    // Moves the head of the timeline from lastT to T: callbacks crossed fire once per pass in
    // time order, children overlapping the covered span are brought to their state at T.
    Step renderTimeline(TweenData& s, double T, const Guard& g) {
        double last = s.lastT;
        if (T == last) return Step::Ok;
        bool fwd = T > last;
        double lo = fwd ? last : T, hi = fwd ? T : last;
        s.lastT = T;
        size_t n = s.items.size();
        for (size_t k = 0; k < n; ++k) {
            SeqItem& it = s.items[fwd ? k : n - 1 - k];
            if (it.callback) {
                // The window is widened by kEps on both sides so that rounding cannot drop a
                // callback at its edge; the stamp keeps a callback lying on two adjoining windows
                // from firing twice.
                if (it.stamp != s.passId && it.at >= lo - kEps && it.at <= hi + kEps) {
                    it.stamp = s.passId;
                    if (!invoke(it.fn, g)) return Step::Abort;
                }
                continue;
            }
            // Children outside the covered span are left alone. With a child at 0.2 spanning 0.5,
            // a jump from 0.1 to 1.0 clamps local to 0.5, so the child still reaches its end.
            if (it.at > hi || it.at + it.span < lo) continue;
            double local = std::clamp(T - it.at, 0.0, it.span);
            if (childGoto(slot(it.child), local, fwd, g) == Step::Abort) return Step::Abort;
        }
        return Step::Ok;
    }

    // A child's own timeline is driven by position: local seconds since it was placed.
    Step childGoto(TweenData& c, double local, bool fwd, const Guard& g) {
        if (!c.alive || c.muted) return Step::Ok;
        // A lost owner or node mutes the child instead of killing it, so the rest of the sequence
        // keeps its timing.
        if (c.hasOwner && !c.ownerRef) {
            c.muted = true;
            return Step::Ok;
        }
        double rel = local - c.delay;
        if (rel + kEps < 0) {  // still in its delay
            if (!fwd && c.started) return rewind(c, g) ? Step::Ok : Step::Abort;
            return Step::Ok;
        }
        rel = std::max(rel, 0.0);
        // started survives rewinding, so start values are captured and onStart fired once, even
        // when the sequence loops.
        if (!c.started) {
            if (!begin(c)) {
                c.muted = true;
                return Step::Ok;
            }
            c.started = true;
            if (!invoke(c.onStart, g)) return Step::Abort;
        }
        int loops = std::max(c.loops, 1);
        double total = c.duration * loops;
        // Finds the lap and the time within it: three laps of 0.5 at rel = 1.2 give lap 2 and pos
        // 0.2. At the end the last lap is shown in full rather than as the start of one more. A
        // zero duration is always at its end, so the division below cannot meet zero.
        bool atEnd = rel + kEps >= total;
        int loop = loops - 1;
        double pos = c.duration;
        if (!atEnd) {
            loop = std::min(loops - 1, static_cast<int>(std::floor(rel / c.duration)));
            pos = rel - loop * c.duration;
        }
        if (c.kind == Kind::Sequence && fwd)  // laps jumped over still fire their callbacks
            for (int l = std::max(c.passLoop, 0); l < loop; ++l)
                if (render(c, l, c.duration, g) == Step::Abort) return Step::Abort;
        Step r = render(c, loop, pos, g);
        if (r == Step::Abort) return r;
        if (r == Step::Gone) {
            c.muted = true;
            return Step::Ok;
        }
        c.position = pos;
        int done = atEnd ? loops : loop;
        if (!invoke(c.onUpdate, g)) return Step::Abort;
        // Going backwards only sets the counters; step and completion callbacks belong to forward
        // play.
        if (!fwd) {
            c.completedLoops = done;
            c.completed = atEnd;
            return Step::Ok;
        }
        // One frame can cover several laps, so each newly finished one gets its own callbacks.
        // completedLoops and completed keep them from repeating until the child is rewound or
        // played back.
        while (c.completedLoops < done) {
            ++c.completedLoops;
            if (c.kind == Kind::Call && !invoke(c.call, g)) return Step::Abort;
            if (!invoke(c.onStepComplete, g)) return Step::Abort;
        }
        if (atEnd && !c.completed) {
            c.completed = true;
            if (!invoke(c.onComplete, g)) return Step::Abort;
        }
        return Step::Ok;
    }

    bool finish(TweenData& d, const Guard& g) {
        d.completed = true;
        if (!invoke(d.onComplete, g)) return false;
        if (d.autoKill) {
            killTop(d, true);
            return false;
        }
        d.playing = false;
        return true;
    }

    // A vanished node kills the tween without onKill; after an abort the tween is left alone,
    // since a callback already decided its state. The result is always false so that advance() can
    // return it directly.
    bool failed(TweenData& d, Step r) {
        if (r == Step::Gone) killTop(d, false);
        return false;
    }

    // Advances a top-level tween by dt; false when it died or a callback reset it.
    bool advance(TweenData& d, double dt) {
        Guard g(d);
        d.locked = true;
        if (!d.delayDone) {
            d.delayElapsed += dt;
            if (d.delayElapsed + kEps < d.delay) return true;
            // The part of the frame beyond the delay goes to the tween: delay 0.5, elapsed 0.45
            // and dt 0.1 leave 0.05 for its first lap.
            dt = std::max(0.0, d.delayElapsed - d.delay);
            d.delayDone = true;
        }
        if (!d.started) {
            if (!begin(d)) return failed(d, Step::Gone);
            d.started = true;
            if (!invoke(d.onStart, g)) return false;
        }
        // A routine has no duration; it runs until its step returns false. An empty step leaves it
        // running until it is killed or completed.
        if (d.kind == Kind::Routine) {
            d.position += dt;
            bool more = true;
            if (d.step) {
                std::function<bool(float)> tmp;
                tmp.swap(d.step);
                {
                    Busy b(*this);
                    more = tmp(static_cast<float>(dt));
                }
                if (!d.step) d.step.swap(tmp);
            }
            if (!g.ok() || !invoke(d.onUpdate, g)) return false;
            if (more) return true;
            d.completedLoops = 1;
            return finish(d, g);
        }
        d.position += dt;
        // Each lap that fits into the elapsed time is rendered at its end and reported before the
        // next: duration 1 with position 2.5 closes two laps and leaves 0.5 to render below.
        // Without this, long frames would lose step callbacks and the exact end values.
        while (d.position + kEps >= d.duration) {
            Step r = render(d, d.completedLoops, d.duration, g);
            if (r != Step::Ok) return failed(d, r);
            ++d.completedLoops;
            if (d.loops >= 0 && d.completedLoops >= d.loops) {
                d.position = d.duration;
                // Set before the callbacks run, so inside them playing() is false and a call to
                // complete() does nothing.
                d.completed = true;
                if (!invoke(d.onUpdate, g)) return false;
                if (d.kind == Kind::Call && !invoke(d.call, g)) return false;
                if (!invoke(d.onStepComplete, g)) return false;
                return finish(d, g);
            }
            // kEps can close a lap a hair early, which would leave a negative remainder.
            d.position = std::max(0.0, d.position - d.duration);
            if (d.kind == Kind::Call && !invoke(d.call, g)) return false;
            if (!invoke(d.onStepComplete, g)) return false;
            if (d.duration <= 0) break;  // an endless zero-length loop: one lap per update
        }
        Step r = render(d, d.completedLoops, d.position, g);
        if (r != Step::Ok) return failed(d, r);
        return invoke(d.onUpdate, g);
    }

    // Runs the tween to its end in one advance, skipping its delay. Raising epoch first stops an
    // advance already under way. An endless tween ends with its current lap. With duration 2, 3
    // loops, 1 done and position 0.5, remaining is 2 * 2 - 0.5 = 3.5; the extra second keeps
    // rounding from leaving the last lap open.
    void completeTop(TweenData& d) {
        if (!d.alive || d.completed) return;
        ++d.epoch;
        if (d.loops < 0) d.loops = d.completedLoops + 1;
        d.delayDone = true;
        if (d.kind == Kind::Routine) {
            Guard g(d);
            d.locked = true;
            if (!d.started) {
                d.started = true;
                if (!invoke(d.onStart, g)) return;
            }
            finish(d, g);
            return;
        }
        double remaining = (d.loops - d.completedLoops) * d.duration - d.position;
        advance(d, std::max(0.0, remaining) + 1.0);
    }

    void killOne(TweenData& d, bool complete) {
        uint32_t gen = d.gen;
        if (complete) completeTop(d);
        // Completion may already have killed the tween through autoKill; the generation check then
        // prevents a second kill.
        if (d.alive && d.gen == gen) killTop(d, true);
    }

    template <class Pred>
    int killWhere(Pred pred, bool complete) {
        int n = 0;
        {
            Busy b(*this);
            size_t count = order.size();  // callbacks may add tweens; those are not candidates
            for (size_t k = 0; k < count; ++k) {
                // Taken by value, as a callback may create tweens and make order reallocate.
                // liveTop() also skips tweens that an earlier callback killed in this walk.
                Entry e = order[k];
                TweenData* d = liveTop(e);
                if (!d || !pred(*d)) continue;
                killOne(*d, complete);
                ++n;
            }
        }
        flush();
        return n;
    }

    // Puts the tween back before its delay and first lap. started stays set, so the start values
    // first captured are kept and onStart does not fire again. A tween that has run is rendered at
    // once rather than on the next update. The new epoch stops an advance whose callback called
    // this.
    void restart(TweenData& d) {
        Busy b(*this);
        ++d.epoch;
        d.delayElapsed = 0;
        d.delayDone = false;
        d.position = 0;
        d.completedLoops = 0;
        d.completed = false;
        d.playing = true;
        if (!d.started) return;
        Guard g(d);
        if (d.kind == Kind::Sequence) {
            rewind(d, g);
        } else {
            Step r = render(d, 0, 0, g);
            if (r == Step::Gone) killTop(d, false);
        }
    }

    // upper_bound puts an item behind those with the same time, so in forward play items at equal
    // times run in the order they were added.
    void insertItem(TweenData& s, SeqItem item) {
        auto pos = std::upper_bound(s.items.begin(), s.items.end(), item.at,
                                    [](double at, const SeqItem& it) { return at < it.at; });
        s.items.insert(pos, std::move(item));
    }

    // Moves a tween out of the top level and onto the timeline. Refused without notice are tweens
    // of another Tweens, dead ones, the sequence itself, those already nested or run, and
    // routines, which have no known length.
    void adopt(TweenData& s, Tweens* owner, const Tween& t, double at, bool append) {
        if (t.tw_ != owner) return;
        TweenData* c = t.data();
        if (!c || c == &s || c->nested || c->locked || c->kind == Kind::Routine) return;
        c->nested = true;
        c->locked = true;
        // An endless child would have no finite span, so it plays one lap.
        if (c->loops < 0) c->loops = 1;
        SeqItem it;
        it.at = std::max(0.0, at);
        // A child with delay 0.2, duration 0.5 and 2 loops spans 1.2; appended to a sequence of
        // length 1 it makes that 2.2. setDelay() and setLoops() ignore nested tweens, so the span
        // stays right.
        it.span = c->delay + c->duration * c->loops;
        it.child = c->self;
        if (append) s.lastAppendAt = it.at;
        s.duration = std::max(s.duration, it.at + it.span);
        insertItem(s, std::move(it));
    }

    // A callback has no length and leaves lastAppendAt alone, so a join() after appendCallback()
    // still lines up with the last appended tween.
    void addCallback(TweenData& s, double at, std::function<void()> f) {
        SeqItem it;
        it.callback = true;
        it.at = std::max(0.0, at);
        it.fn = std::move(f);
        s.duration = std::max(s.duration, it.at);
        insertItem(s, std::move(it));
    }
};

float evaluateEase(Ease e, float t) { return static_cast<float>(easeD(e, t)); }

// ---- Tween handle ----

TweenData* Tween::data() const { return tw_ ? tw_->impl_->live(index_, gen_) : nullptr; }

// Null for a nested tween as well, so pause, restart, kill and complete on a child's handle do
// nothing; its sequence alone controls it.
TweenData* Tween::topLevel() const {
    TweenData* d = data();
    return d && !d->nested ? d : nullptr;
}

bool Tween::active() const { return data() != nullptr; }

bool Tween::playing() const {
    TweenData* d = data();
    return d && d->playing && !d->completed;
}

Tween& Tween::setEase(Ease e) {
    if (auto* d = data()) d->ease = e;
    return *this;
}

// Ignored once the tween has started or been nested, when its delay is used up or already counted
// in the sequence's span.
Tween& Tween::setDelay(float seconds) {
    auto* d = data();
    if (d && !d->nested && !d->started) {
        d->delay = std::max(0.f, seconds);
        d->delayDone = false;
    }
    return *this;
}

Tween& Tween::setLoops(int loops, LoopType type) {
    auto* d = data();
    if (d && !d->nested) {
        d->loops = loops < 0 ? -1 : std::max(1, loops);
        d->loopType = type;
    }
    return *this;
}

Tween& Tween::setId(int id) {
    if (auto* d = data()) d->id = id;
    return *this;
}

Tween& Tween::setTarget(const void* target) {
    if (auto* d = data()) d->target = target;
    return *this;
}

// A null owner lifts the tie, and the tween then no longer stops with an owner or with a paused
// tree.
Tween& Tween::setOwner(Node* owner) {
    if (auto* d = data()) {
        d->hasOwner = owner != nullptr;
        d->ownerPtr = owner;
        d->ownerRef = owner ? owner->ref() : Ref<Node>();
        if (owner) owner->noteTweenOwner();
    }
    return *this;
}

Tween& Tween::setUnscaled(bool unscaled) {
    if (auto* d = data()) d->unscaled = unscaled;
    return *this;
}

Tween& Tween::setRelative(bool relative) {
    if (auto* d = data()) d->relative = relative;
    return *this;
}

Tween& Tween::setAutoKill(bool autoKill) {
    if (auto* d = data()) d->autoKill = autoKill;
    return *this;
}

Tween& Tween::onStart(std::function<void()> f) {
    if (auto* d = data()) d->onStart = std::move(f);
    return *this;
}

Tween& Tween::onUpdate(std::function<void()> f) {
    if (auto* d = data()) d->onUpdate = std::move(f);
    return *this;
}

Tween& Tween::onStepComplete(std::function<void()> f) {
    if (auto* d = data()) d->onStepComplete = std::move(f);
    return *this;
}

Tween& Tween::onComplete(std::function<void()> f) {
    if (auto* d = data()) d->onComplete = std::move(f);
    return *this;
}

Tween& Tween::onKill(std::function<void()> f) {
    if (auto* d = data()) d->onKill = std::move(f);
    return *this;
}

namespace {
// Null once the sequence is locked, by its first update or by being nested. The builder methods
// below then change nothing, which keeps the item references held during playback valid.
TweenData* buildable(TweenData* d) { return d && d->kind == Kind::Sequence && !d->locked ? d : nullptr; }
}  // namespace

Tween& Tween::append(Tween t) {
    if (auto* s = buildable(data())) tw_->impl_->adopt(*s, tw_, t, s->duration, true);
    return *this;
}

Tween& Tween::join(Tween t) {
    if (auto* s = buildable(data())) tw_->impl_->adopt(*s, tw_, t, s->lastAppendAt, false);
    return *this;
}

Tween& Tween::insert(float at, Tween t) {
    if (auto* s = buildable(data())) tw_->impl_->adopt(*s, tw_, t, at, false);
    return *this;
}

Tween& Tween::appendInterval(float seconds) {
    // A gap is only added length: nothing is inserted, and the next append() starts behind it.
    if (auto* s = buildable(data())) s->duration += std::max(0.f, seconds);
    return *this;
}

Tween& Tween::prependInterval(float seconds) {
    if (auto* s = buildable(data())) {
        double d = std::max(0.f, seconds);
        for (auto& it : s->items) it.at += d;
        s->lastAppendAt += d;
        s->duration += d;
    }
    return *this;
}

Tween& Tween::appendCallback(std::function<void()> f) {
    if (auto* s = buildable(data())) tw_->impl_->addCallback(*s, s->duration, std::move(f));
    return *this;
}

Tween& Tween::insertCallback(float at, std::function<void()> f) {
    if (auto* s = buildable(data())) tw_->impl_->addCallback(*s, at, std::move(f));
    return *this;
}

void Tween::pause() {
    if (auto* d = topLevel()) d->playing = false;
}

void Tween::play() {
    // A completed tween stays stopped; restart() is the way to run it again.
    if (auto* d = topLevel(); d && !d->completed) d->playing = true;
}

void Tween::restart() {
    auto* d = topLevel();
    if (!d) return;
    tw_->impl_->restart(*d);
    tw_->impl_->flush();
}

void Tween::kill(bool complete) {
    auto* d = topLevel();
    if (!d) return;
    auto& im = *tw_->impl_;
    {
        Tweens::Impl::Busy b(im);
        im.killOne(*d, complete);
    }
    im.flush();
}

void Tween::complete() {
    auto* d = topLevel();
    if (!d) return;
    auto& im = *tw_->impl_;
    {
        Tweens::Impl::Busy b(im);
        im.completeTop(*d);
    }
    im.flush();
}

// The delay is not counted. A routine reports infinity in either mode, an endless tween only when
// loops are included.
float Tween::duration(bool includeLoops) const {
    auto* d = data();
    if (!d) return 0;
    if (d->kind == Kind::Routine) return std::numeric_limits<float>::infinity();
    if (!includeLoops) return static_cast<float>(d->duration);
    if (d->loops < 0) return std::numeric_limits<float>::infinity();
    return static_cast<float>(d->duration * d->loops);
}

float Tween::elapsed() const {
    auto* d = data();
    if (!d) return 0;
    if (d->kind == Kind::Routine) return static_cast<float>(d->position);
    // On completion the last lap is in completedLoops and position alike; adding them for 3 laps
    // of 2 would give 8 instead of 6.
    if (d->completed) return static_cast<float>(d->duration * std::max(d->loops, 1));
    return static_cast<float>(d->completedLoops * d->duration + d->position);
}

int Tween::completedLoops() const {
    auto* d = data();
    return d ? d->completedLoops : 0;
}

int Tween::id() const {
    auto* d = data();
    return d ? d->id : 0;
}

// ---- Tweens ----

Tweens::Tweens() : impl_(std::make_unique<Impl>()) {}
Tweens::~Tweens() = default;

void Tweens::reserve(size_t tweens, size_t sequences) {
    impl_->pools[0].grow(tweens, false);
    impl_->pools[1].grow(sequences, true);
    impl_->reserveBookkeeping();
}

Tween Tweens::delayedCall(float delay, std::function<void()> f) {
    TweenData& d = impl_->create(Kind::Call);
    // The wait is stored as the duration, so setLoops() repeats the call: a delay of 2 with 3
    // loops calls f at 2, 4 and 6. setDelay() adds a further wait before the first.
    d.duration = std::max(0.f, delay);
    d.call = std::move(f);
    return Tween(this, d.self, d.gen);
}

Tween Tweens::value(float from, float to, float duration, std::function<void(float)> setter) {
    TweenData& d = impl_->create(Kind::Float);
    d.dims = 1;
    d.from[0] = from;
    d.to[0] = to;
    d.duration = std::max(0.f, duration);
    d.setF = std::move(setter);
    return Tween(this, d.self, d.gen);
}

Tween Tweens::value(Vec2 from, Vec2 to, float duration, std::function<void(Vec2)> setter) {
    TweenData& d = impl_->create(Kind::Vector);
    d.dims = 2;
    d.from[0] = from.x;
    d.from[1] = from.y;
    d.to[0] = to.x;
    d.to[1] = to.y;
    d.duration = std::max(0.f, duration);
    d.setV = std::move(setter);
    return Tween(this, d.self, d.gen);
}

Tween Tweens::value(Color from, Color to, float duration, std::function<void(Color)> setter) {
    TweenData& d = impl_->create(Kind::Colour);
    d.dims = 4;
    const float f[4] = {from.r, from.g, from.b, from.a}, t[4] = {to.r, to.g, to.b, to.a};
    for (int i = 0; i < 4; ++i) {
        d.from[i] = f[i];
        d.to[i] = t[i];
    }
    d.duration = std::max(0.f, duration);
    d.setC = std::move(setter);
    return Tween(this, d.self, d.gen);
}

namespace {
// Makes the node both target and owner, so killTarget() and killOwner() find the tween without
// further setup. setOwner() may change the owner later, while node keeps naming what is written
// to.
void bindNode(TweenData& d, Node& n, Kind k, Prop p, uint8_t dims, float duration) {
    d.kind = k;
    d.prop = p;
    d.dims = dims;
    d.duration = std::max(0.f, duration);
    d.node = n.ref();
    d.target = &n;
    d.hasOwner = true;
    d.ownerPtr = &n;
    d.ownerRef = n.ref();
    n.noteTweenOwner();
}
}  // namespace

// Only the goal is stored; begin() reads the start when the tween first runs. The other To methods
// below work the same way.
Tween Tweens::moveTo(Node& n, Vec2 to, float duration) {
    TweenData& d = impl_->create(Kind::Property);
    bindNode(d, n, Kind::Property, Prop::Pos, 2, duration);
    d.to[0] = to.x;
    d.to[1] = to.y;
    return Tween(this, d.self, d.gen);
}

Tween Tweens::moveXTo(Node& n, float x, float duration) {
    TweenData& d = impl_->create(Kind::Property);
    bindNode(d, n, Kind::Property, Prop::PosX, 1, duration);
    d.to[0] = x;
    return Tween(this, d.self, d.gen);
}

Tween Tweens::moveYTo(Node& n, float y, float duration) {
    TweenData& d = impl_->create(Kind::Property);
    bindNode(d, n, Kind::Property, Prop::PosY, 1, duration);
    d.to[0] = y;
    return Tween(this, d.self, d.gen);
}

Tween Tweens::worldMoveTo(Node& n, Vec2 to, float duration) {
    TweenData& d = impl_->create(Kind::Property);
    bindNode(d, n, Kind::Property, Prop::WorldPos, 2, duration);
    d.to[0] = to.x;
    d.to[1] = to.y;
    return Tween(this, d.self, d.gen);
}

Tween Tweens::scaleTo(Node& n, Vec2 to, float duration) {
    TweenData& d = impl_->create(Kind::Property);
    bindNode(d, n, Kind::Property, Prop::Scale, 2, duration);
    d.to[0] = to.x;
    d.to[1] = to.y;
    return Tween(this, d.self, d.gen);
}

Tween Tweens::rotateTo(Node& n, float degrees, float duration) {
    TweenData& d = impl_->create(Kind::Property);
    bindNode(d, n, Kind::Property, Prop::Rotation, 1, duration);
    d.to[0] = degrees;
    return Tween(this, d.self, d.gen);
}

Tween Tweens::fadeTo(Node& n, float alpha, float duration) {
    TweenData& d = impl_->create(Kind::Property);
    bindNode(d, n, Kind::Property, Prop::Alpha, 1, duration);
    d.to[0] = alpha;
    return Tween(this, d.self, d.gen);
}

// to holds the swing added to the scale, not a goal, so the scale returns to its start value.
Tween Tweens::punchScale(Node& n, Vec2 punch, float duration, int vibrato, float elasticity) {
    TweenData& d = impl_->create(Kind::Punch);
    bindNode(d, n, Kind::Punch, Prop::Scale, 2, duration);
    d.to[0] = punch.x;
    d.to[1] = punch.y;
    d.vibrato = vibrato;
    d.elasticity = std::clamp(elasticity, 0.f, 1.f);
    return Tween(this, d.self, d.gen);
}

Tween Tweens::shakePosition(Node& n, float duration, float strength, int vibrato) {
    TweenData& d = impl_->create(Kind::Shake);
    bindNode(d, n, Kind::Shake, Prop::Pos, 2, duration);
    d.strength = strength;
    d.vibrato = vibrato;
    // Each shake takes the next seed of a chain with a fixed first value, so shakes differ from
    // one another but repeat from run to run when made in the same order.
    impl_->nextSeed = mix(impl_->nextSeed + 0x9E3779B9u);
    d.seed = impl_->nextSeed;
    return Tween(this, d.self, d.gen);
}

Tween Tweens::sequence() {
    TweenData& d = impl_->create(Kind::Sequence);
    return Tween(this, d.self, d.gen);
}

Tween Tweens::routine(std::function<bool(float dt)> step) {
    TweenData& d = impl_->create(Kind::Routine);
    d.step = std::move(step);
    return Tween(this, d.self, d.gen);
}

int Tweens::kill(int id, bool complete) {
    // 0 is the id of tweens never given one, so it matches nothing instead of all of them.
    if (id == 0) return 0;
    return impl_->killWhere([id](const TweenData& d) { return d.id == id; }, complete);
}

int Tweens::killTarget(const void* target, bool complete) {
    if (!target) return 0;
    return impl_->killWhere([target](const TweenData& d) { return d.target == target; }, complete);
}

// Walks the pools and not order, because nested children have to be found too. Those are muted, as
// their sequence still refers to them; top-level ones die without onKill. The count covers the
// latter only.
int Tweens::killOwner(const Node* owner) {
    if (!owner) return 0;
    int n = 0;
    {
        Impl::Busy b(*impl_);
        for (auto& p : impl_->pools)
            for (uint32_t i = 0; i < p.used; ++i) {
                TweenData& d = p.at(i);
                if (!d.alive || !d.hasOwner || d.ownerPtr != owner) continue;
                if (d.nested) {
                    d.muted = true;
                } else {
                    impl_->killTop(d, false);
                    ++n;
                }
            }
    }
    impl_->flush();
    return n;
}

void Tweens::killAll() {
    {
        Impl::Busy b(*impl_);
        // No onKill runs here, so nothing can add to order during the walk; destructors of
        // captured state wait for flush().
        for (auto& e : impl_->order)
            if (TweenData* d = impl_->liveTop(e)) impl_->killTop(*d, false);
    }
    impl_->flush();
}

void Tweens::pauseTree(Node& root) { impl_->pausedTrees.push_back(root.ref()); }

// Removes one entry only, so a tree paused twice needs two resumes. A root that is not paused
// changes nothing.
void Tweens::resumeTree(const Node& root) {
    auto& v = impl_->pausedTrees;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == &root) {
            v.erase(it);
            return;
        }
}

bool Tweens::isTreePaused(const Node& root) const {
    for (const Ref<Node>& r : impl_->pausedTrees)
        if (r.get() == &root) return true;
    return false;
}

// A paused tree holds its root and all nodes below it, so the walk goes from n up through its
// parents. A null n is not held.
bool Tweens::isHeld(const Node* n) const {
    if (impl_->pausedTrees.empty()) return false;
    for (const Node* p = n; p; p = p->parent())
        if (isTreePaused(*p)) return true;
    return false;
}

bool Tweens::anyTreePaused() const { return !impl_->pausedTrees.empty(); }

// Paused or delayed tweens count; those kept after completion with autoKill off do not. Nested
// tweens are not looked at.
bool Tweens::isTweening(int id) const {
    if (id == 0) return false;
    for (auto& e : impl_->order)
        if (TweenData* d = impl_->liveTop(e); d && d->id == id && !d->completed) return true;
    return false;
}

bool Tweens::isTweeningTarget(const void* target) const {
    if (!target) return false;
    for (auto& e : impl_->order)
        if (TweenData* d = impl_->liveTop(e); d && d->target == target && !d->completed) return true;
    return false;
}

size_t Tweens::activeCount() const {
    size_t n = 0;
    for (auto& e : impl_->order)
        if (impl_->liveTop(e)) ++n;
    return n;
}

void Tweens::update(float scaledDt, float unscaledDt) {
    Impl& im = *impl_;
    // A callback that calls update() again gets nothing, as a tween in mid-advance must not be
    // advanced a second time.
    if (im.updating) return;
    im.updating = true;
    {
        Impl::Busy b(im);
        double scaled = std::max(0.f, scaledDt), unscaled = std::max(0.f, unscaledDt);
        // A destroyed root can no longer be passed to resumeTree(), so its entry is dropped here.
        std::erase_if(im.pausedTrees, [](const Ref<Node>& r) { return !r; });
        const bool holding = !im.pausedTrees.empty();
        size_t count = im.order.size();  // tweens created from here on wait for the next update
        for (size_t k = 0; k < count; ++k) {
            Impl::Entry e = im.order[k];
            TweenData* d = im.liveTop(e);
            if (!d) continue;
            // Locks even a paused sequence, so one has to be put together before the first update
            // that sees it.
            d->locked = true;
            if (!d->playing || d->completed) continue;
            if (d->hasOwner && !d->ownerRef) {
                im.killTop(*d, false);
                continue;
            }
            // A tween without an owner runs on through a pause. For a held one the delay stands
            // still too, since advance() is not called.
            if (holding && d->hasOwner && isHeld(d->ownerRef.get())) continue;
            im.advance(*d, d->unscaled ? unscaled : scaled);
        }
    }
    im.updating = false;
    im.compactOrder();
    im.flush();
}

}  // namespace engine
