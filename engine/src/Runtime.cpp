#include "engine/Runtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "engine/Clock.h"
#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "LayoutDirty.h"
#include "TemplateBuilder.h"

namespace engine {
namespace {

Runtime* g_current = nullptr;
std::filesystem::path g_dataPath;
std::filesystem::path g_assetsPath;

std::vector<std::function<void()>>& Teardowns() {
    static std::vector<std::function<void()>> list;
    return list;
}

void RunTeardowns() {
    auto list = std::move(Teardowns());
    Teardowns().clear();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        try {
            (*it)();
        } catch (const std::exception& e) {
            Log::Error(std::string("teardown failed: ") + e.what());
        }
    }
}

}  // namespace

void RegisterTeardown(std::function<void()> fn) { Teardowns().push_back(std::move(fn)); }

// ---- paths ------------------------------------------------------------------

std::filesystem::path Paths::DefaultPersistentDataPath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "swapstead";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "swapstead";
}
const std::filesystem::path& Paths::PersistentDataPath() { return g_dataPath; }
const std::filesystem::path& Paths::AssetsPath() { return g_assetsPath; }
std::filesystem::path Paths::StreamingAssetsPath() { return g_assetsPath / "StreamingAssets"; }

// ---- routines ---------------------------------------------------------------

struct Runtime::RoutineEntry {
    unsigned long long id = 0;
    ObjectId owner;
    Routine::Handle root;
    bool running = false;
    bool dead = false;

    void Kill() {
        if (root) root.destroy();
        root = {};
        dead = true;
    }

    // Whether `id` going (destroyed) or stopping (deactivated) stops this
    // routine. The object it was started on owns it; each routine it awaits is
    // owned by the object it is a member of. The outermost routine may be a
    // member of another object handed to a runner on purpose: that object's
    // deactivation leaves it running, but its destruction stops it, since it
    // would go on with a dead `this`.
    bool StoppedBy(ObjectId id, bool destroyed) const {
        if (owner == id) return true;
        for (auto h = root; h; h = h.promise().child)
            if (h.promise().owner == id && (destroyed || h != root)) return true;
        return false;
    }

    // The same rule for objects that went before the routine reached them (a
    // routine awaited on an object already inactive).
    bool ChainOwnersLive() const {
        for (auto h = root; h; h = h.promise().child) {
            const ObjectId o = h.promise().owner;
            if (o.IsNull() || o == owner) continue;
            auto* c = dynamic_cast<Component*>(detail::ResolveObject(o));
            if (!c) return false;
            if (h != root && !c->gameObject()->activeInHierarchy()) return false;
        }
        return true;
    }
};

// ---- construction -------------------------------------------------------------

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
    previous_ = g_current;
    g_current = this;
    const double now = options_.now ? *options_.now
                                    : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    Clock::Reset(now);
    Clock::SetUtcOffset(options_.utcOffset);
    Random::Seed(options_.seed ? *options_.seed : static_cast<std::uint64_t>(now * 1000.0));
    g_dataPath = options_.dataDir.empty() ? Paths::DefaultPersistentDataPath() : options_.dataDir;
    g_assetsPath = options_.assetsDir;
    Resources::ClearCache();
    try {
        settings_ = std::make_unique<SettingsStore>(g_dataPath / "settings.db");
    } catch (...) {
        g_current = previous_;
        throw;
    }
}

std::size_t Runtime::NextServiceIndex() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Runtime::~Runtime() {
    // Every object goes with its OnDisable and OnDestroy, persistent ones too.
    pendingScene_.reset();
    std::vector<ObjectId> ids;
    for (auto& r : roots_) ids.push_back(r->id());
    for (auto id : ids)
        if (auto* go = static_cast<GameObject*>(detail::ResolveObject(id))) DestroyObjectNow(go);
    roots_.clear();
    for (auto& e : routines_) e->Kill();
    routines_.clear();
    // Newest first; a service's slot empties before it goes, as a service
    // destroyed later may still ask for it.
    while (!services_.empty()) {
        serviceSlots_[services_.back().first] = nullptr;
        services_.pop_back();
    }
    RunTeardowns();
    Resources::ClearCache();
    settings_.reset();
    g_current = previous_;
}

Runtime* Runtime::Current() { return g_current; }

Runtime& Runtime::Get() {
    if (!g_current) throw std::logic_error("no engine runtime is running");
    return *g_current;
}

// ---- guards -------------------------------------------------------------------

