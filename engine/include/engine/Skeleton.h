#pragma once
// Skeletal animation, kept to what the game asks of it: named animations with
// lengths and timed events, played on tracks; skins that pick the attachment
// (picture) of each slot; completion, end and event callbacks. There are no
// bones or meshes: a drawing back end shows the attachments of its slots, or,
// when none has a picture, the name of its current animation.
//
// Data: one small JSON file per skeleton under assets/Resources, e.g.
//   { "name": "demo",
//     "slots": [ { "name": "body", "attachment": "body" }, { "name": "hat" } ],
//     "skins": { "default": { "body": { "body": "Skeletons/Demo/body" } },
//                "blue":    { "hat":  { "hat": "Skeletons/Demo/hat_blue" } } },
//     "events": { "boom": { "int": 0, "float": 0, "string": "" } },
//     "animations": { "idle": { "duration": 1.0,
//                               "events": [ { "name": "boom", "time": 0.5 } ] } } }
// A skin maps slot -> attachment name -> sprite path (a bare string is the
// sprite; an object may say { "sprite": ... }).
//
// An animation the data lacks logs a warning and plays as kMissingAnimationSeconds
// of nothing, then completes, so code that waits for a completion never hangs.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Delegate.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace engine {

inline constexpr float kMissingAnimationSeconds = 1.0f;

struct SkeletonEvent {
    std::string name;
    float time = 0;  // within the animation
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct SkeletonAnimationData {
    std::string name;
    float duration = 0;
    std::vector<SkeletonEvent> events;  // sorted by time
};

struct SlotData {
    std::string name;
    std::string attachment;  // shown in the setup pose; empty: nothing
};

struct Attachment {
    std::string name;
    std::string sprite;  // sprite resource path for drawing
};

// Attachments by (slot index, attachment name).
class Skin {
public:
    explicit Skin(std::string name = {}) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    void SetAttachment(int slotIndex, const std::string& name, Attachment attachment);
    const Attachment* GetAttachment(int slotIndex, const std::string& name) const;
    void RemoveAttachment(int slotIndex, const std::string& name);
    // Copies every attachment of `other` in, replacing same-keyed ones.
    void AddSkin(const Skin& other);
    void Clear() { attachments_.clear(); }
    const std::map<std::pair<int, std::string>, Attachment>& attachments() const { return attachments_; }

private:
    std::string name_;
    std::map<std::pair<int, std::string>, Attachment> attachments_;
};

class SkeletonDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SkeletonData {
public:
    // From a resource path; null when there is no such file. Throws
    // SkeletonDataError naming the file (and line and column for bad JSON) when
    // the file is malformed.
    static std::shared_ptr<const SkeletonData> Load(const std::string& resourcePath);
    // `source` names the file in errors; `path` is the resource path it is known by.
    static std::shared_ptr<const SkeletonData> Parse(const std::string& text, const std::string& source,
                                                     const std::string& path = {});

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    const std::vector<SlotData>& slots() const { return slots_; }
    const std::vector<std::shared_ptr<const Skin>>& skins() const { return skins_; }
    const std::vector<SkeletonAnimationData>& animations() const { return animations_; }
    const std::map<std::string, SkeletonEvent>& events() const { return events_; }

    int FindSlotIndex(const std::string& name) const;  // -1 when missing
    std::shared_ptr<const Skin> FindSkin(const std::string& name) const;
    std::shared_ptr<const Skin> defaultSkin() const { return FindSkin("default"); }
    const SkeletonAnimationData* FindAnimation(const std::string& name) const;

private:
    std::string name_, path_;
    std::vector<SlotData> slots_;
    std::vector<std::shared_ptr<const Skin>> skins_;
    std::vector<SkeletonAnimationData> animations_;
    std::map<std::string, SkeletonEvent> events_;
};

// A skeleton made from data: its skin and the attachment each slot shows.
class Skeleton {
public:
    struct Slot {
        std::string name;
        std::string attachment;  // empty: shows nothing
    };

    Skeleton() = default;
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData* data() const { return data_.get(); }
    const std::shared_ptr<const SkeletonData>& sharedData() const { return data_; }

    // Attachments are looked up in the skin first, then in the default skin.
    // A name the data lacks logs a warning and keeps the current skin; "" clears it.
    bool SetSkin(const std::string& name);
    void SetSkin(std::shared_ptr<const Skin> skin);
    const Skin* skin() const { return skin_.get(); }
    std::string skinName() const { return skin_ ? skin_->name() : std::string(); }

    void SetSlotsToSetupPose();
    void SetToSetupPose() { SetSlotsToSetupPose(); }  // no bones: the slots are the pose

