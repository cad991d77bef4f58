/*
 * Times named states for a game object without moving anything itself. SetController reads the
 * states from a JSON file into states_. Play copies one of them into current_, Update adds scaled
 * time to played_, and GetCurrentAnimatorStateInfo turns that time into a fraction of the state's
 * length. OnEnable starts the default state if none has been played.
 */
#include "engine/Animator.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Time.h"

namespace engine {

void Animator::Load(const nlohmann::json& props) {
    speed_ = props.value("speed", speed_);
    if (auto it = props.find("controller"); it != props.end()) SetController(it->get<std::string>());
}

void Animator::SetController(const std::string& path) {
    controller_ = path;
    auto text = Resources::LoadText(path);
    if (!text) {
        Log::Warning("animator controller ->" + path + "<- not found");
        return;
    }
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text->text);
        for (const auto& s : root.at("states"))
            AddState(s.at("name").get<std::string>(), s.at("length").get<float>(), s.value("loop", false));
        // Without "defaultState" the first state in states_ is taken. AddState merges by name and
        // nothing here clears the list, so that may be one added before this file.
        defaultState_ = root.value("defaultState", states_.empty() ? std::string() : states_.front().name);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("bad animator controller ->" + text->file.string() + "<-: " + e.what());
    }
}

void Animator::AddState(const std::string& name, float length, bool loop) {
    // A negative or NaN length fails the comparison and becomes 0.
    const float len = length > 0 ? length : 0;
    for (auto& s : states_)
        if (s.name == name) {
            s.length = len;
            s.loop = loop;
            return;
        }
    states_.push_back({name, len, loop});
    if (defaultState_.empty()) defaultState_ = name;
}

bool Animator::HasState(const std::string& name) const {
    return std::any_of(states_.begin(), states_.end(), [&](const State& s) { return s.name == name; });
}

void Animator::Play(const std::string& state, int /*layer*/, float normalizedTime) {
    auto it = std::find_if(states_.begin(), states_.end(), [&](const State& s) { return s.name == state; });
    if (it == states_.end()) {
        Log::Warning("animator state ->" + state + "<- not found on ->" +
                     (gameObject() ? gameObject()->Path() : std::string("?")) + "<-; it plays " +
                     std::to_string(kMissingStateSeconds) + " s");
        current_ = {state, kMissingStateSeconds, false, 0};
    } else {
        current_ = {it->name, it->length, it->loop, 0};
    }
    // Kept in seconds: 0.5 of a 2 s state starts at 1 s.
    played_ = static_cast<double>(normalizedTime) * current_.length;
    // With a length of 0 the product above is 0, so the fraction is kept apart.
    startFraction_ = normalizedTime;
    playing_ = true;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int /*layer*/) const {
    AnimatorStateInfo info = current_;
    if (!playing_) return info;
    // A zero-length state is over at once.
    info.normalizedTime = current_.length > 0 ? static_cast<float>(played_ / current_.length)
                                              : std::max(startFraction_, 1.0f);
    return info;
}

void Animator::Update(float deltaTime) {
    // Not wrapped at the end: 5 s into a 2 s state reads as 2.5, looping or not.
    if (playing_) played_ += static_cast<double>(deltaTime) * speed_;
}

void Animator::OnEnable() {
    if (!playing_ && !defaultState_.empty()) Play(defaultState_);
}

void Animator::Update() { Update(Time::deltaTime()); }

}  // namespace engine
