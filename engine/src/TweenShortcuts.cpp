// The ready-made tweens of transforms and values.
#include <algorithm>
#include <cmath>

#include "engine/Runtime.h"
#include "engine/Tween.h"

namespace engine {
namespace {

using tween_detail::Property;

// A path from the start point through the given points, walked at an even
// speed: the distance along it is tabulated once when the tween starts.
class PathWalker {
public:
    // Refills the tables from scratch, so a walker can be built again. The start point is entry 0,
    // so n given points make n segments. With no points there are no segments: only the {0, 0}
    // sample is stored and Walk answers from its first check.
    void Build(Vec3 from, const std::vector<Vec3>& points, PathType type) {
        pts_.clear();
        pts_.push_back(from);
        pts_.insert(pts_.end(), points.begin(), points.end());
        // Must be set before the loop below, since At reads it to choose between straight and
        // curved segments.
        type_ = type;
        samples_.clear();
        const int segments = static_cast<int>(pts_.size()) - 1;
        // A straight segment is exact with one sample at its end. A curve's length is approximated
        // by 16 chords per segment.
        const int perSegment = type == PathType::CatmullRom ? 16 : 1;
        float length = 0;
        Vec3 last = pts_.front();
        samples_.push_back({0, 0});
        for (int s = 0; s < segments; ++s) {
            for (int i = 1; i <= perSegment; ++i) {
                const float u = static_cast<float>(s) + static_cast<float>(i) / static_cast<float>(perSegment);
                const Vec3 p = At(u);
                length += Vec3::Distance(last, p);
                last = p;
                samples_.push_back({u, length});
            }
        }
    }

    // Turns a fraction of the length into a point: finds the two samples around the wanted
    // distance and interpolates the parameter between them. On a straight path through x = 0, 3, 4
    // the samples are (0, 0), (1, 3), (2, 4); progress 0.5 wants distance 2, giving parameter 2/3
    // and x = 2, although the first segment is three times as long as the second.
    Vec3 Walk(float progress) const {
        if (pts_.size() < 2) return pts_.empty() ? Vec3{} : pts_.front();
        const float total = samples_.back().distance;
        // All points coincide, so there is no distance to divide by.
        if (total <= 0) return pts_.back();
        // The clamp holds an ease that overshoots at the ends of the path.
        const float want = std::clamp(progress, 0.0f, 1.0f) * total;
        // Finds the first sample at or beyond the wanted distance. The sample before it is
        // strictly nearer, so zero-length stretches from repeated points are skipped.
        auto it = std::lower_bound(samples_.begin(), samples_.end(), want,
                                   [](const Sample& s, float d) { return s.distance < d; });
        if (it == samples_.begin()) return pts_.front();
        if (it == samples_.end()) return pts_.back();
        const Sample& b = *it;
        const Sample& a = *(it - 1);
        const float f = b.distance > a.distance ? (want - a.distance) / (b.distance - a.distance) : 0;
        return At(a.param + (b.param - a.param) * f);
    }

private:
    struct Sample {
        float param;     // segment index plus the fraction within it
        float distance;  // along the path from the start
    };

    // Accepts indices from -1 to n, one beyond each end, as the curve needs a neighbour on both
    // sides of a segment. Needs at least two points, because the mirroring reads the second one
    // from each end.
    Vec3 Point(int i) const {
        const int n = static_cast<int>(pts_.size());
        if (i < 0) return pts_[0] * 2 - pts_[1];  // mirrored ends keep the curve straight there
        if (i >= n) return pts_[n - 1] * 2 - pts_[n - 2];
        return pts_[static_cast<std::size_t>(i)];
    }

