#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "engine/Runtime.h"

namespace engine {

namespace {
constexpr float kInfinite = std::numeric_limits<float>::infinity();
}

// One tween or sequence. Cores are owned by the manager's slot table; a dead
// core waits in the graveyard until no pass over tweens is running, so a raw
// pointer held by a running pass or a sequence stays valid.
struct TweenCore {
    std::uint32_t slot = 0;
    bool isSequence = false;
    bool nested = false;   // driven by a sequence
    bool dead = false;     // killed or completed
    bool finished = false;  // completing: its OnComplete runs or ran; it goes right after
    bool started = false;  // has moved at least once (start values read)
    bool locked = false;   // a sequence that runs or is nested takes no additions

    ObjectId target;
    float duration = 0;  // one loop
    float delay = 0;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Unset;
    std::optional<AnimationCurve> curve;
    bool unscaled = false;

    // Sums of frame times stay in double so sixty 1/60 s frames make a full second.
    double delayElapsed = 0;
    double elapsed = 0;  // after the delay, over all loops

    std::function<void()> start;
    std::function<void(float)> apply;
    std::function<void()> onComplete, onKill, onUpdate;

    struct Item {
        float at = 0;
        TweenCore* tween = nullptr;        // or
        std::function<void()> callback;
    };
    std::vector<Item> items;  // sorted by `at`, insertion order among equals
    float lastInsert = 0;
    float position = 0;  // where the sequence stands in its one-loop timeline

    float FullDuration() const { return loops < 0 ? kInfinite : duration * static_cast<float>(loops); }
    // Space taken inside a sequence.
    float Span() const { return delay + FullDuration(); }
};

struct TweenManager::Impl {
    struct Slot {
        std::uint32_t generation = 1;
        std::unique_ptr<TweenCore> core;
    };
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 is never used
    std::vector<std::uint32_t> freeSlots;
    // Top-level tweens in creation order. While a pass runs (busy > 0) the
    // list only grows at its end: a tween nested into a sequence then stays
    // (flagged nested, skipped by every walk) until Collect, so a pass can walk
    // the first n entries by index instead of copying the list each frame.
    std::vector<TweenCore*> running;
    std::vector<std::unique_ptr<TweenCore>> graveyard;
    int busy = 0;  // > 0 while a pass or a callback runs: the graveyard waits
    bool nestedLeft = false;  // a tween nested during a pass is still in `running`
};

namespace {

// Neither gone nor completing.
bool Live(const TweenCore& c) { return !c.dead && !c.finished; }

TweenManager* Manager() {
    Runtime* rt = Runtime::Current();
    return rt ? rt->FindService<TweenManager>() : nullptr;
}

// Progress within one loop, eased.
float Eased(const TweenCore& c, float local) {
    const float p = c.duration > 0 ? std::clamp(local / c.duration, 0.0f, 1.0f) : 1.0f;
    if (c.curve) return c.curve->Evaluate(p);
    return EaseValue(c.ease, p);
}

struct LoopPos {
    int loop = 0;
    float local = 0;
};

LoopPos LoopAt(const TweenCore& c, float total) {
    if (c.duration <= 0) return {std::max(0, c.loops - 1), 0};
    if (c.loops >= 0 && total >= c.FullDuration()) return {std::max(0, c.loops - 1), c.duration};
    int loop = static_cast<int>(std::floor(total / c.duration));
    float local = total - static_cast<float>(loop) * c.duration;
    if (c.loops >= 0 && loop >= c.loops) {  // rounding at the very end
        loop = c.loops - 1;
        local = c.duration;
    }
    return {loop, local};
}

bool Backwards(const TweenCore& c, int loop) { return c.loopType == LoopType::Yoyo && loop % 2 == 1; }

// Where a sequence's timeline stands `local` seconds into a loop (already
// turned round for a backward loop). An ease given to a whole sequence bends
// its timeline; without one the timeline runs straight (the tweens' default
// ease is for tweens).
float TimelineAt(const TweenCore& c, float local) {
    if (c.duration <= 0 || (!c.curve && c.ease == Ease::Unset)) return local;
    return std::clamp(Eased(c, local), 0.0f, 1.0f) * c.duration;
}

// A sequence plays its parts again later: it has not started, or loops remain.
bool Replays(const TweenCore& c) {
    if (!c.started || c.loops < 0) return true;
    if (c.loops == 1) return false;  // its only loop is the one it plays
    return LoopAt(c, static_cast<float>(c.elapsed)).loop < c.loops - 1;
}

// In a sequence's last loop, a part it has played through and will not touch
// again (passed going forward, or rewound to its start going back).
bool PartDone(const TweenCore& seq, const TweenCore::Item& item) {
    const TweenCore& t = *item.tween;
    if (!t.started) return false;
    const int last = std::max(0, seq.loops - 1);
    if (Backwards(seq, last)) return seq.position <= item.at;
    return seq.position >= item.at + t.Span();
}

}  // namespace

// ---- the stepping engine --------------------------------------------------------

class TweenStepper {
public:
    TweenStepper(TweenManager::Impl& m, Runtime& rt) : m_(m), rt_(rt) {}

