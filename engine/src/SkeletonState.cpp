// Animation tracks: playing, queueing, events and completions.
#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Skeleton.h"

namespace engine {

// For a length of 2 s and a track time of 5 s, a looping entry is at 1 s and a single play stays
// at 2 s. The early return also keeps fmod from dividing by zero.
float TrackEntry::animationTime() const {
    const double d = animation_.duration;
    if (d <= 0) return 0;
    if (loop_) return static_cast<float>(std::fmod(trackTime_, d));
    return static_cast<float>(std::min(trackTime_, d));
}

// The owner is kept by id, not by pointer, and looked up for each callback, so this state does not
// rely on the owner still existing.
AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data, const Object* owner)
    : data_(std::move(data)), owner_(owner ? owner->id() : ObjectId{}) {}

// A callback may destroy this state while one of its methods is running. Such methods hold their
// own copy of the shared flag and must check it before touching a member again.
AnimationState::~AnimationState() { *alive_ = false; }

template <class F>
void AnimationState::Call(F&& f) {
    if (Runtime* rt = Runtime::Current()) {
        rt->Guard("skeleton callback", detail::ResolveObject(owner_), f);
    } else {
        try {
            f();
        } catch (const std::exception& e) {
            Log::Error(std::string("exception in skeleton callback: ") + e.what());
        }
    }
}

// Growing the list can move the tracks, so a reference from here must not be used after a
// callback, which may add a track. The index must not be negative.
AnimationState::Track& AnimationState::TrackAt(int track) {
    if (track >= static_cast<int>(tracks_.size())) tracks_.resize(static_cast<std::size_t>(track) + 1);
    return tracks_[static_cast<std::size_t>(track)];
}

// Never gives null: an unknown name gets an entry with a fixed length and no events, so code
// waiting for its completion is still called. A found animation is copied into the entry.
std::shared_ptr<TrackEntry> AnimationState::MakeEntry(int track, const std::string& name, bool loop) {
    auto e = std::make_shared<TrackEntry>();
    e->track_ = track;
    e->loop_ = loop;
    const SkeletonAnimationData* a = data_ ? data_->FindAnimation(name) : nullptr;
    if (a) {
        e->animation_ = *a;
    } else {
        Log::Warning("animation ->" + name + "<- not found in skeleton ->" +
                     (data_ ? data_->path() : std::string("(no data)")) + "<-; it plays " +
                     std::to_string(kMissingAnimationSeconds) + " s of nothing");
        e->animation_ = {name, kMissingAnimationSeconds, {}};
        e->missing_ = true;
    }
    return e;
}

// The entry's own handlers run before the state's. The guard tests the flag before each one,
// because an earlier handler may have destroyed the state.
void AnimationState::Begin(TrackEntry& e) {
    auto alive = alive_;
    auto guard = [this, alive](auto&& fn) {
        if (*alive) Call(fn);
    };
    e.Start.InvokeEach(guard, e);
    if (*alive) Start.InvokeEach(guard, e);
}