    int FindSlotIndex(const std::string& name) const;
    const Attachment* GetAttachment(int slotIndex, const std::string& name) const;
    // "" clears the slot. False (and nothing changes) for an unknown slot or an
    // attachment no skin has.
    bool SetAttachment(const std::string& slotName, const std::string& attachmentName);
    const std::vector<Slot>& slots() const { return slots_; }

    Color color{1, 1, 1, 1};

private:
    std::shared_ptr<const SkeletonData> data_;
    std::shared_ptr<const Skin> skin_;
    std::vector<Slot> slots_;
};

// One animation playing (or queued) on a track. Entries are plain state held by
// shared pointer: one kept after it ended is harmless, nothing calls it again.
class TrackEntry {
public:
    const std::string& animationName() const { return animation_.name; }
    int trackIndex() const { return track_; }
    bool loop() const { return loop_; }
    void SetLoop(bool on) { loop_ = on; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s; }
    // Seconds played; set it to start part-way (events before it do not fire).
    float trackTime() const { return static_cast<float>(trackTime_); }
    void SetTrackTime(float t) { trackTime_ = t < 0 ? 0 : t; }
    float delay() const { return delay_; }
    float duration() const { return animation_.duration; }
    // Time within the current loop (or clamped to the end without looping).
    float animationTime() const;
    bool isComplete() const { return completions_ > 0; }
    // True when the data lacked this animation (it plays as silence).
    bool missing() const { return missing_; }

    Delegate<TrackEntry&> Start;
    Delegate<TrackEntry&> Complete;  // each loop, or once at the end
    Delegate<TrackEntry&> End;       // replaced or cleared
    Delegate<TrackEntry&, const SkeletonEvent&> Event;

private:
    friend class AnimationState;
    SkeletonAnimationData animation_;
    int track_ = 0;
    bool loop_ = false;
    bool missing_ = false;
    bool updated_ = false;  // has been advanced once (its first window includes its start)
    bool ended_ = false;
    float timeScale_ = 1;
    // Sums of frame times are kept in double, so sixty 1/60 s steps make a second.
    double trackTime_ = 0;
    float delay_ = 0;
    double startAt_ = 0;  // queued: starts when the previous entry's trackTime reaches this
    double waiting_ = 0;  // current but still within its delay
    int completions_ = 0;
};

// Tracks of animations over one skeleton's data. Callbacks run entry first,
// then state; they may set, add or clear animations (what they replace stops
// at once) and an exception in one is logged and the rest go on.
class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<const SkeletonData> data = nullptr, const Object* owner = nullptr);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // Plays at once, ending what the track played and dropping its queue.
    std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop);
    // Queues after the track's last entry: delay > 0 counts from that entry's
    // start; delay <= 0 starts when it completes (its current loop, when
    // looping) plus delay. On an empty track it plays after `delay`.
    std::shared_ptr<TrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay);
    std::shared_ptr<TrackEntry> GetCurrent(int track) const;
    void ClearTrack(int track);
    void ClearTracks();

    // Advances every track by deltaTime seconds (times timeScale), firing
    // events, completions and queued starts in order.
    void Update(float deltaTime);

    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s; }
    const SkeletonData* data() const { return data_.get(); }
    int trackCount() const { return static_cast<int>(tracks_.size()); }

    // Stops an Update that is running on this state (its owner replaced it).
    void Abandon() { *alive_ = false; }

    Delegate<TrackEntry&> Start;
    Delegate<TrackEntry&> Complete;
    Delegate<TrackEntry&> End;
    Delegate<TrackEntry&, const SkeletonEvent&> Event;

private:
    struct Track {
        std::shared_ptr<TrackEntry> current;
        std::vector<std::shared_ptr<TrackEntry>> queue;
    };
    std::shared_ptr<TrackEntry> MakeEntry(int track, const std::string& name, bool loop);
    Track& TrackAt(int track);
    void Begin(TrackEntry& e);
    void Finish(TrackEntry& e);
    bool Advance(int track, const std::shared_ptr<TrackEntry>& e, double dt);
    bool FireEvents(int track, const std::shared_ptr<TrackEntry>& e, double from, double to, bool inclusive);
    bool FireComplete(int track, const std::shared_ptr<TrackEntry>& e);
    template <class F>
    void Call(F&& f);

    std::shared_ptr<const SkeletonData> data_;
    ObjectId owner_;
    std::vector<Track> tracks_;
    float timeScale_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shared by the world and UI variants. Template properties:
//   "skeletonData": resource path of the data, "initialSkin", "animationName"
//   (played on track 0 when initialised), "loop", "timeScale".
class SkeletonBehaviour : public Behaviour {
public:
    ~SkeletonBehaviour() override;

