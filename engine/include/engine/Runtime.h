#pragma once
// The runtime owns the scenes, the frame loop, time, the settings store and the
// routines. One runtime is current at a time; destroying it tears the whole game
// down (objects with their OnDestroy, routines, registered singletons), so a test
// can start the game again in the same process.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Delegate.h"
#include "engine/GameObject.h"
#include "engine/Settings.h"
#include "engine/Time.h"

namespace engine {

struct RuntimeOptions {
    std::filesystem::path assetsDir;
    std::filesystem::path dataDir;      // empty: the default persistent data folder
    std::optional<std::uint64_t> seed;  // empty: seeded from the clock
    std::optional<double> now;          // Unix seconds; empty: the system clock
    std::optional<int> utcOffset;       // seconds east of UTC; empty: system zone
    bool headless = true;
};

// Runs once, when the process's last runtime goes or a test resets the game.
void RegisterTeardown(std::function<void()> fn);

class Runtime {
public:
    explicit Runtime(RuntimeOptions options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* Current();
    static Runtime& Get();  // throws when there is none

    const RuntimeOptions& options() const { return options_; }
    TimeState& time() { return time_; }
    SettingsStore& settings() { return *settings_; }

    // ---- frame loop ----
    // One frame; realDelta is the real time since the last frame (headless: 1/60).
    void Frame(double realDelta);
    void Step(int frames = 1);
    // Steps until pred() holds (checked before each frame); false when maxFrames
    // passed first.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames);

    // Phases for the rest of the engine (input, tweens, drawing, audio).
    Delegate<> onFrameBegin;       // before Start/FixedUpdate/Update: input polling
    Delegate<> onAfterUpdate;      // after Update and routines: tweens
    Delegate<> onAfterLateUpdate;  // after LateUpdate: audio, layout
    Delegate<> onRender;           // drawing
    Delegate<> onFrameEnd;         // after destroys and scene change

    // ---- scenes ----
    // A scene's objects come from the template "Scenes/<name>" under the assets
    // folder (assets/Scenes/<name>.json); `setup` (optional) runs after it is built.
    void RegisterScene(const std::string& name, std::function<void()> setup = {});
    bool HasScene(const std::string& name) const;
    // Takes effect at the end of the frame. Throws for an unregistered name.
    void LoadScene(const std::string& name);
    // Loads at once (start-up and tests).
    void LoadSceneNow(const std::string& name);
    const std::string& activeScene() const { return activeScene_; }
    Delegate<const std::string&> sceneLoaded;

    // ---- application events ----
    void RaisePause(bool paused);
    void RaiseFocus(bool focused);
    void RaiseQuit();
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // ---- services ----
    // Per-runtime engine services (tweens, input, drawing, audio): made on first
    // use with `T(Runtime&)`, destroyed after every object when the runtime goes,
    // newest first. A service hooks itself into the frame phases above.
    // Each service type has a small number of its own, given on first use, and
    // a runtime keeps a slot per number: board and level code look their
    // services up many times a frame, so a lookup must not scan the list.
    // Numbers come from a function-local static per type, never from
    // type_info: two types of one name in different files' anonymous
    // namespaces may compare equal as type_index on some compilers.
    template <class T>
    T& Service() {
        const std::size_t i = ServiceIndex<T>();
        if (i < serviceSlots_.size() && serviceSlots_[i]) return *static_cast<T*>(serviceSlots_[i]);
        auto made = std::make_unique<ServiceHolder<T>>(*this);
        T& ref = made->value;
        services_.emplace_back(i, std::move(made));
        if (serviceSlots_.size() <= i) serviceSlots_.resize(i + 1, nullptr);
        serviceSlots_[i] = &ref;
        return ref;
    }
    template <class T>
    T* FindService() {
        const std::size_t i = ServiceIndex<T>();
        return i < serviceSlots_.size() ? static_cast<T*>(serviceSlots_[i]) : nullptr;
    }

    // ---- objects ----
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    std::size_t ObjectCount() const;
    // Logs an exception that escaped a callback, with the object's path.
    void ReportException(const std::string& where, const Object* obj);
    // Runs fn; an exception is logged with `where` and swallowed.
    template <class F>
    void Guard(const char* where, const Object* obj, F&& fn) {
        try {
            fn();
        } catch (...) {
            ReportException(where, obj);
        }
    }

private:
    friend class GameObject;
    friend class Transform;
    friend class Behaviour;
    friend void Destroy(GameObject*, float);
    friend void Destroy(Component*, float);
    friend void DestroyImmediate(GameObject*);
    friend void DestroyImmediate(Component*);
    friend void DontDestroyOnLoad(GameObject*);
    friend struct TemplateBuilder;

    struct RoutineEntry;
    // A function template of a type of internal linkage is itself internal, so
    // such a type gets its own static (and number) in its own file.
    static std::size_t NextServiceIndex();
    template <class T>
    static std::size_t ServiceIndex() {
        static const std::size_t index = NextServiceIndex();
        return index;
    }
    struct ServiceBase {
        virtual ~ServiceBase() = default;
    };
    template <class T>
    struct ServiceHolder : ServiceBase {
        explicit ServiceHolder(Runtime& rt) : value(rt) {}
        T value;
    };
    struct PendingDestroy {
        ObjectId id;
        double due;
        bool isComponent;
    };

    // lifecycle plumbing
    void QueueDestroy(Object* o, float delay, bool isComponent);
    void Track(Behaviour* b);
    void MarkReady(Behaviour* b);  // enabled and not started: the next start pass takes it
    void ActivateTree(GameObject* go);     // Awake/OnEnable for the active subtree
    void DeactivateTree(GameObject* go);   // OnDisable for the subtree
    void CallAwakeEnable(Behaviour* b);
    void CallDisable(Behaviour* b);
    void DestroyObjectNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void NotifyDestroyTree(GameObject* go);
    void FlushDestroys(bool all);
    void DoLoadScene(const std::string& name);
    void StartPending();
    enum CallKind { kFixedUpdate, kUpdate, kLateUpdate, kCallKinds };
    void RunBehaviours(CallKind kind, void (Behaviour::*fn)(), const char* where);
    void SweepDeadBehaviours();
    void TickRoutines(bool endOfFrame);
    RoutineHandle AddRoutine(Behaviour* owner, Routine r);
    // Resumes `inner` (the routine's innermost awaited routine); a routine that
    // ended, failed or was stopped while running is dropped.
    void ResumeRoutine(RoutineEntry& e, std::coroutine_handle<> inner, const Object* owner);
    void StopRoutine(unsigned long long id);
    // Stops what `owner` owns (routines started on it, and chains awaiting one
    // of its routines); `destroyed` also stops routines that are its members
    // but run on another object.
    void StopRoutinesOf(ObjectId owner, bool destroyed);
    template <class F>
    void ForEachBehaviour(F&& f);

    RuntimeOptions options_;
    TimeState time_;
    std::unique_ptr<SettingsStore> settings_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<ObjectId> behaviours_;  // creation order; may hold dead ids
    std::size_t behavioursSweepAt_ = 256;
    // The frame's callback lists, each in creation order: behaviours enabled
    // and waiting for Start, and per callback kind the started ones that may
    // have a body for it. A behaviour leaves a kind's list once its call was
    // the empty one, and any list once it is destroyed.
    struct Entry {
        std::uint64_t seq;
        ObjectId id;
    };
    std::vector<Entry> ready_;
    std::vector<Entry> callLists_[kCallKinds];
    std::vector<std::vector<Entry>> spareSnapshots_;  // buffers for the passes' snapshots
    std::uint64_t nextTrackSeq_ = 1;
    std::uint64_t sweptAtUnregistered_ = 0;
    std::vector<PendingDestroy> pendingDestroys_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    unsigned long long nextRoutineId_ = 1;
    std::vector<std::pair<std::string, std::function<void()>>> scenes_;
    std::string activeScene_;
    std::optional<std::string> pendingScene_;
    int buildDepth_ = 0;  // > 0 while a template is being built: no lifecycle calls yet
    bool quitRequested_ = false;
    double fixedAccumulator_ = 0;
    Runtime* previous_ = nullptr;
    std::vector<std::pair<std::size_t, std::unique_ptr<ServiceBase>>> services_;  // made order
    std::vector<void*> serviceSlots_;  // by service number; null until made
};

}  // namespace engine
