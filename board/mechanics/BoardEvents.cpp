/*
 * Hands out the board's event delegates, all members of one Watchers service kept by the current
 * runtime.
 */
#include "board/mechanics/BoardEvents.h"

#include "engine/Runtime.h"

namespace {

struct Watchers {
    explicit Watchers(engine::Runtime&) {}
    engine::Delegate<const SwapJudged&> swap;
    engine::Delegate<const MatchMarked&> match;
    engine::Delegate<const SkillFired&> fire;
    engine::Delegate<> shuffle;
};

// Looked up afresh on each call, so the answer follows whichever runtime is current.
Watchers& Get() { return engine::Runtime::Get().Service<Watchers>(); }

}  // namespace

engine::Delegate<const SwapJudged&>& BoardEvents::OnSwap() { return Get().swap; }
engine::Delegate<const MatchMarked&>& BoardEvents::OnMatch() { return Get().match; }
engine::Delegate<const SkillFired&>& BoardEvents::OnFire() { return Get().fire; }
engine::Delegate<>& BoardEvents::OnShuffle() { return Get().shuffle; }