    void Load(const nlohmann::json& props) override;

    // Loads the data (throws SkeletonDataError for a malformed file; a missing
    // one logs a warning) and initialises again.
    void SetSkeletonDataPath(const std::string& path);
    const std::string& skeletonDataPath() const { return dataPath_; }
    bool valid() const { return data_ != nullptr; }

    // Builds the skeleton in its initial skin and the animation state, and
    // plays the starting animation. With overwrite, an initialised one starts
    // over with a new state: tracks, entries and listeners added to the old
    // state are dropped without callbacks.
    void Initialize(bool overwrite);

    Skeleton& skeleton();
    AnimationState& state();

    std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop) {
        return state().SetAnimation(track, name, loop);
    }
    std::shared_ptr<TrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay = 0) {
        return state().AddAnimation(track, name, loop, delay);
    }
    void ClearTracks() { state().ClearTracks(); }
    bool SetSkin(const std::string& name) { return skeleton().SetSkin(name); }
    void SetToSetupPose() { skeleton().SetToSetupPose(); }

    // Advances now by the given time (Update does it each frame by game time).
    void Update(float deltaTime);

    // What plays on track 0 ("" when nothing), and how far into it.
    std::string AnimationName() const;
    float AnimationTime() const;

    float timeScale = 1;
    bool loop = false;
    std::string initialSkinName;
    std::string startingAnimation;

    Color color() const { return skeleton_.color; }
    void SetColor(Color c) { skeleton_.color = c; }

protected:
    void Awake() override;
    void Update() override;

private:
    void LoadData(const std::string& path);
    std::string dataPath_;
    std::shared_ptr<const SkeletonData> data_;
    Skeleton skeleton_;
    std::unique_ptr<AnimationState> state_;
    std::vector<std::unique_ptr<AnimationState>> retired_;  // replaced while they may be running
    bool initialized_ = false;
};

// In the world, drawn by sorting layer and order like a sprite.
class SkeletonAnimation final : public SkeletonBehaviour {
public:
    void Load(const nlohmann::json& props) override;  // also "sortingLayer", "sortingOrder"
    std::string sortingLayerName;
    int sortingOrder = 0;
};

// Under a canvas, drawn in hierarchy order like an image.
class SkeletonGraphic final : public SkeletonBehaviour {};

// ---- waiting for an animation's end -------------------------------------------
// Game code that waits for an animation to finish (a piece that leaves the board
// after its last animation, a charge that fires a skill, an effect removed when
// it has played) must never wait for ever: the skeleton may sit on an inactive
// object that is never updated, its track may be cleared or replaced, its data
// may give a zero or absurd length, or it may play at speed 0.
//
// WhenAnimationEnds runs `done` exactly once: when `entry` completes (its first
// completion, from inside the state's update), or, if that has not happened,
// after the time the entry has left to play at `speed` plus a frame or two of
// grace, never longer than kAnimationWaitMaxSeconds; an entry without a usable
// length (null, zero, not finite) or a speed that is not above 0 waits
// kAnimationWaitFallbackSeconds. The timed way out logs a warning naming the
// animation and the owner. Times are scaled game time, read when the wait starts.
//
// The wait is a routine of `owner`: it is dropped, and `done` never runs, when
// the owner is destroyed or deactivated or its routines are stopped (an inactive
// owner starts no wait at all). Nothing is kept of the entry but a weak handle.
inline constexpr float kAnimationWaitFallbackSeconds = 2.0f;
inline constexpr float kAnimationWaitMaxSeconds = 10.0f;
inline constexpr float kAnimationWaitGraceSeconds = 0.1f;

// The longest the wait below lasts for `entry` at `speed`, grace included.
float AnimationWaitSeconds(const TrackEntry* entry, float speed);
// `speed` is how fast the entry's state advances (the entry's own time scale is
// applied on top). Empty handle when the owner is inactive (nothing will run).
// An entry that is already complete runs `done` on the routine's first look.
RoutineHandle WhenAnimationEnds(Behaviour& owner, const std::shared_ptr<TrackEntry>& entry, float speed,
                                std::function<void()> done);
// The same, at the speed `skeleton` plays at: its own time scale times its state's.
RoutineHandle WhenAnimationEnds(Behaviour& owner, SkeletonBehaviour& skeleton,
                                const std::shared_ptr<TrackEntry>& entry, std::function<void()> done);

// Registers SkeletonAnimation, SkeletonGraphic, Animator, AudioSource,
// AudioListener, BoxCollider2D and CircleCollider2D by type name.
void RegisterAnimationComponents();

}  // namespace engine
