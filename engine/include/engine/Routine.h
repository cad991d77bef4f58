#pragma once
// Routines: C++20 coroutines owned by a Behaviour, resumed by the runtime once
// per frame after Update. A routine runs synchronously up to its first co_await
// when it is started. It is dropped without being resumed when its owner is
// destroyed or its object deactivated, so code after a co_await may use `this`.
//
//   engine::Routine Blink() {
//       co_await engine::WaitForSeconds{0.5f};
//       co_await OtherRoutine();          // runs a nested routine to its end
//   }
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct WaitForSeconds { float seconds; };          // scaled game time
struct WaitForSecondsRealtime { float seconds; };  // unscaled, real time
struct NextFrame {};
struct WaitForEndOfFrame {};                       // after rendering, before destroys are flushed
struct WaitUntil { std::function<bool()> pred; };
struct WaitWhile { std::function<bool()> pred; };

class Routine;

namespace detail {

enum class WaitKind { None, Seconds, Realtime, NextFrame, EndOfFrame, Until, While };

struct RoutinePromise {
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