void Runtime::ReportException(const std::string& where, const Object* obj) {
    std::string path;
    if (auto* go = dynamic_cast<const GameObject*>(obj)) path = go->Path();
    else if (auto* c = dynamic_cast<const Component*>(obj)) path = c->gameObject()->Path();
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("exception in " + where + (path.empty() ? "" : " of ->" + path + "<-") + ": " + e.what());
    } catch (...) {
        Log::Error("unknown exception in " + where + (path.empty() ? "" : " of ->" + path + "<-"));
    }
}

// ---- lifecycle ------------------------------------------------------------------

void Runtime::Track(Behaviour* b) {
    b->trackSeq_ = nextTrackSeq_++;
    behaviours_.push_back(b->id());
}

void Runtime::MarkReady(Behaviour* b) {
    if (b->started_ || b->inReady_) return;
    b->inReady_ = true;
    const Entry e{b->trackSeq_, b->id()};
    ready_.insert(std::upper_bound(ready_.begin(), ready_.end(), e.seq, [](std::uint64_t s, const Entry& x) { return s < x.seq; }), e);
}

void Runtime::CallAwakeEnable(Behaviour* b) {
    if (buildDepth_ > 0) return;
    const ObjectId id = b->id();
    auto alive = [&] { return detail::ResolveObject(id) != nullptr; };
    if (!b->gameObject()->activeInHierarchy()) return;
    if (!b->awoken_) {
        b->awoken_ = true;
        Guard("Awake", b, [b] { b->Awake(); });
        if (!alive()) return;
    }
    if (b->enabled_ && !b->enabledState_ && b->gameObject()->activeInHierarchy()) {
        b->enabledState_ = true;
        MarkReady(b);
        Guard("OnEnable", b, [b] { b->OnEnable(); });
    }
}

void Runtime::CallDisable(Behaviour* b) {
    if (!b->enabledState_) return;
    b->enabledState_ = false;
    Guard("OnDisable", b, [b] { b->OnDisable(); });
}

namespace {
// The behaviours among an object's components, by handle: a callback may
// add, remove or destroy components while the walk goes on. Kind tags pick
// them, as a cast per component per activation was the walk's main cost.
// A short list of handles kept on the stack: an activation walk takes two per
// object, and most objects have a handful of children and behaviours.
class IdList {
public:
    void push_back(ObjectId id) {
        if (size_ < kInline) inline_[size_] = id;
        else {
            if (size_ == kInline) more_.assign(inline_, inline_ + kInline);
            more_.push_back(id);
        }
        ++size_;
    }
    const ObjectId* begin() const { return size_ <= kInline ? inline_ : more_.data(); }
    const ObjectId* end() const { return begin() + size_; }

private:
    static constexpr std::size_t kInline = 8;
    ObjectId inline_[kInline];
    std::size_t size_ = 0;
    std::vector<ObjectId> more_;
};

IdList BehaviourIds(GameObject* go) {
    IdList ids;
    for (auto& c : go->components())
        if (c->Is(Component::kBehaviour)) ids.push_back(c->id());
    return ids;
}
// A live handle names the object it was made from, so its class is known.
Behaviour* LiveBehaviour(ObjectId id) { return static_cast<Behaviour*>(static_cast<Component*>(detail::ResolveObject(id))); }
GameObject* LiveObject(ObjectId id) { return static_cast<GameObject*>(detail::ResolveObject(id)); }
bool Alive(ObjectId id) { return detail::ResolveObject(id) != nullptr; }
IdList ChildIds(GameObject* go) {
    IdList ids;
    for (int i = 0; i < go->transform()->childCount(); ++i) ids.push_back(go->transform()->GetChild(i)->gameObject()->id());
    return ids;
}
template <class T>
T* As(ObjectId id) {
    return dynamic_cast<T*>(detail::ResolveObject(id));
}
}  // namespace

void Runtime::ActivateTree(GameObject* go) {
    if (buildDepth_ > 0) return;
    const ObjectId goId = go->id();
    for (auto cid : BehaviourIds(go)) {
        if (!Alive(goId) || !go->activeInHierarchy()) return;
        if (auto* b = LiveBehaviour(cid)) CallAwakeEnable(b);
    }
    for (auto child : ChildIds(go)) {
        if (!Alive(goId) || !go->activeInHierarchy()) return;
        if (auto* c = LiveObject(child); c && c->activeSelf()) ActivateTree(c);
    }
}

