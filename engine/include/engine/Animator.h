#pragma once
// A small animator: named states, each with a length in seconds and a loop flag,
// one playing at a time, advanced by game time times `speed`. Nothing is drawn
// from it beyond the state's name; code reads how far the state has played.
//
// States come from a JSON resource ("controller" property of the template):
//   { "defaultState": "Idle",
//     "states": [ { "name": "Idle", "length": 1.0, "loop": true },
//                 { "name": "Open", "length": 0.5 } ] }
// or from AddState in code. Playing a state nobody defined logs a warning and
// plays it as kMissingStateSeconds, so code waiting for its end goes on.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/GameObject.h"

namespace engine {

inline constexpr float kMissingStateSeconds = 1.0f;

struct AnimatorStateInfo {
    std::string name;
    float length = 0;
    bool loop = false;
    // Played time over length: 1 at the first end, and it keeps growing (2 after
    // two loops, or past the end of a state that does not loop).
    float normalizedTime = 0;
    bool IsName(const std::string& n) const { return name == n; }
};

class Animator : public Behaviour {
public:
    void Load(const nlohmann::json& props) override;  // "controller", "speed"

    // Reads the states of a controller resource; a missing one logs a warning.
    // Throws std::runtime_error for a malformed file.
    void SetController(const std::string& path);
    void AddState(const std::string& name, float length, bool loop = false);
    bool HasState(const std::string& name) const;
    const std::string& defaultState() const { return defaultState_; }
    void SetDefaultState(const std::string& name) { defaultState_ = name; }

    // Starts `state` at normalizedTime (0 = its start). The layer is accepted
    // for the callers' sake; there is one layer.
    void Play(const std::string& state, int layer = -1, float normalizedTime = 0);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    const std::string& currentState() const { return current_.name; }
    float normalizedTime() const { return GetCurrentAnimatorStateInfo().normalizedTime; }

    float speed() const { return speed_; }
    void SetSpeed(float s) { speed_ = s; }

    // Advances by deltaTime seconds (times speed); Update does it each frame.
    void Update(float deltaTime);

protected:
    void OnEnable() override;
    void Update() override;

private:
    struct State {
        std::string name;
        float length = 0;
        bool loop = false;
    };
    std::vector<State> states_;
    std::string defaultState_;
    std::string controller_;
    AnimatorStateInfo current_;
    double played_ = 0;  // seconds into the state; double so 60 frames of 1/60 s make one
    float startFraction_ = 0;
    float speed_ = 1;
    bool playing_ = false;
};

}  // namespace engine