    // Moves a top-level tween by dt seconds of its clock.
    void Step(TweenCore* c, float dt) {
        if (c->dead || c->finished) return;
        if (!TargetsAlive(c)) {
            Kill(c);
            return;
        }
        double rest = dt;
        if (c->delayElapsed < c->delay) {
            c->delayElapsed += dt;
            if (c->delayElapsed < c->delay) return;
            rest = c->delayElapsed - c->delay;
            c->delayElapsed = c->delay;
        }
        c->locked = true;
        const double from = c->elapsed;
        const double to = std::min(from + rest, static_cast<double>(c->FullDuration()));
        c->elapsed = to;
        if (!Run(c, [&] { return GotoTotal(c, static_cast<float>(from), static_cast<float>(to), c, false); })) return;
        Callback(c, c->onUpdate);
        if (c->dead) return;
        if (c->loops >= 0 && c->elapsed >= c->FullDuration()) Finish(c);
    }

    void Complete(TweenCore* c) {
        // Completing it again from its own OnComplete ("finish this object's
        // tweens") does nothing: a tween completes once.
        if (c->dead || c->finished) return;
        if (TargetsAlive(c)) {
            c->locked = true;
            float end = c->FullDuration();
            if (c->loops < 0)
                end = c->duration * (std::floor(static_cast<float>(c->elapsed) / std::max(c->duration, 1e-6f)) + 1);
            if (c->duration <= 0) end = 0;
            const float from = static_cast<float>(c->elapsed);
            c->delayElapsed = c->delay;
            c->elapsed = end;
            if (!Run(c, [&] { return GotoTotal(c, from, end, c, false); })) return;
            Finish(c);
        } else {
            Kill(c);
        }
    }

    // Removes a core and what it holds, then calls their OnKill.
    void Kill(TweenCore* c) {
        if (c->dead) return;
        Bury(c);
        Callback(c, c->onKill);
    }

private:
    // A tween counts as finished before its OnComplete runs, so nothing that
    // callback does can complete or step it again.
    void Finish(TweenCore* c) {
        if (c->finished) return;
        c->finished = true;
        Callback(c, c->onComplete);
        Kill(c);
    }

    void Bury(TweenCore* c) {
        c->dead = true;
        auto& slot = m_.slots[c->slot];
        ++slot.generation;
        m_.graveyard.push_back(std::move(slot.core));
        m_.freeSlots.push_back(c->slot);
        for (auto& item : c->items)
            if (item.tween && !item.tween->dead) {
                Bury(item.tween);
                Callback(item.tween, item.tween->onKill);
            }
    }

    // A tween dies with its target; a sequence with its owner, or with the
    // target of a part it still has to play. A part it played for the last time
    // may lose its target ("flash a child, destroy it, close the window").
    // `every`: the caller will replay this one whole, so every part counts.
    bool TargetsAlive(const TweenCore* c, bool every = false) const {
        if (!c->target.IsNull() && !detail::ResolveObject(c->target)) return false;
        every = every || Replays(*c);
        for (auto& item : c->items)
            if (item.tween && (every || !PartDone(*c, item)) && !TargetsAlive(item.tween, every)) return false;
        return true;
    }

    void Callback(TweenCore* c, const std::function<void()>& fn) {
        if (!fn) return;
        auto copy = fn;  // the callback may replace or free its own slot
        ++m_.busy;
        rt_.Guard("tween callback", detail::ResolveObject(c->target), copy);
        --m_.busy;
    }