void Runtime::DeactivateTree(GameObject* go) {
    const ObjectId goId = go->id();
    for (auto cid : BehaviourIds(go)) {
        if (auto* b = LiveBehaviour(cid)) {
            StopRoutinesOf(cid, false);
            CallDisable(b);
        }
    }
    for (auto child : ChildIds(go)) {
        if (!Alive(goId)) return;
        if (auto* c = LiveObject(child); c && c->activeSelf()) DeactivateTree(c);
    }
}

void Runtime::NotifyDestroyTree(GameObject* go) {
    go->dying_ = true;
    for (auto child : ChildIds(go))
        if (auto* c = LiveObject(child)) NotifyDestroyTree(c);
    for (auto cid : BehaviourIds(go)) {
        if (auto* b = LiveBehaviour(cid)) {
            StopRoutinesOf(cid, true);
            if (b->awoken_) Guard("OnDestroy", b, [b] { b->OnDestroy(); });
        }
    }
}

void Runtime::DestroyObjectNow(GameObject* go) {
    if (go->dying_) return;
    const ObjectId id = go->id();
    if (go->activeInHierarchy()) DeactivateTree(go);
    if (!As<GameObject>(id) || go->dying_) return;
    NotifyDestroyTree(go);
    if (!As<GameObject>(id)) return;
    Transform* parent = go->transform()->parent();
    auto& list = parent ? parent->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [go](auto& p) { return p.get() == go; });
    if (it == list.end()) return;
    ui::MarkLayoutDirty(go->transform());  // its tree loses a child
    std::unique_ptr<GameObject> doomed = std::move(*it);
    list.erase(it);
    doomed.reset();
}

void Runtime::DestroyComponentNow(Component* c) {
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("a Transform cannot be destroyed; destroy its object ->" + c->gameObject()->Path() + "<-");
        return;
    }
    GameObject* go = c->gameObject();
    const ObjectId id = c->id();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        StopRoutinesOf(id, true);
        CallDisable(b);
        if (!As<Behaviour>(id)) return;
        if (b->awoken_) Guard("OnDestroy", b, [b] { b->OnDestroy(); });
        if (!As<Behaviour>(id)) return;
    }
    auto& comps = go->components_;
    auto it = std::find_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; });
    if (it != comps.end()) {
        ui::MarkLayoutDirty(go->transform());
        comps.erase(it);
        ++go->componentsVersion_;
    }
}

void Runtime::QueueDestroy(Object* o, float delay, bool isComponent) {
    o->pendingDestroy_ = true;
    pendingDestroys_.push_back({o->id(), time_.time + std::max(0.0f, delay), isComponent});
}

void Runtime::FlushDestroys(bool all) {
    // OnDestroy may ask for more destroys; drain until none is due, with a bound
    // so a callback that always destroys something cannot hang the frame.
    for (int round = 0; round < 64 && !pendingDestroys_.empty(); ++round) {
        // Most frames have only delayed destroys waiting: nothing to split.
        if (!all && std::none_of(pendingDestroys_.begin(), pendingDestroys_.end(),
                                 [&](const PendingDestroy& p) { return p.due <= time_.time; }))
            break;
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& p : pendingDestroys_) (all || p.due <= time_.time ? due : later).push_back(p);
        if (due.empty()) break;
        pendingDestroys_ = std::move(later);
        for (auto& p : due) {
            Object* o = detail::ResolveObject(p.id);
            if (!o) continue;
            if (p.isComponent) DestroyComponentNow(static_cast<Component*>(o));
            else DestroyObjectNow(static_cast<GameObject*>(o));
        }
    }
}

// ---- frame ------------------------------------------------------------------

template <class F>
void Runtime::ForEachBehaviour(F&& f) {
    const auto snapshot = behaviours_;
    for (auto id : snapshot)
        if (auto* b = static_cast<Behaviour*>(detail::ResolveObject(id))) f(b);
}