    // Evaluates the path at a segment index plus fraction. Needs at least one segment, or the
    // clamp's bounds would cross.
    Vec3 At(float u) const {
        const int segments = static_cast<int>(pts_.size()) - 1;
        // The last sample has u equal to the segment count; the clamp turns that into the last
        // segment with t = 1, which lands on the final point.
        int s = std::clamp(static_cast<int>(std::floor(u)), 0, segments - 1);
        const float t = std::clamp(u - static_cast<float>(s), 0.0f, 1.0f);
        if (type_ == PathType::Linear) return Vec3::Lerp(Point(s), Point(s + 1), t);
        const Vec3 p0 = Point(s - 1), p1 = Point(s), p2 = Point(s + 1), p3 = Point(s + 2);
        const float t2 = t * t, t3 = t2 * t;
        // Uniform Catmull-Rom: t = 0 gives p1 and t = 1 gives p2, so the curve passes through
        // every point, with p0 and p3 only shaping the tangents.
        return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
               0.5f;
    }

    std::vector<Vec3> pts_;
    std::vector<Sample> samples_;
    PathType type_ = PathType::Linear;
};

// 0 -> 1 -> -e -> ... -> 0 with the swings shrinking evenly: `vibrato` swings,
// each segment eased in and out so the turns are smooth.
float PunchShape(float p, int vibrato, float elasticity) {
    // Exactly 0 at both ends, so a punched value returns to its start without rounding residue.
    if (p <= 0 || p >= 1) return 0;
    const int segments = vibrato + 1;
    // Height of turn k; odd turns go forward, even ones back, scaled by elasticity. With vibrato 2
    // and elasticity 0.5 the turns are 0, 1, -0.25, 0, and p = 0.5 falls halfway between the
    // middle two, at 0.375.
    auto point = [&](int k) -> float {
        if (k <= 0 || k >= segments) return 0;
        const float amp = static_cast<float>(vibrato - k + 1) / static_cast<float>(vibrato);
        return k % 2 == 1 ? amp : -amp * elasticity;
    };
    const float u = p * static_cast<float>(segments);
    // For p just below 1 the product can round up to the segment count; the min keeps k on the
    // last segment.
    const int k = std::min(static_cast<int>(u), segments - 1);
    const float f = u - static_cast<float>(k);
    const float smooth = -(std::cos(3.14159265f * f) - 1) / 2;
    return point(k) + (point(k + 1) - point(k)) * smooth;
}

}  // namespace

namespace Tweens {

Tween Float(float from, float to, float duration, std::function<void(float)> onValue, const Object* owner) {
    return MakeTweenerInternal(owner, duration, {}, [from, to, onValue = std::move(onValue)](float e) {
        if (onValue) onValue(from + (to - from) * e);
    });
}

Tween Move(Transform* t, Vec3 to, float duration) {
    return Property(t, to, duration, [](Transform& x) { return x.position(); },
                    [](Transform& x, Vec3 v) { x.SetPosition(v); });
}
namespace {
// One axis of a position, read and written through the given accessors, so a
// tween of x leaves y and z to whatever else moves them.
template <float Vec3::*Axis, Vec3 (Transform::*Get)() const, void (Transform::*Set)(Vec3)>
Tween MoveAxis(Transform* t, float to, float duration) {
    return Property(t, to, duration, [](Transform& x) { return (x.*Get)().*Axis; },
                    [](Transform& x, float v) {
                        // Reads the position afresh at each write; a copy kept from the start
                        // would undo changes made to the other axes meanwhile.
                        Vec3 p = (x.*Get)();
                        p.*Axis = v;
                        (x.*Set)(p);
                    });
}
}  // namespace

Tween MoveX(Transform* t, float to, float duration) {
    return MoveAxis<&Vec3::x, &Transform::position, &Transform::SetPosition>(t, to, duration);
}
Tween MoveY(Transform* t, float to, float duration) {
    return MoveAxis<&Vec3::y, &Transform::position, &Transform::SetPosition>(t, to, duration);
}
Tween LocalMove(Transform* t, Vec3 to, float duration) {
    return Property(t, to, duration, [](Transform& x) { return x.localPosition(); },
                    [](Transform& x, Vec3 v) { x.SetLocalPosition(v); });
}
Tween LocalMoveX(Transform* t, float to, float duration) {
    return MoveAxis<&Vec3::x, &Transform::localPosition, &Transform::SetLocalPosition>(t, to, duration);
}
Tween LocalMoveY(Transform* t, float to, float duration) {
    return MoveAxis<&Vec3::y, &Transform::localPosition, &Transform::SetLocalPosition>(t, to, duration);
}
Tween Scale(Transform* t, Vec3 to, float duration) {
    return Property(t, to, duration, [](Transform& x) { return x.localScale(); },
                    [](Transform& x, Vec3 v) { x.SetLocalScale(v); });
}
Tween Scale(Transform* t, float to, float duration) { return Scale(t, Vec3{to, to, to}, duration); }
Tween Rotate(Transform* t, Vec3 eulerTo, float duration) {
    // Tweens the Euler angles themselves, not a quaternion; nothing here wraps them to the shorter
    // way round.
    return Property(t, eulerTo, duration, [](Transform& x) { return x.eulerAngles(); },
                    [](Transform& x, Vec3 v) { x.SetEulerAngles(v); });
}
Tween LocalRotate(Transform* t, Vec3 eulerTo, float duration) {
    return Property(t, eulerTo, duration, [](Transform& x) { return x.localEulerAngles(); },
                    [](Transform& x, Vec3 v) { x.SetLocalEulerAngles(v); });
}

Tween Path(Transform* t, std::vector<Vec3> points, float duration, PathType type, bool local) {
    auto ref = Ref<Transform>(t);
    // Shared, because the start callback fills the walker and the update callback reads it.
    auto walker = std::make_shared<PathWalker>();
    return MakeTweenerInternal(
        t, duration,
        [ref, walker, points = std::move(points), type, local] {
            // Reads the start position here, when the tween starts, rather than when Path is
            // called. The points must be in the space that `local` selects.
            if (Transform* x = ref.Get()) walker->Build(local ? x->localPosition() : x->position(), points, type);
        },
        [ref, walker, local](float e) {
            // The handle is resolved on each update, so a transform that is gone is skipped.
            Transform* x = ref.Get();
            if (!x) return;
            const Vec3 p = walker->Walk(e);
            if (local) x->SetLocalPosition(p);
            else x->SetPosition(p);
        });
}

// Adds a swinging offset to the scale found at the start. Each update writes start plus offset, so
// errors don't build up, but other changes to the scale are overwritten meanwhile.
Tween PunchScale(Transform* t, Vec3 punch, float duration, int vibrato, float elasticity) {
    auto ref = Ref<Transform>(t);
    auto start = std::make_shared<Vec3>();
    // At least one swing, since PunchShape would otherwise stay at 0 throughout.
    vibrato = std::max(1, vibrato);
    elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    // The ease is linear because PunchShape already smooths each swing; another curve would bunch
    // the swings together in time.
    return MakeTweenerInternal(
               t, duration,
               [ref, start] {
                   if (Transform* x = ref.Get()) *start = x->localScale();
               },
               [ref, start, punch, vibrato, elasticity](float e) {
                   if (Transform* x = ref.Get()) x->SetLocalScale(*start + punch * PunchShape(e, vibrato, elasticity));
               })
        .SetEase(Ease::Linear);
}

Tween Sequence(const Object* owner) { return MakeSequenceInternal(owner); }

int Kill(const Object* target, bool complete) {
    Runtime* rt = Runtime::Current();
    // Without a runtime, a target or a tween manager there is nothing to kill, and the count is 0.
    if (!rt || !target) return 0;
    auto* mgr = rt->FindService<TweenManager>();
    return mgr ? mgr->Kill(target->id(), complete) : 0;
}

int KillAll(bool complete) {
    Runtime* rt = Runtime::Current();
    auto* mgr = rt ? rt->FindService<TweenManager>() : nullptr;
    return mgr ? mgr->KillAll(complete) : 0;
}

bool IsTweening(const Object* target) {
    Runtime* rt = Runtime::Current();
    auto* mgr = rt ? rt->FindService<TweenManager>() : nullptr;
    // Looks tweens up by object id, as Kill does; a null target or a missing manager gives false.
    return mgr && target && mgr->IsTweening(target->id());
}

}  // namespace Tweens
}  // namespace engine
