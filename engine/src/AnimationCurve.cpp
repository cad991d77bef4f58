/*
 * Keeps keyframes sorted by time and evaluates between them with cubic Hermite interpolation. The
 * factories and the JSON reader all build through AddKey, whose ordering the binary searches in
 * Evaluate depend on.
 */
#include "engine/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    for (auto& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero; the second key then replaces the first, leaving a constant
    // v1.
    const float slope = t1 == t0 ? 0 : (v1 - v0) / (t1 - t0);
    return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::FromJson(const nlohmann::json& keys) {
    if (!keys.is_array()) throw std::runtime_error("an animation curve is a list of keys");
    AnimationCurve curve;
    for (const auto& k : keys) {
        if (!k.is_object() || !k.contains("time") || !k.contains("value"))
            throw std::runtime_error("a curve key needs \"time\" and \"value\"");
        curve.AddKey(Keyframe{k.at("time").get<float>(), k.at("value").get<float>(), k.value("inTangent", 0.0f),
                              k.value("outTangent", 0.0f)});
    }
    return curve;
}

int AnimationCurve::AddKey(Keyframe key) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    // One key per time: a duplicate overwrites, so no segment has zero length to divide by in
    // Evaluate.
    if (it != keys_.end() && it->time == key.time) {
        *it = key;
    } else {
        it = keys_.insert(it, key);
    }
    return static_cast<int>(it - keys_.begin());
}

void AnimationCurve::RemoveKey(int index) {
    if (index >= 0 && index < length()) keys_.erase(keys_.begin() + index);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    // Written negated so that a NaN time also returns the first value.
    if (!(time > keys_.front().time)) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The two range checks above guarantee a key on each side of time, so next - 1 and next are
    // both valid.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    // An infinite tangent makes a step: the earlier value holds until the next key.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    const float dt = b.time - a.time;
    const float s = (time - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time, so dt scales them to the segment. With flat keys (0,
    // 0) and (2, 1), time 0.5 gives s = 0.25 and the result 0.15625.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
