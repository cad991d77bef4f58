#pragma once
// Routines: C++20 coroutines owned by a Behaviour, resumed by the runtime once
// per frame after Update. A routine runs synchronously up to its first co_await
// when it is started. It is dropped without being resumed when its owner is
// destroyed or its object deactivated, so code after a co_await may use `this`.
//
//   engine::Routine Blink() {
//       co_await engine::WaitForSeconds{0.5f};
//       co_await OtherRoutine();          // runs a nested routine to its end
//       co_await helper->Wait();          // nested, and owned by `helper`
//   }
//
// A routine that is a member function of a Behaviour (or takes a Behaviour by
// reference first) belongs to that Behaviour too. Every routine in a chain of
// co_awaits is stopped with its own owner: when a nested routine's owner is
// destroyed or deactivated, the nested routine is dropped and so is every
// routine awaiting it, since none of them can go on past a wait that never
// ended. A member routine handed to another object's StartRoutine (a runner)
// belongs to that runner: it goes on while its own object is hidden, and stops
// when its own object is destroyed, as it would otherwise run with a dead
// `this`.
#include <coroutine>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/Object.h"

namespace engine {

class Behaviour;

struct WaitForSeconds { float seconds; };          // scaled game time
struct WaitForSecondsRealtime { float seconds; };  // unscaled, real time
struct NextFrame {};
struct WaitForEndOfFrame {};                       // after rendering, before destroys are flushed
struct WaitUntil { std::function<bool()> pred; };
struct WaitWhile { std::function<bool()> pred; };

class Routine;

namespace detail {

// A complete class derived from Behaviour. A lambda's closure is incomplete
// inside its own body, which is where a lambda routine's promise is made, so
// completeness is asked first.
template <class T, class B = Behaviour>
concept RoutineOwnerType = requires { sizeof(T); sizeof(B); } && std::is_base_of_v<B, T>;

enum class WaitKind { None, Seconds, Realtime, NextFrame, EndOfFrame, Until, While };

struct RoutinePromise {
    RoutinePromise() = default;
    // A member routine of a Behaviour: the coroutine's first argument is the
    // object it runs on.
    template <class Self, class... Args>
        requires RoutineOwnerType<std::remove_cvref_t<Self>>
    explicit RoutinePromise(Self& self, Args&...) : owner(static_cast<const Object&>(self).id()) {}

    ObjectId owner;  // null: belongs to no object of its own (a lambda, a free function)
    WaitKind wait = WaitKind::None;
    double until = 0;            // scaled or real time stamp for the two timed waits
    long long frame = 0;         // frame of suspension: a frame wait resumes on a later frame
    std::function<bool()> pred;
    std::coroutine_handle<RoutinePromise> child;   // nested routine being awaited
    std::coroutine_handle<> continuation;           // parent to resume when this one ends
    std::exception_ptr error;

    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept {
            auto next = h.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    ~RoutinePromise() {
        if (child) child.destroy();
    }

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(WaitForSecondsRealtime w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitForEndOfFrame);
    std::suspend_always await_transform(WaitUntil w);
    std::suspend_always await_transform(WaitWhile w);

    struct ChildAwaiter {
        std::coroutine_handle<RoutinePromise> child;
        std::coroutine_handle<RoutinePromise> self;
        bool await_ready() noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept {
            self = h;
            h.promise().wait = WaitKind::None;
            h.promise().child = child;
            child.promise().continuation = h;
            return child;  // the nested routine runs at once, up to its first wait
        }
        void await_resume();
    };
    ChildAwaiter await_transform(Routine&& r);
};

}  // namespace detail

class Routine {
public:
    using promise_type = detail::RoutinePromise;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    Handle Release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return static_cast<bool>(h_); }

private:
    Handle h_;
};

// Identifies a started routine; stale handles are harmless.
struct RoutineHandle {
    unsigned long long id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace engine
