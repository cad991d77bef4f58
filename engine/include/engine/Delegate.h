#pragma once
// A small multicast callback list: add returns a handle, remove by that handle,
// invoke over a snapshot.
//
// During Invoke, a callback removed by an earlier callback of the same call is
// skipped; a callback added during the call is not called until the next Invoke.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Delegate {
public:
    using Handle = std::uint64_t;
    using Fn = std::function<void(Args...)>;

    Handle Add(Fn fn) {
        auto slot = std::make_shared<Slot>();
        slot->id = next_++;
        slot->fn = std::move(fn);
        slots_.push_back(slot);
        return slot->id;
    }

    bool Remove(Handle h) {
        for (auto it = slots_.begin(); it != slots_.end(); ++it) {
            if ((*it)->id == h) {
                (*it)->removed = true;
                slots_.erase(it);
                return true;
            }
        }
        return false;
    }

    void Clear() {
        for (auto& s : slots_) s->removed = true;
        slots_.clear();
    }

    std::size_t Count() const { return slots_.size(); }
    bool Empty() const { return slots_.empty(); }

    // Exceptions from a callback propagate to the caller; callers that must go on
    // (the engine's own dispatch) use InvokeEach with a guard.
    void Invoke(Args... args) const {
        ForSnapshot([&](Slot& s) { s.fn(args...); });
    }

    // Calls every callback; `guard(fn)` wraps each call so one failure does not
    // stop the rest.
    template <class Guard>
    void InvokeEach(Guard&& guard, Args... args) const {
        ForSnapshot([&](Slot& s) { guard([&] { s.fn(args...); }); });
    }

private:
    struct Slot;
    // The snapshot holds the slots themselves, so a call may remove, add or
    // free anything (the delegate too) and the walk still ends safely. Most
    // lists are short and invoked every frame: those are held on the stack.
    template <class F>
    void ForSnapshot(F&& f) const {
        constexpr std::size_t kInline = 8;
        const std::size_t n = slots_.size();
        if (n <= kInline) {
            std::shared_ptr<Slot> local[kInline];
            for (std::size_t i = 0; i < n; ++i) local[i] = slots_[i];
            for (std::size_t i = 0; i < n; ++i)
                if (!local[i]->removed) f(*local[i]);
            return;
        }
        auto snapshot = slots_;
        for (auto& s : snapshot)
            if (!s->removed) f(*s);
    }

    struct Slot {
        Handle id = 0;
        Fn fn;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
    Handle next_ = 1;
};

}  // namespace engine
