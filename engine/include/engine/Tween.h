#pragma once
// Tweens: values that move towards an end value over time, and sequences of them.
//
//   Tweens::Move(transform, {0, 2, 0}, 0.5f).SetEase(Ease::OutBack).OnComplete([] { ... });
//   Tweens::Sequence(owner)
//       .Append(Tweens::Scale(t, 1.2f, 0.15f))
//       .Join(Tweens::Fade(image, 0, 0.15f))
//       .AppendInterval(0.1f)
//       .AppendCallback([] { ... });
//
// Ownership. A tween belongs to its target (the transform, image, ... it moves,
// or the owner given to Sequence/Float/To) and dies with it: before every step
// the target is looked up by its checked id, and a tween whose target is gone is
// killed without touching it (OnKill still runs; it must not use the target).
// A sequence dies with its owner and with the target of a part it has still to
// play (a later loop plays every part again); a part it played for the last
// time may lose its target, and the sequence goes on to its end.
// Tweens live in the runtime's TweenManager; a `Tween` is a small checked handle
// (slot plus generation), so a handle kept after its tween ended is harmless:
// every call on it does nothing and IsActive() is false.
//
// Time. The manager advances tweens once per frame after Update and the
// routines (Runtime::onAfterUpdate), by the frame's scaled time, or by its
// unscaled time for SetUpdate(true). A tween made during that pass (inside a
// tween callback) first moves on the next frame. Start values are read when a
// tween first moves (after its delay; inside a sequence, when the sequence
// reaches it), so a chain of moves starts each from where the last one ended.
//
// Callbacks. OnUpdate after each step, OnComplete once when the last loop ends
// (or on Kill(true)), OnKill whenever the tween goes for any reason, after
// OnComplete. A tween counts as finished before its OnComplete runs: inside it
// the tween is no longer active, and completing or killing it again (the usual
// "finish this object's tweens") does nothing. An exception that escapes a
// callback is logged and the tween goes on; one that escapes a getter or setter
// kills that tween. Other tweens are never affected.
//
// Sequences. SetEase on a sequence eases its whole timeline (its parts keep
// their own eases inside it); without one the timeline runs straight. However
// long a frame, every loop of a looping sequence is walked, so each loop's
// callbacks fire.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Delegate.h"
#include "engine/Ease.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Runtime;
class TweenManager;

enum class LoopType {
    Restart,  // each loop starts again from the start value
    Yoyo,     // every other loop runs backwards
};

enum class PathType {
    Linear,      // straight lines between the points
    CatmullRom,  // a smooth curve through every point
};

class Tween {
public:
    Tween() = default;

    // Setters return the handle again for chaining. Delay and loops are fixed
    // once the tween has started or was put in a sequence.
    Tween SetEase(Ease ease) const;
    // The curve maps progress 0..1 to eased progress (0..1 at its ends).
    Tween SetEase(const AnimationCurve& curve) const;
    Tween SetDelay(float seconds) const;
    // loops: 1 plays once, -1 forever (not inside a sequence).
    Tween SetLoops(int loops, LoopType type = LoopType::Restart) const;
    // true: runs on unscaled time, so it goes on while Time.timeScale is 0.
    Tween SetUpdate(bool unscaledTime) const;
    // Binds the tween to another owner (for sequences and value tweens).
    Tween SetTarget(const Object* target) const;
    Tween OnComplete(std::function<void()> fn) const;
    Tween OnKill(std::function<void()> fn) const;
    Tween OnUpdate(std::function<void()> fn) const;

    // ---- sequences (only on a handle from Tweens::Sequence) ----
    // A tween put in a sequence is driven by it and no longer runs on its own;
    // a sequence takes additions only until it starts. Each call logs a warning
    // and does nothing when that does not hold.
    Tween Append(Tween t) const;              // at the current end
    Tween Join(Tween t) const;                // at the start of the last addition
    Tween Insert(float atTime, Tween t) const;
    Tween AppendInterval(float seconds) const;
    Tween AppendCallback(std::function<void()> fn) const;
    Tween InsertCallback(float atTime, std::function<void()> fn) const;