// Added during a callback: first called by the next pass of its kind; destroyed or disabled before its turn: skipped.
// Each per-frame pass walks a snapshot of its list taken when the pass
// begins; the start pass goes through the behaviours that existed when it
// began, in creation order, starting each that is enabled when its turn comes
// (so one enabled by an earlier Start still starts in this pass).
void Runtime::StartPending() {
    const std::uint64_t limit = nextTrackSeq_;
    std::uint64_t last = 0;
    // A taken entry is emptied where it stands (its seq keeps the list in
    // order) and the list is compacted once at the end: a level start that
    // starts a thousand behaviours moves the list once, not once each.
    bool taken = false;
    for (;;) {
        auto it = std::upper_bound(ready_.begin(), ready_.end(), last, [](std::uint64_t s, const Entry& x) { return s < x.seq; });
        if (it == ready_.end() || it->seq >= limit) break;
        const Entry e = *it;
        it->id = ObjectId{};
        taken = true;
        last = e.seq;
        auto* b = static_cast<Behaviour*>(detail::ResolveObject(e.id));
        if (!b) continue;
        b->inReady_ = false;
        // Disabled again since: it comes back when it is next enabled.
        if (!b->enabledState_ || b->started_) continue;
        b->started_ = true;
        // Started behaviours join the per-frame lists in creation order.
        for (auto& list : callLists_) {
            auto at = std::upper_bound(list.begin(), list.end(), e.seq, [](std::uint64_t s, const Entry& x) { return s < x.seq; });
            list.insert(at, e);
        }
        Guard("Start", b, [b] { b->Start(); });
    }
    if (taken) std::erase_if(ready_, [](const Entry& x) { return x.id == ObjectId{}; });
}

void Runtime::RunBehaviours(CallKind kind, void (Behaviour::*fn)(), const char* where) {
    static constexpr std::uint8_t kLacks[kCallKinds] = {Behaviour::kLacksFixedUpdate, Behaviour::kLacksUpdate,
                                                        Behaviour::kLacksLateUpdate};
    auto& list = callLists_[kind];
    if (list.empty()) return;
    // The snapshot reuses a spare buffer: four passes a frame over a couple of
    // thousand entries each allocated and freed one before. A pass nested in
    // a callback (a test stepping the game from an Update) takes another.
    std::vector<Entry> snapshot;
    if (!spareSnapshots_.empty()) {
        snapshot = std::move(spareSnapshots_.back());
        spareSnapshots_.pop_back();
    }
    snapshot.assign(list.begin(), list.end());
    bool empties = false;
    for (const Entry& e : snapshot) {
        auto* b = static_cast<Behaviour*>(detail::ResolveObject(e.id));
        if (!b || !b->enabledState_) continue;
        Guard(where, b, [&] { (b->*fn)(); });
        if (auto* still = static_cast<Behaviour*>(detail::ResolveObject(e.id)); still && (still->lacks_ & kLacks[kind])) empties = true;
    }
    snapshot.clear();
    spareSnapshots_.push_back(std::move(snapshot));
    if (empties)
        std::erase_if(list, [&](const Entry& e) {
            auto* b = static_cast<Behaviour*>(detail::ResolveObject(e.id));
            return !b || (b->lacks_ & kLacks[kind]);
        });
}

void Runtime::SweepDeadBehaviours() {
    if (sweptAtUnregistered_ == detail::g_objectsUnregistered) return;
    sweptAtUnregistered_ = detail::g_objectsUnregistered;
    auto dead = [](const Entry& e) { return detail::ResolveObject(e.id) == nullptr; };
    // The list of every behaviour is only walked for application events, which
    // skip the dead by their checked ids; it is swept once it doubled, not
    // every frame something went.
    if (behaviours_.size() >= behavioursSweepAt_) {
        std::erase_if(behaviours_, [](ObjectId id) { return detail::ResolveObject(id) == nullptr; });
        behavioursSweepAt_ = std::max<std::size_t>(256, behaviours_.size() * 2);
    }
    std::erase_if(ready_, dead);
    for (auto& list : callLists_) std::erase_if(list, dead);
}