    // Runs one move of the root; an exception from a getter or setter kills it.
    template <class F>
    bool Run(TweenCore* root, F&& f) {
        bool ok = false;
        ++m_.busy;
        try {
            ok = f();
        } catch (...) {
            rt_.ReportException("tween", detail::ResolveObject(root->target));
            --m_.busy;
            Kill(root);
            return false;
        }
        --m_.busy;
        if (!ok && !root->dead) Kill(root);  // a target went during the move
        return ok && !root->dead;
    }

    // Brings a core from `from` to `to` (times after its delay, over its loops).
    // False when the root died or a target is gone.
    bool GotoTotal(TweenCore* c, float from, float to, TweenCore* root, bool silent) {
        const bool first = !c->started;
        if (!c->isSequence) {
            if (!c->target.IsNull() && !detail::ResolveObject(c->target)) return false;
            const LoopPos p = LoopAt(*c, to);
            const float local = Backwards(*c, p.loop) ? c->duration - p.local : p.local;
            if (first) {
                c->started = true;
                if (c->start) c->start();
            }
            if (c->apply) c->apply(Eased(*c, local));
            if (c->nested && !silent) Callback(c, c->onUpdate);
            return !root->dead;
        }
        c->started = true;
        c->locked = true;
        if (c->nested) c->elapsed = to;  // a top-level one keeps its own (double) sum
        // Its first move starts at the very beginning, however far the step goes.
        const LoopPos a = first ? LoopPos{0, 0} : LoopAt(*c, from), b = LoopAt(*c, to);
        auto pos = [&](LoopPos p) { return TimelineAt(*c, Backwards(*c, p.loop) ? c->duration - p.local : p.local); };
        auto loopStart = [&](int loop) { return Backwards(*c, loop) ? c->duration : 0.0f; };
        auto loopEnd = [&](int loop) { return Backwards(*c, loop) ? 0.0f : c->duration; };
        if (a.loop == b.loop) return Traverse(c, pos(a), pos(b), first, root, silent);
        // Every loop between the two is walked whole, so each loop's callbacks
        // fire however many loops one step spans. Going back (a yoyo parent
        // rewinding this one) walks the loops in reverse.
        const int dir = b.loop > a.loop ? 1 : -1;
        auto exitOf = [&](int loop) { return dir > 0 ? loopEnd(loop) : loopStart(loop); };
        auto entryOf = [&](int loop) { return dir > 0 ? loopStart(loop) : loopEnd(loop); };
        if (!Traverse(c, pos(a), exitOf(a.loop), first, root, silent)) return false;
        for (int loop = a.loop + dir;; loop += dir) {
            const float left = exitOf(loop - dir), entry = entryOf(loop);
            // A restart jumps back silently; the loop then counts a callback
            // standing at its very start again.
            const bool jumped = entry != left;
            if (jumped && !Traverse(c, left, entry, false, root, true)) return false;
            const bool last = loop == b.loop;
            if (!Traverse(c, entry, last ? pos(b) : exitOf(loop), jumped, root, silent)) return false;
            if (last) return true;
        }
    }

    // Moves a sequence from position `from` to `to` in its one-loop timeline.
    // Items run in time order (reversed when going back); a callback fires when
    // its time is passed, and `inclusive` counts one standing right at `from`.
    bool Traverse(TweenCore* seq, float from, float to, bool inclusive, TweenCore* root, bool silent) {
        seq->position = to;
        const bool forward = to >= from;
        const auto n = seq->items.size();
        for (std::size_t k = 0; k < n; ++k) {
            auto& item = seq->items[forward ? k : n - 1 - k];
            if (!item.tween) {
                if (silent || !item.callback) continue;
                const bool hit = forward ? ((inclusive ? from <= item.at : from < item.at) && item.at <= to)
                                         : ((inclusive ? item.at <= from : item.at < from) && to <= item.at);
                if (hit) {
                    Callback(root, item.callback);
                    if (root->dead) return false;
                }
                continue;
            }
            TweenCore* t = item.tween;
            const float span = t->Span();
            const float cf = std::clamp(from - item.at, 0.0f, span) - t->delay;
            // At the timeline's end every part stands at its own end: the
            // timeline's length is a float sum of the parts', and taking a
            // part's start back off it may leave the part a hair short.
            const float ct = (forward && to >= seq->duration ? span : std::clamp(to - item.at, 0.0f, span)) - t->delay;
            const bool reached = to - item.at >= t->delay;
            if (!t->started) {
                if (!reached) continue;
            } else if (std::max(cf, 0.0f) == std::max(ct, 0.0f)) {
                continue;
            }
            const float full = t->FullDuration();
            const bool ends = forward && ct >= full && (cf < full || !t->started);
            if (!GotoTotal(t, std::max(cf, 0.0f), std::max(ct, 0.0f), root, silent)) return false;
            if (ends && !silent) {
                Callback(t, t->onComplete);
                if (root->dead) return false;
            }
        }
        return true;
    }