    // complete = true: jumps to the end first (end values, callbacks of a
    // sequence on the way, OnComplete). A tween inside a sequence cannot be
    // killed on its own (warning); kill its sequence.
    void Kill(bool complete = false) const;
    bool IsActive() const;
    bool IsSequence() const;
    // Delay excluded; with loops included, -1 for endless loops.
    float Duration(bool includeLoops = true) const;
    // Time played after the delay, over all loops.
    float Elapsed() const;

    bool operator==(const Tween&) const = default;

private:
    friend class TweenManager;
    friend Tween MakeTweenerInternal(const Object*, float, std::function<void()>, std::function<void(float)>);
    friend Tween MakeSequenceInternal(const Object*);
    Tween(std::uint32_t slot, std::uint32_t generation) : slot_(slot), generation_(generation) {}
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

// The runtime's tweens: rt.Service<TweenManager>(). Made on first use.
class TweenManager {
public:
    explicit TweenManager(Runtime& rt);
    ~TweenManager();  // drops every tween without calling back: the game is gone
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Tweens (not those inside a sequence) whose target is `target`; returns how
    // many went.
    int Kill(ObjectId target, bool complete = false);
    int KillAll(bool complete = false);
    bool IsTweening(ObjectId target) const;
    int ActiveCount() const;

    // Advances every running tween; called once per frame from onAfterUpdate.
    void Tick(float scaledDelta, float unscaledDelta);