void Runtime::Frame(double realDelta) {
    TimeState& t = time_;
    ++t.frameCount;
    t.unscaledDeltaTime = static_cast<float>(realDelta);
    t.deltaTime = std::min(static_cast<float>(realDelta), t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
    t.unscaledTime += realDelta;
    t.realtimeSinceStartup += realDelta;
    Clock::AdvanceReal(realDelta);

    auto hookGuard = [this](auto&& fn) { Guard("frame hook", nullptr, fn); };
    onFrameBegin.InvokeEach(hookGuard);
    StartPending();

    // The whole backlog runs: no step count cap, since the frame's own cap
    // (maximumDeltaTime on deltaTime above) already bounds the game time one
    // frame adds. A slow frame therefore never loses fixed time, and the fixed
    // clock stays with Time.time.
    fixedAccumulator_ += t.deltaTime;
    while (fixedAccumulator_ >= t.fixedDeltaTime) {
        fixedAccumulator_ -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        RunBehaviours(kFixedUpdate, &Behaviour::FixedUpdate, "FixedUpdate");
        t.inFixedStep = false;
    }

    RunBehaviours(kUpdate, &Behaviour::Update, "Update");
    TickRoutines(false);
    onAfterUpdate.InvokeEach(hookGuard);
    RunBehaviours(kLateUpdate, &Behaviour::LateUpdate, "LateUpdate");
    onAfterLateUpdate.InvokeEach(hookGuard);
    onRender.InvokeEach(hookGuard);
    TickRoutines(true);

    // Destroys run last, so every callback of this frame still saw the objects
    // it was handed, however they were queued.
    FlushDestroys(false);
    if (pendingScene_) {
        std::string name = std::move(*pendingScene_);
        pendingScene_.reset();
        DoLoadScene(name);
        FlushDestroys(false);
    }
    onFrameEnd.InvokeEach(hookGuard);

    SweepDeadBehaviours();
    std::erase_if(routines_, [](auto& e) { return e->dead && !e->running; });
}

void Runtime::Step(int frames) {
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < frames; ++i) Frame(dt);
}

bool Runtime::RunUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        Step(1);
    }
    return pred();
}

std::size_t Runtime::ObjectCount() const {
    std::size_t n = 0;
    std::function<void(const GameObject&)> count = [&](const GameObject& go) {
        ++n;
        for (int i = 0; i < go.transform()->childCount(); ++i) count(*go.transform()->GetChild(i)->gameObject());
    };
    for (auto& r : roots_) count(*r);
    return n;
}

// ---- application events ---------------------------------------------------

void Runtime::RaisePause(bool paused) {
    ForEachBehaviour([&](Behaviour* b) {
        if (b->enabledState_) Guard("OnApplicationPause", b, [&] { b->OnApplicationPause(paused); });
    });
}

void Runtime::RaiseFocus(bool focused) {
    ForEachBehaviour([&](Behaviour* b) {
        if (b->enabledState_) Guard("OnApplicationFocus", b, [&] { b->OnApplicationFocus(focused); });
    });
}

void Runtime::RaiseQuit() {
    ForEachBehaviour([&](Behaviour* b) {
        if (b->enabledState_) Guard("OnApplicationQuit", b, [&] { b->OnApplicationQuit(); });
    });
}

// ---- scenes -------------------------------------------------------------------

void Runtime::RegisterScene(const std::string& name, std::function<void()> setup) {
    for (auto& [n, s] : scenes_)
        if (n == name) {
            s = std::move(setup);
            return;
        }
    scenes_.emplace_back(name, std::move(setup));
}

bool Runtime::HasScene(const std::string& name) const {
    return std::any_of(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.first == name; });
}

void Runtime::LoadScene(const std::string& name) {
    if (!HasScene(name)) throw std::invalid_argument("unknown scene ->" + name + "<-");
    pendingScene_ = name;
}

void Runtime::LoadSceneNow(const std::string& name) {
    if (!HasScene(name)) throw std::invalid_argument("unknown scene ->" + name + "<-");
    pendingScene_.reset();
    DoLoadScene(name);
}

void Runtime::DoLoadScene(const std::string& name) {
    std::vector<ObjectId> doomed;
    for (auto& r : roots_)
        if (!r->dontDestroyOnLoad_) doomed.push_back(r->id());
    for (auto id : doomed)
        if (auto* go = As<GameObject>(id)) DestroyObjectNow(go);

    activeScene_ = name;
    const auto file = options_.assetsDir / "Scenes" / (name + ".json");
    if (std::filesystem::exists(file)) {
        TemplateBuilder::BuildScene(*this, TemplateBuilder::LoadFile(file, "Scenes/" + name));
    } else {
        Log::Warning("scene ->" + name + "<- has no template " + file.string() + "; it starts empty");
    }
    for (auto& [n, setup] : scenes_)
        if (n == name && setup) Guard("scene setup", nullptr, setup);
    sceneLoaded.InvokeEach([this](auto&& fn) { Guard("sceneLoaded", nullptr, fn); }, name);
}

// ---- routines -------------------------------------------------------------------

void detail::RoutinePromise::ChildAwaiter::await_resume() {
    if (!self) return;
    auto c = self.promise().child;
    self.promise().child = {};
    if (!c) return;
    auto err = c.promise().error;
    c.destroy();
    if (err) std::rethrow_exception(err);
}