    TweenManager::Impl& m_;
    Runtime& rt_;
};

// ---- manager --------------------------------------------------------------------

TweenManager::TweenManager(Runtime& rt) : rt_(rt), impl_(std::make_unique<Impl>()) {
    hook_ = rt_.onAfterUpdate.Add([this] {
        const TimeState& t = rt_.time();
        Tick(t.deltaTime, t.unscaledDeltaTime);
    });
}

TweenManager::~TweenManager() { rt_.onAfterUpdate.Remove(hook_); }

namespace {
void Collect(TweenManager::Impl& m) {
    // Every tween that goes passes through the graveyard, and a nested one
    // left in the list marks it: with neither, the list is already clean (most
    // Kill calls find nothing to kill).
    if (m.busy > 0 || (m.graveyard.empty() && !m.nestedLeft)) return;
    std::erase_if(m.running, [](TweenCore* c) { return c->dead || c->nested; });
    m.graveyard.clear();
    m.nestedLeft = false;
}
}  // namespace

void TweenManager::Tick(float scaledDelta, float unscaledDelta) {
    TweenStepper stepper(*impl_, rt_);
    ++impl_->busy;
    // Tweens made during the pass go after the first n and wait for the next frame.
    const auto& running = impl_->running;
    for (std::size_t i = 0, n = running.size(); i < n; ++i) {
        TweenCore* c = running[i];
        if (c->dead || c->nested) continue;
        stepper.Step(c, c->unscaled ? unscaledDelta : scaledDelta);
    }
    --impl_->busy;
    Collect(*impl_);
}

int TweenManager::Kill(ObjectId target, bool complete) {
    if (target.IsNull()) return 0;
    TweenStepper stepper(*impl_, rt_);
    ++impl_->busy;
    int n = 0;
    const auto& running = impl_->running;
    for (std::size_t i = 0, size = running.size(); i < size; ++i) {
        TweenCore* c = running[i];
        if (!Live(*c) || c->nested || !(c->target == target)) continue;
        ++n;
        if (complete) stepper.Complete(c);
        else stepper.Kill(c);
    }
    --impl_->busy;
    Collect(*impl_);
    return n;
}

int TweenManager::KillAll(bool complete) {
    TweenStepper stepper(*impl_, rt_);
    ++impl_->busy;
    int n = 0;
    const auto& running = impl_->running;
    for (std::size_t i = 0, size = running.size(); i < size; ++i) {
        TweenCore* c = running[i];
        if (!Live(*c) || c->nested) continue;
        ++n;
        if (complete) stepper.Complete(c);
        else stepper.Kill(c);
    }
    --impl_->busy;
    Collect(*impl_);
    return n;
}

bool TweenManager::IsTweening(ObjectId target) const {
    if (target.IsNull()) return false;
    return std::any_of(impl_->running.begin(), impl_->running.end(),
                       [&](TweenCore* c) { return Live(*c) && !c->nested && c->target == target; });
}

int TweenManager::ActiveCount() const {
    return static_cast<int>(std::count_if(impl_->running.begin(), impl_->running.end(),
                                          [](TweenCore* c) { return Live(*c) && !c->nested; }));
}

namespace {

TweenCore* NewCore(TweenManager::Impl& m, std::uint32_t& generation) {
    std::uint32_t slot;
    if (!m.freeSlots.empty()) {
        slot = m.freeSlots.back();
        m.freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(m.slots.size());
        m.slots.emplace_back();
    }
    auto& s = m.slots[slot];
    s.core = std::make_unique<TweenCore>();
    s.core->slot = slot;
    generation = s.generation;
    m.running.push_back(s.core.get());
    return s.core.get();
}

}  // namespace

Tween MakeTweenerInternal(const Object* target, float duration, std::function<void()> start,
                          std::function<void(float)> apply) {
    auto& mgr = Runtime::Get().Service<TweenManager>();
    std::uint32_t gen = 0;
    TweenCore* c = NewCore(*mgr.impl_, gen);
    c->target = target ? target->id() : ObjectId{};
    c->duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    c->start = std::move(start);
    c->apply = std::move(apply);
    return Tween(c->slot, gen);
}

Tween MakeSequenceInternal(const Object* owner) {
    auto& mgr = Runtime::Get().Service<TweenManager>();
    std::uint32_t gen = 0;
    TweenCore* c = NewCore(*mgr.impl_, gen);
    c->isSequence = true;
    c->target = owner ? owner->id() : ObjectId{};
    return Tween(c->slot, gen);
}

// ---- handle ---------------------------------------------------------------------

namespace {

struct Resolved {
    TweenManager* mgr = nullptr;
    TweenCore* core = nullptr;
    explicit operator bool() const { return core != nullptr; }
};

}  // namespace

// Looks the handle up in the current runtime's manager.
#define TWEEN_RESOLVE(name)                                                                    \
    TweenManager* name##Mgr = Manager();                                                       \
    TweenCore* name = nullptr;                                                                 \
    if (name##Mgr && slot_ > 0 && slot_ < name##Mgr->impl_->slots.size()) {                    \
        auto& s_ = name##Mgr->impl_->slots[slot_];                                             \
        if (s_.generation == generation_ && s_.core && Live(*s_.core)) name = s_.core.get();   \
    }

Tween Tween::SetEase(Ease ease) const {
    TWEEN_RESOLVE(c);
    if (c) {
        c->ease = ease;
        c->curve.reset();
    }
    return *this;
}

Tween Tween::SetEase(const AnimationCurve& curve) const {
    TWEEN_RESOLVE(c);
    if (c) c->curve = curve;
    return *this;
}

Tween Tween::SetDelay(float seconds) const {
    TWEEN_RESOLVE(c);
    if (!c) return *this;
    if (c->started || c->nested) {
        Log::Warning("a tween's delay cannot change once it started or joined a sequence");
        return *this;
    }
    c->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    return *this;
}

Tween Tween::SetLoops(int loops, LoopType type) const {
    TWEEN_RESOLVE(c);
    if (!c) return *this;
    if (c->started || c->nested) {
        Log::Warning("a tween's loops cannot change once it started or joined a sequence");
        return *this;
    }
    c->loops = loops < 0 ? -1 : std::max(1, loops);
    c->loopType = type;
    return *this;
}

Tween Tween::SetUpdate(bool unscaledTime) const {
    TWEEN_RESOLVE(c);
    if (c) c->unscaled = unscaledTime;
    return *this;
}

Tween Tween::SetTarget(const Object* target) const {
    TWEEN_RESOLVE(c);
    if (c) c->target = target ? target->id() : ObjectId{};
    return *this;
}

Tween Tween::OnComplete(std::function<void()> fn) const {
    TWEEN_RESOLVE(c);
    if (c) c->onComplete = std::move(fn);
    return *this;
}

Tween Tween::OnKill(std::function<void()> fn) const {
    TWEEN_RESOLVE(c);
    if (c) c->onKill = std::move(fn);
    return *this;
}

Tween Tween::OnUpdate(std::function<void()> fn) const {
    TWEEN_RESOLVE(c);
    if (c) c->onUpdate = std::move(fn);
    return *this;
}

namespace {

TweenCore* ResolveIn(TweenManager::Impl& m, std::uint32_t slot, std::uint32_t gen) {
    if (slot == 0 || slot >= m.slots.size()) return nullptr;
    auto& s = m.slots[slot];
    return s.generation == gen && s.core && Live(*s.core) ? s.core.get() : nullptr;
}

bool Addable(TweenCore* seq, const char* what) {
    if (!seq) return false;
    if (!seq->isSequence) {
        Log::Warning(std::string(what) + " on a tween that is not a sequence; ignored");
        return false;
    }
    if (seq->locked || seq->started || seq->nested) {
        Log::Warning(std::string(what) + " on a sequence that already runs or is nested; ignored");
        return false;
    }
    return true;
}

void InsertItem(TweenCore* seq, TweenCore::Item item) {
    auto it = std::upper_bound(seq->items.begin(), seq->items.end(), item.at,
                               [](float at, const TweenCore::Item& i) { return at < i.at; });
    seq->items.insert(it, std::move(item));
}

// Puts `t` into the sequence at `at`; false (with a warning) when it cannot go.
bool Nest(TweenManager::Impl& m, TweenCore* seq, TweenCore* t, float at, const char* what) {
    if (!Addable(seq, what)) return false;
    if (!t || t == seq) {
        Log::Warning(std::string(what) + " of a stale or invalid tween; ignored");
        return false;
    }
    if (t->nested || t->started) {
        Log::Warning(std::string(what) + " of a tween that already runs or is in a sequence; ignored");
        return false;
    }
    if (t->loops < 0) {
        Log::Warning("an endless tween inside a sequence plays once");
        t->loops = 1;
    }
    t->nested = true;
    t->locked = true;
    if (m.busy == 0) std::erase(m.running, t);
    else m.nestedLeft = true;  // Collect drops it once the pass is over
    at = std::isfinite(at) ? std::max(0.0f, at) : 0.0f;
    InsertItem(seq, {at, t, {}});
    seq->lastInsert = at;
    seq->duration = std::max(seq->duration, at + t->Span());
    return true;
}

}  // namespace

Tween Tween::Append(Tween t) const {
    TWEEN_RESOLVE(seq);
    if (seq) Nest(*seqMgr->impl_, seq, ResolveIn(*seqMgr->impl_, t.slot_, t.generation_), seq->duration, "Append");
    return *this;
}

Tween Tween::Join(Tween t) const {
    TWEEN_RESOLVE(seq);
    if (seq) Nest(*seqMgr->impl_, seq, ResolveIn(*seqMgr->impl_, t.slot_, t.generation_), seq->lastInsert, "Join");
    return *this;
}

Tween Tween::Insert(float atTime, Tween t) const {
    TWEEN_RESOLVE(seq);
    if (seq) Nest(*seqMgr->impl_, seq, ResolveIn(*seqMgr->impl_, t.slot_, t.generation_), atTime, "Insert");
    return *this;
}

Tween Tween::AppendInterval(float seconds) const {
    TWEEN_RESOLVE(seq);
    if (Addable(seq, "AppendInterval") && std::isfinite(seconds)) seq->duration += std::max(0.0f, seconds);
    return *this;
}

Tween Tween::AppendCallback(std::function<void()> fn) const {
    TWEEN_RESOLVE(seq);
    if (Addable(seq, "AppendCallback")) {
        seq->lastInsert = seq->duration;
        InsertItem(seq, {seq->duration, nullptr, std::move(fn)});
    }
    return *this;
}

Tween Tween::InsertCallback(float atTime, std::function<void()> fn) const {
    TWEEN_RESOLVE(seq);
    if (Addable(seq, "InsertCallback")) {
        const float at = std::isfinite(atTime) ? std::max(0.0f, atTime) : 0.0f;
        seq->lastInsert = at;
        seq->duration = std::max(seq->duration, at);
        InsertItem(seq, {at, nullptr, std::move(fn)});
    }
    return *this;
}

void Tween::Kill(bool complete) const {
    TWEEN_RESOLVE(c);
    if (!c) return;
    if (c->nested) {
        Log::Warning("a tween inside a sequence cannot be killed on its own; kill the sequence");
        return;
    }
    TweenStepper stepper(*cMgr->impl_, Runtime::Get());
    ++cMgr->impl_->busy;
    if (complete) stepper.Complete(c);
    else stepper.Kill(c);
    --cMgr->impl_->busy;
    Collect(*cMgr->impl_);
}

bool Tween::IsActive() const {
    TWEEN_RESOLVE(c);
    return c != nullptr;
}

bool Tween::IsSequence() const {
    TWEEN_RESOLVE(c);
    return c && c->isSequence;
}

float Tween::Duration(bool includeLoops) const {
    TWEEN_RESOLVE(c);
    if (!c) return 0;
    if (!includeLoops) return c->duration;
    return c->loops < 0 ? -1.0f : c->FullDuration();
}

float Tween::Elapsed() const {
    TWEEN_RESOLVE(c);
    return c ? static_cast<float>(c->elapsed) : 0;
}

#undef TWEEN_RESOLVE

}  // namespace engine
