// Waiting for an animation's end without ever waiting for ever.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Log.h"
#include "engine/Skeleton.h"
#include "engine/Time.h"

namespace engine {

namespace {

// One wait. The completion hook on the entry and the routine both point here;
// whichever gets here first runs `done`, the other finds it finished.
struct AnimationWait {
    std::function<void()> done;
    std::weak_ptr<TrackEntry> entry;
    Delegate<TrackEntry&>::Handle hook = 0;
    bool finished = false;

    void Finish(bool run) {
        if (finished) return;
        finished = true;
        if (auto e = entry.lock()) e->Complete.Remove(hook);
        auto fn = std::move(done);
        done = nullptr;
        if (run && fn) fn();
    }
};

// Lives in the routine's frame: when the owner drops the routine (destroyed,
// deactivated, routines stopped), the completion hook goes dead with it.
struct DropWithRoutine {
    std::shared_ptr<AnimationWait> wait;
    ~DropWithRoutine() { wait->Finish(false); }
};

std::string Seconds(float s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(s));
    return buf;
}

Routine TimeOut(std::shared_ptr<AnimationWait> wait, float seconds, bool quiet, std::string animation,
                Ref<Behaviour> owner) {
    DropWithRoutine guard{wait};
    const float until = Time::time() + seconds;
    while (!wait->finished && Time::time() < until) co_await NextFrame{};
    if (wait->finished) co_return;
    if (!quiet) {
        Behaviour* b = owner.Get();
        Log::Warning("animation ->" + animation + "<- did not complete; ->" +
                     (b ? b->gameObject()->Path() : std::string("(gone)")) + "<- goes on after " +
                     Seconds(seconds) + " s");
    }
    wait->Finish(true);
}

}  // namespace

float AnimationWaitSeconds(const TrackEntry* entry, float speed) {
    if (!entry) return kAnimationWaitFallbackSeconds;
    const double duration = entry->duration();
    const double rate = static_cast<double>(speed) * entry->timeScale();
    if (!(duration > 0) || !std::isfinite(duration) || !(rate > 0) || !std::isfinite(rate))
        return kAnimationWaitFallbackSeconds;
    const double left = duration - std::min<double>(entry->trackTime(), duration) +
                        std::max(0.0f, entry->delay());
    const double seconds = left / rate + kAnimationWaitGraceSeconds;
    if (!std::isfinite(seconds) || seconds > kAnimationWaitMaxSeconds) return kAnimationWaitMaxSeconds;
    return static_cast<float>(seconds);
}

RoutineHandle WhenAnimationEnds(Behaviour& owner, const std::shared_ptr<TrackEntry>& entry, float speed,
                                std::function<void()> done) {
    if (!owner.gameObject()->activeInHierarchy()) return {};
    auto wait = std::make_shared<AnimationWait>();
    wait->done = std::move(done);
    // Already over: it runs on the routine's first look, quietly.
    const bool over = entry && entry->isComplete();
    if (entry && !over) {
        wait->entry = entry;
        std::weak_ptr<AnimationWait> weak = wait;
        wait->hook = entry->Complete.Add([weak](TrackEntry&) {
            if (auto w = weak.lock()) w->Finish(true);
        });
    }
    const float seconds = over ? 0.0f : AnimationWaitSeconds(entry.get(), speed);
    auto handle = owner.StartRoutine(
        TimeOut(wait, seconds, over, entry ? entry->animationName() : std::string("(none)"), Ref<Behaviour>(&owner)));
    // Not started: the frame was never entered, so drop the hook here.
    if (!handle) wait->Finish(false);
    return handle;
}

RoutineHandle WhenAnimationEnds(Behaviour& owner, SkeletonBehaviour& skeleton,
                                const std::shared_ptr<TrackEntry>& entry, std::function<void()> done) {
    return WhenAnimationEnds(owner, entry, skeleton.timeScale * skeleton.state().timeScale(), std::move(done));
}

}  // namespace engine