void AnimationState::Finish(TrackEntry& e) {
    if (e.ended_) return;
    // Set before the handlers run, so that End fires once even if one of them leads back here.
    e.ended_ = true;
    auto alive = alive_;
    auto guard = [this, alive](auto&& fn) {
        if (*alive) Call(fn);
    };
    e.End.InvokeEach(guard, e);
    if (*alive) End.InvokeEach(guard, e);
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, const std::string& name, bool loop) {
    if (track < 0) track = 0;
    auto entry = MakeEntry(track, name, loop);
    auto alive = alive_;
    std::shared_ptr<TrackEntry> old = TrackAt(track).current;
    TrackAt(track).queue.clear();
    // The new entry is in place before the old one's End fires, so its handlers already see the
    // new animation as current.
    TrackAt(track).current = entry;
    if (old) Finish(*old);
    // An End handler may itself have set another animation on this track; that one then stays, and
    // this entry is returned without ever starting.
    if (*alive && GetCurrent(track) == entry) Begin(*entry);
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::AddAnimation(int track, const std::string& name, bool loop, float delay) {
    if (track < 0) track = 0;
    auto entry = MakeEntry(track, name, loop);
    entry->delay_ = delay;
    Track& t = TrackAt(track);
    TrackEntry* last = !t.queue.empty() ? t.queue.back().get() : t.current.get();
    // On an empty track the entry becomes current at once and Update counts down its delay; a
    // negative delay counts as 0.
    if (!last) {
        t.current = entry;
        entry->waiting_ = std::max(0.0f, delay);
        if (entry->waiting_ == 0) Begin(*entry);
        return entry;
    }
    double start;
    if (delay > 0) {
        // A start time is measured on the track time of the entry before it. A positive delay
        // counts from that entry's start; otherwise the delay is added to its end, or to the end
        // of its running loop. A loop of 2 s at track time 5 ends at 6, so a delay of -0.5 gives
        // 5.5.
        start = delay;
    } else {
        const double d = last->duration();
        if (last->loop_ && d > 0) start = d * (1 + std::floor(last->trackTime_ / d));
        else start = std::max(d, last->trackTime_);
        start = std::max(0.0, start + delay);
    }
    entry->startAt_ = start;
    t.queue.push_back(entry);
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int track) const {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return nullptr;
    return tracks_[static_cast<std::size_t>(track)].current;
}

void AnimationState::ClearTrack(int track) {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return;
    // Taken off the track before End fires, so an animation set by a handler is not wiped
    // afterwards.
    auto cur = std::move(tracks_[static_cast<std::size_t>(track)].current);
    tracks_[static_cast<std::size_t>(track)].current.reset();
    tracks_[static_cast<std::size_t>(track)].queue.clear();
    if (cur) Finish(*cur);
}

void AnimationState::ClearTracks() {
    auto alive = alive_;
    for (int i = 0; i < static_cast<int>(tracks_.size()) && *alive; ++i) ClearTrack(i);
}

// The span excludes its start unless inclusive: with steps 0.4 to 0.5 and 0.5 to 0.6, an event at
// 0.5 fires in the first only. Returns false once a handler has replaced the entry or destroyed
// the state.
bool AnimationState::FireEvents(int track, const std::shared_ptr<TrackEntry>& e, double from, double to,
                                bool inclusive) {
    auto alive = alive_;
    auto guard = [this, alive](auto&& fn) {
        if (*alive) Call(fn);
    };
    for (std::size_t k = 0; k < e->animation_.events.size(); ++k) {
        const SkeletonEvent ev = e->animation_.events[k];
        if (!((inclusive ? ev.time >= from : ev.time > from) && ev.time <= to)) continue;
        e->Event.InvokeEach(guard, *e, ev);
        if (!*alive || GetCurrent(track) != e) return false;
        Event.InvokeEach(guard, *e, ev);
        if (!*alive || GetCurrent(track) != e) return false;
    }
    return true;
}

bool AnimationState::FireComplete(int track, const std::shared_ptr<TrackEntry>& e) {
    auto alive = alive_;
    auto guard = [this, alive](auto&& fn) {
        if (*alive) Call(fn);
    };
    // Counted before the handlers run, so they see the completion they are told about.
    ++e->completions_;
    e->Complete.InvokeEach(guard, *e);
    if (!*alive || GetCurrent(track) != e) return false;
    Complete.InvokeEach(guard, *e);
    return *alive && GetCurrent(track) == e;
}

// False when the entry stopped being current (or the state went) on the way.
bool AnimationState::Advance(int track, const std::shared_ptr<TrackEntry>& e, double dt) {
    const double dur = e->duration();
    const double prev = e->trackTime_;
    // Only the first update includes its starting time, or events at time 0 would be missed.
    const bool first = !e->updated_;
    e->updated_ = true;
    const double now = prev + std::max(0.0, dt);
    e->trackTime_ = now;

    // An animation without length fires its events and completes once, on the first update, even
    // when looping; dividing by its length below would fail.
    if (dur <= 0) {
        if (!first) return true;
        if (!FireEvents(track, e, 0, 0, true)) return false;
        return FireComplete(track, e);
    }
    if (!e->loop_) {
        // Clamping both ends to the length leaves an empty span once the end is passed, so nothing
        // fires twice. Completion comes in the update that reaches the end.
        const double lo = std::min(prev, dur), hi = std::min(now, dur);
        if ((hi > lo || first) && !FireEvents(track, e, lo, hi, first)) return false;
        if (now >= dur && (prev < dur || first)) return FireComplete(track, e);
        return true;
    }
    const int firstLoop = static_cast<int>(std::floor(prev / dur));
    const int lastLoop = static_cast<int>(std::floor(now / dur));
    // A huge step (a paused game resuming) replays at most a few loops' events.
    const int from = std::max(firstLoop, lastLoop - 8);
    // With a length of 2, going from 1.5 to 4.5 fires the events after 1.5 up to 2, then 0 to 2,
    // then 0 to 0.5, with a completion after each of the first two.
    for (int loop = from; loop <= lastLoop; ++loop) {
        const double base = loop * dur;
        const double lo = loop == firstLoop ? prev - base : 0;
        const double hi = loop == lastLoop ? now - base : dur;
        const bool inclusive = loop == firstLoop ? first : true;
        if (!FireEvents(track, e, lo, hi, inclusive)) return false;
        if (loop < lastLoop && !FireComplete(track, e)) return false;
    }
    return true;
}

void AnimationState::Update(float deltaTime) {
    auto alive = alive_;
    const double dt = std::max(0.0, static_cast<double>(deltaTime) * timeScale_);
    for (int i = 0; i < static_cast<int>(tracks_.size()); ++i) {
        // This shared pointer keeps the entry alive while its own handlers replace it on the
        // track.
        auto e = GetCurrent(i);
        if (!e) continue;
        double step = dt;
        if (e->waiting_ > 0) {
            e->waiting_ -= step;
            if (e->waiting_ > 0) continue;
            // What the wait did not use goes to the entry: with 0.3 s left and a step of 0.5, it
            // starts and advances by 0.2.
            step = -e->waiting_;
            e->waiting_ = 0;
            Begin(*e);
            if (!*alive) return;
            if (GetCurrent(i) != e) continue;
        }
        if (!Advance(i, e, step * e->timeScale_)) {
            if (!*alive) return;
            continue;
        }
        // Queued entries start once the current one reaches their start time;
        // what is left of this step carries over into them.
        while (GetCurrent(i) == e && !tracks_[static_cast<std::size_t>(i)].queue.empty()) {
            auto& queue = tracks_[static_cast<std::size_t>(i)].queue;
            auto next = queue.front();
            if (e->trackTime_ < next->startAt_) break;
            // The excess is turned back into unscaled time, as the next entry has its own scale:
            // at track time 2.5, start 2 and scale 2, 0.25 s is left. A scale of 0 leaves nothing,
            // avoiding the division.
            const double over = e->timeScale_ > 0 ? (e->trackTime_ - next->startAt_) / e->timeScale_ : 0;
            queue.erase(queue.begin());
            // The switch is finished before any handler runs. After Finish the queue reference may
            // be stale, so the track is looked up again by index.
            tracks_[static_cast<std::size_t>(i)].current = next;
            Finish(*e);
            if (!*alive) return;
            if (GetCurrent(i) != next) break;
            Begin(*next);
            if (!*alive) return;
            if (GetCurrent(i) != next) break;
            // Going round again lets one long step pass through several short queued entries.
            e = next;
            if (!Advance(i, e, over * e->timeScale_)) {
                if (!*alive) return;
                break;
            }
        }
    }
}

}  // namespace engine
