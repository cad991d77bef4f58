#pragma once
// A curve through key frames, evaluated with cubic Hermite segments: each key
// has a time, a value and the slopes (value per second) coming in and going
// out. Art tools write curves this way; tweens can use one as their ease.
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving the key
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line and a smooth step between two keys.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // [ { "time": 0, "value": 0, "inTangent": 0, "outTangent": 2 }, ... ];
    // throws std::runtime_error on a malformed key.
    static AnimationCurve FromJson(const nlohmann::json& keys);

    // Keeps the keys sorted by time; a key at an existing time replaces it.
    // Returns the index of the key.
    int AddKey(Keyframe key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
    void RemoveKey(int index);
    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }

    // Before the first key and after the last the curve holds the end value; no
    // keys gives 0. An infinite tangent on either side makes that segment a step
    // (the value jumps at the next key).
    float Evaluate(float time) const;

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