    struct Impl;

private:
    friend class Tween;
    friend Tween MakeTweenerInternal(const Object*, float, std::function<void()>, std::function<void(float)>);
    friend Tween MakeSequenceInternal(const Object*);
    Runtime& rt_;
    std::unique_ptr<Impl> impl_;
    Delegate<>::Handle hook_ = 0;
};

// Low-level builders for the shortcuts below: `start` runs once when the tween
// first moves and reads the start values; `apply` gets the eased progress
// (0 at the start, 1 at the end, beyond for Back and Elastic). Neither runs once
// `target` (when given) is gone.
Tween MakeTweenerInternal(const Object* target, float duration, std::function<void()> start,
                          std::function<void(float)> apply);
Tween MakeSequenceInternal(const Object* owner);

namespace tween_detail {

template <class V>
V Lerp(const V& a, const V& b, float t) {
    return a + (b - a) * t;
}
inline Color Lerp(const Color& a, const Color& b, float t) { return Color::Lerp(a, b, t); }

template <class T>
concept HasColor = requires(T& x, Color c) {
    { x.color() } -> std::convertible_to<Color>;
    x.SetColor(c);
};
template <class T>
concept HasAlpha = requires(T& x, float a) {
    { x.alpha() } -> std::convertible_to<float>;
    x.SetAlpha(a);
};
template <class T>
concept HasFillAmount = requires(T& x, float a) {
    { x.fillAmount() } -> std::convertible_to<float>;
    x.SetFillAmount(a);
};
template <class T>
concept HasAnchoredPosition = requires(T& x, Vec2 p) {
    { x.anchoredPosition() } -> std::convertible_to<Vec2>;
    x.SetAnchoredPosition(p);
};

// A tween of one value of `target` read by `get` and written by `set`, both
// given the live target.
template <class T, class V, class Get, class Set>
Tween Property(T* target, V end, float duration, Get get, Set set) {
    static_assert(std::is_base_of_v<Object, T>);
    auto ref = Ref<T>(target);
    auto start = std::make_shared<V>();
    return MakeTweenerInternal(
        target, duration,
        [ref, start, get] {
            if (T* t = ref.Get()) *start = get(*t);
        },
        [ref, start, end, set](float e) {
            if (T* t = ref.Get()) set(*t, Lerp(*start, end, e));
        });
}

}  // namespace tween_detail

namespace Tweens {

// ---- values ----
// Any value with a getter and a setter; `target` (may be null) owns the tween.
template <class V>
Tween To(const Object* target, std::type_identity_t<std::function<V()>> getter,
         std::type_identity_t<std::function<void(V)>> setter, V end, float duration) {
    auto start = std::make_shared<V>();
    return MakeTweenerInternal(
        target, duration, [start, getter] { *start = getter(); },
        [start, end, setter](float e) { setter(tween_detail::Lerp(*start, end, e)); });
}
// from -> to, handing each value to onValue (a value tween with an update callback).
Tween Float(float from, float to, float duration, std::function<void(float)> onValue, const Object* owner = nullptr);

// ---- transforms ----
Tween Move(Transform* t, Vec3 to, float duration);  // world position
Tween MoveX(Transform* t, float to, float duration);
Tween MoveY(Transform* t, float to, float duration);
Tween LocalMove(Transform* t, Vec3 to, float duration);
Tween LocalMoveX(Transform* t, float to, float duration);
Tween LocalMoveY(Transform* t, float to, float duration);
Tween Scale(Transform* t, Vec3 to, float duration);  // local scale
Tween Scale(Transform* t, float to, float duration);  // all three axes
Tween Rotate(Transform* t, Vec3 eulerTo, float duration);  // world angles, no wrap
Tween LocalRotate(Transform* t, Vec3 eulerTo, float duration);
// Through `points` from where the transform stands when the tween starts, at an
// even speed along the path; progress beyond 0..1 (Back, Elastic) is clamped.
Tween Path(Transform* t, std::vector<Vec3> points, float duration, PathType type = PathType::Linear,
           bool local = false);
// Scale swings out by `punch` and back `vibrato` times, ending where it began;
// elasticity (0..1) is how far each swing goes past the start. Linear by default.
Tween PunchScale(Transform* t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);

// ---- drawing and UI (any type with the accessors named) ----
template <class T>
    requires tween_detail::HasColor<T>
Tween Color(T* target, engine::Color to, float duration) {
    return tween_detail::Property(target, to, duration, [](T& x) { return engine::Color(x.color()); },
                                  [](T& x, engine::Color c) { x.SetColor(c); });
}
// alpha()/SetAlpha when the type has them (CanvasGroup), else the colour's alpha.
template <class T>
    requires(tween_detail::HasAlpha<T> || tween_detail::HasColor<T>)
Tween Fade(T* target, float to, float duration) {
    if constexpr (tween_detail::HasAlpha<T>) {
        return tween_detail::Property(target, to, duration, [](T& x) { return float(x.alpha()); },
                                      [](T& x, float a) { x.SetAlpha(a); });
    } else {
        return tween_detail::Property(target, to, duration, [](T& x) { return engine::Color(x.color()).a; },
                                      [](T& x, float a) {
                                          engine::Color c = x.color();
                                          c.a = a;
                                          x.SetColor(c);
                                      });
    }
}
template <class T>
    requires tween_detail::HasFillAmount<T>
Tween FillAmount(T* target, float to, float duration) {
    return tween_detail::Property(target, to, duration, [](T& x) { return float(x.fillAmount()); },
                                  [](T& x, float v) { x.SetFillAmount(v); });
}
template <class T>
    requires tween_detail::HasAnchoredPosition<T>
Tween AnchorPos(T* target, Vec2 to, float duration) {
    return tween_detail::Property(target, to, duration, [](T& x) { return Vec2(x.anchoredPosition()); },
                                  [](T& x, Vec2 p) { x.SetAnchoredPosition(p); });
}
template <class T>
    requires tween_detail::HasAnchoredPosition<T>
Tween AnchorPosX(T* target, float to, float duration) {
    return tween_detail::Property(target, to, duration, [](T& x) { return Vec2(x.anchoredPosition()).x; },
                                  [](T& x, float v) { x.SetAnchoredPosition({v, Vec2(x.anchoredPosition()).y}); });
}
template <class T>
    requires tween_detail::HasAnchoredPosition<T>
Tween AnchorPosY(T* target, float to, float duration) {
    return tween_detail::Property(target, to, duration, [](T& x) { return Vec2(x.anchoredPosition()).y; },
                                  [](T& x, float v) { x.SetAnchoredPosition({Vec2(x.anchoredPosition()).x, v}); });
}

// ---- sequences and control ----
Tween Sequence(const Object* owner = nullptr);
// Kills the running tweens whose target is `target` (not tweens inside a
// sequence: those go with their sequence); returns how many.
int Kill(const Object* target, bool complete = false);
int KillAll(bool complete = false);
bool IsTweening(const Object* target);

}  // namespace Tweens

}  // namespace engine