Routine detail::RoutinePromise::get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }

namespace {
void SetWait(detail::RoutinePromise& p, detail::WaitKind k, double until = 0) {
    p.wait = k;
    p.until = until;
    p.frame = Time::frameCount();
}
}  // namespace

std::suspend_always detail::RoutinePromise::await_transform(WaitForSeconds w) {
    SetWait(*this, WaitKind::Seconds, Time::timeAsDouble() + w.seconds);
    return {};
}
std::suspend_always detail::RoutinePromise::await_transform(WaitForSecondsRealtime w) {
    SetWait(*this, WaitKind::Realtime, Time::realtimeSinceStartupAsDouble() + w.seconds);
    return {};
}
std::suspend_always detail::RoutinePromise::await_transform(NextFrame) {
    SetWait(*this, WaitKind::NextFrame);
    return {};
}
std::suspend_always detail::RoutinePromise::await_transform(WaitForEndOfFrame) {
    SetWait(*this, WaitKind::EndOfFrame);
    return {};
}
std::suspend_always detail::RoutinePromise::await_transform(WaitUntil w) {
    SetWait(*this, WaitKind::Until);
    pred = std::move(w.pred);
    return {};
}
std::suspend_always detail::RoutinePromise::await_transform(WaitWhile w) {
    SetWait(*this, WaitKind::While);
    pred = std::move(w.pred);
    return {};
}
detail::RoutinePromise::ChildAwaiter detail::RoutinePromise::await_transform(Routine&& r) {
    return ChildAwaiter{r.Release(), {}};
}

RoutineHandle Runtime::AddRoutine(Behaviour* owner, Routine r) {
    auto e = std::make_unique<RoutineEntry>();
    e->id = nextRoutineId_++;
    e->owner = owner->id();
    e->root = r.Release();
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    const RoutineHandle h{raw->id};
    ResumeRoutine(*raw, raw->root, owner);  // runs at once up to its first wait
    return h;
}

void Runtime::ResumeRoutine(RoutineEntry& e, std::coroutine_handle<> inner, const Object* owner) {
    e.running = true;
    inner.resume();
    e.running = false;
    if (e.dead) {
        e.Kill();
    } else if (e.root.done()) {
        if (auto err = e.root.promise().error) {
            try {
                std::rethrow_exception(err);
            } catch (...) {
                ReportException("routine", owner);
            }
        }
        e.Kill();
    }
}

void Runtime::StopRoutine(unsigned long long id) {
    for (auto& e : routines_)
        if (e->id == id && !e->dead) {
            if (e->running) e->dead = true;  // stopping itself: dropped once it suspends
            else e->Kill();
        }
}

void Runtime::StopRoutinesOf(ObjectId owner, bool destroyed) {
    for (auto& e : routines_)
        if (!e->dead && e->StoppedBy(owner, destroyed)) {
            if (e->running) e->dead = true;
            else e->Kill();
        }
}

void Runtime::TickRoutines(bool endOfFrame) {
    using detail::WaitKind;
    // Routines started during the pass go after the first n and wait for the
    // next one; entries leave the list only at the end of the frame, so the
    // first n stay where they are.
    for (std::size_t i = 0, n = routines_.size(); i < n; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->dead) continue;
        Object* owner = detail::ResolveObject(e->owner);
        if (!owner || !e->ChainOwnersLive()) {
            e->Kill();
            continue;
        }
        auto inner = e->root;
        while (inner.promise().child) inner = inner.promise().child;
        auto& p = inner.promise();
        bool ready = false;
        if (endOfFrame) {
            ready = p.wait == WaitKind::EndOfFrame;
        } else if (p.wait != WaitKind::EndOfFrame && time_.frameCount > p.frame) {
            switch (p.wait) {
                case WaitKind::None:
                case WaitKind::NextFrame: ready = true; break;
                case WaitKind::Seconds: ready = time_.time >= p.until; break;
                case WaitKind::Realtime: ready = time_.realtimeSinceStartup >= p.until; break;
                case WaitKind::Until:
                case WaitKind::While:
                    try {
                        ready = p.pred() == (p.wait == WaitKind::Until);
                    } catch (...) {
                        ReportException("routine condition", owner);
                        e->Kill();
                        continue;
                    }
                    break;
                case WaitKind::EndOfFrame: break;
            }
        }
        if (ready) ResumeRoutine(*e, inner, owner);
    }
}

}  // namespace engine
