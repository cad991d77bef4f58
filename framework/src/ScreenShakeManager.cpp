/*
 * Shakes transforms in two independent ways. CameraShaker components register under a tag when
 * they awake, collect overlapping shakes, and each LateUpdate place themselves at a remembered
 * rest pose plus the summed jitter. CameraTool instead drives a single transform from a repeating
 * timer, moving it to random points around its starting position until a budget of steps is used
 * up. Both write positions relative to the stored start, so the movement doesn't drift, and both
 * put the transform back at the end.
 */
#include "framework/ScreenShakeManager.h"

#include <algorithm>
#include <cmath>

#include "UIProps.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "engine/Time.h"

namespace {

struct ShakeRegistry {
    explicit ShakeRegistry(engine::Runtime&) {}
    std::map<std::string, engine::Ref<CameraShaker>> dicData;
};

ShakeRegistry& Registry() { return engine::Runtime::Get().Service<ShakeRegistry>(); }

struct CameraToolState {
    explicit CameraToolState(engine::Runtime&) {}
    float time = 0;
    float dctime = 0;
    float intensity = 0;
    float nwintensity = 0;
    engine::Vec3 oldpos{};
    engine::Ref<engine::Transform> ts;
    TimerHandle te;
    bool _lock = true;
};

CameraToolState& Tool() { return engine::Runtime::Get().Service<CameraToolState>(); }

// Smooth jitter in -1..1: two sines of unrelated speeds.
float Jitter(float t, float seed) {
    constexpr float kTwoPi = 6.2831853f;
    // The weights 0.6 and 0.4 add up to 1, which keeps the sum within the range. The seed shifts
    // both phases, so different seeds give different curves at the same time.
    return 0.6f * std::sin(kTwoPi * t + seed) + 0.4f * std::sin(kTwoPi * 2.37f * t + seed * 1.7f);
}

// Draws points in the enclosing cube until one falls within the sphere, which keeps the spread
// even. The sphere fills about 52 percent of the cube, so two draws are enough on average.
engine::Vec3 InsideUnitSphere() {
    for (;;) {
        const engine::Vec3 p{engine::LooksRandom::Range(-1.0f, 1.0f), engine::LooksRandom::Range(-1.0f, 1.0f),
                             engine::LooksRandom::Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1) return p;
    }
}

}  // namespace

// ---- CameraShaker ------------------------------------------------------------------

void CameraShaker::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    uiprops::GetString(props, "tag", tag);
    // An array with fewer than two entries is ignored and the default stays; a missing third entry
    // means no influence on z.
    if (auto it = props.find("positionInfluence"); it != props.end() && it->is_array() && it->size() >= 2) {
        positionInfluence = {(*it)[0].get<float>(), (*it)[1].get<float>(),
                             it->size() > 2 ? (*it)[2].get<float>() : 0.0f};
    }
    uiprops::GetFloat(props, "rotationInfluence", rotationInfluence);
}

// Awake and OnDestroy both work out the key here, so the tag, or the object's name when the tag is
// empty, has to stay the same between them for the entry to be found again.
std::string CameraShaker::RegistryTag() const { return tag.empty() ? gameObject()->name() : tag; }

void CameraShaker::Awake() { ScreenShakeManager::AddShaker(RegistryTag(), this); }

void CameraShaker::OnDestroy() {
    auto& dic = Registry().dicData;
    // Only the registered shaker takes its tag away, not a refused duplicate.
    if (auto it = dic.find(RegistryTag()); it != dic.end() && (it->second.Get() == this || !it->second))
        dic.erase(it);
    // Destroyed in mid-shake, the transform would otherwise keep its last offset.
    if (shaking_) {
        transform()->SetLocalPosition(restPosition_);
        transform()->SetLocalEulerAngles(restEuler_);
    }
}

void CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime) {
    // The rest pose is taken only when no shake is running. During one the transform is already
    // displaced, and that offset would become the new rest pose.
    if (!shaking_) {
        restPosition_ = transform()->localPosition();
        restEuler_ = transform()->localEulerAngles();
        shaking_ = true;
    }
    Shake s{magnitude, roughness, std::max(0.0f, fadeInTime), std::max(0.0f, fadeOutTime), 0,
            engine::LooksRandom::Range(0.0f, 100.0f), engine::LooksRandom::Range(0.0f, 100.0f), engine::LooksRandom::Range(0.0f, 100.0f)};
    shakes_.push_back(s);
}

void CameraShaker::LateUpdate() {
    if (!shaking_) return;
    const float dt = engine::Time::deltaTime();
    engine::Vec3 offset{};
    float turn = 0;
    for (auto& s : shakes_) {
        s.age += dt;
        float env = 0;
        // The envelope rises during the fade-in and then falls straight to zero, with no plateau.
        // With fade-in 0.1 and fade-out 0.4, age 0.05 gives 0.5, age 0.1 gives 1 and age 0.3 gives
        // 1 - 0.2 / 0.4 = 0.5. A fade-in of 0 never enters the first branch, so nothing is divided
        // by zero.
        if (s.age < s.fadeIn) env = s.age / s.fadeIn;
        else if (s.fadeOut > 0) env = 1 - (s.age - s.fadeIn) / s.fadeOut;
        env = std::clamp(env, 0.0f, 1.0f);
        const float amount = s.magnitude * env;
        // Roughness sets the speed: at 4, t equals the age in seconds and the slower sine makes
        // one turn per second. Negative values count as 0, which holds the jitter still.
        const float t = s.age * std::max(0.0f, s.roughness) * 0.25f;
        offset += engine::Vec3{positionInfluence.x * Jitter(t, s.seedX), positionInfluence.y * Jitter(t, s.seedY),
                               positionInfluence.z * Jitter(t, s.seedX + s.seedY)} *
                  amount;
        turn += rotationInfluence * Jitter(t, s.seedR) * amount;
    }
    std::erase_if(shakes_, [](const Shake& s) { return s.age >= s.fadeIn + s.fadeOut; });
    // When the last shake ends, the exact rest pose is written back. Clearing the flag lets the
    // next shake take a fresh one.
    if (shakes_.empty()) {
        transform()->SetLocalPosition(restPosition_);
        transform()->SetLocalEulerAngles(restEuler_);
        shaking_ = false;
        return;
    }
    transform()->SetLocalPosition(restPosition_ + offset);
    transform()->SetLocalEulerAngles(restEuler_ + engine::Vec3{0, 0, turn});
}

// ---- ScreenShakeManager ----------------------------------------------------------------

void ScreenShakeManager::AddShaker(const std::string& tag, CameraShaker* shaker) {
    auto& dic = Registry().dicData;
    // The first living shaker keeps its tag. An entry whose shaker has been destroyed counts as
    // free and is overwritten.
    if (auto it = dic.find(tag); it != dic.end() && it->second) {
        engine::Log::Error("ScreenShakeManager AddShaker: the tag ->" + tag + "<- is taken; ->" +
                           (shaker ? shaker->gameObject()->Path() : std::string("null")) + "<- is not added");
        return;
    }
    dic[tag] = engine::Ref<CameraShaker>(shaker);
}

void ScreenShakeManager::RemoveShaker(const std::string& tag) { Registry().dicData.erase(tag); }

// Logs an error when there is no living shaker; HasShaker asks the same question without logging.
CameraShaker* ScreenShakeManager::GetShaker(const std::string& tag) {
    auto& dic = Registry().dicData;
    if (auto it = dic.find(tag); it != dic.end())
        if (CameraShaker* s = it->second.Get()) return s;
    engine::Log::Error("ScreenShakeManager GetShaker: no shaker ->" + tag + "<-");
    return nullptr;
}

bool ScreenShakeManager::HasShaker(const std::string& tag) {
    auto& dic = Registry().dicData;
    auto it = dic.find(tag);
    return it != dic.end() && it->second;
}

// ---- CameraTool ----------------------------------------------------------------------

void CameraTool::shake(engine::Transform* ts, float intensity, float time) {
    auto& st = Tool();
    if (st.te) {
        const auto& timers = Timer::m_timers();
        // DestroyTimer logs an error for a timer that is no longer listed, for instance after
        // DestroyAllTimer, hence the search first.
        if (std::find(timers.begin(), timers.end(), st.te) != timers.end()) Timer::DestroyTimer(st.te);
        // Has to come before the new start position is read. Shaking the same transform again
        // would otherwise store a displaced point as its origin.
        if (engine::Transform* old = st.ts.Get(); old && !st._lock) old->SetPosition(st.oldpos);
    }
    // The length is scaled by the strength: intensity 0.5 for time 2 gives a budget of 1, used up
    // in steps of decay.
    st.time = intensity * time;
    st._lock = false;
    st.ts = engine::Ref<engine::Transform>(ts);
    st.dctime = 0;
    st.intensity = intensity;
    // Amount taken off the intensity at each step. With intensity 0.5 and a budget of 1 it is 0.4
    // * decay, so over about 1 / decay steps the intensity falls from 0.5 to about 0.1. The
    // condition avoids dividing by zero.
    st.nwintensity = st.time > 0 && intensity != 0 ? decay / intensity / st.time * 0.2f : 0;
    st.oldpos = ts ? ts->position() : engine::Vec3{};
    st.te = Timer::CallBackOfIntervalTimer(decay, [] { doUpdate(); });
}

void CameraTool::doUpdate() {
    auto& st = Tool();
    engine::Transform* ts = st.ts.Get();
    if (!ts || st._lock) return;
    // Progress is counted in timer steps, not in measured time. The closing step restores the
    // position, and setting the lock makes IsShaking report false.
    if (st.dctime > st.time) {
        st._lock = true;
        ts->SetPosition(st.oldpos);
        if (st.te) Timer::DestroyTimer(st.te);
        st.te.reset();
        return;
    }
    ts->SetPosition(st.oldpos + InsideUnitSphere() * st.intensity);
    st.dctime += decay;
    st.intensity -= st.nwintensity;
}

bool CameraTool::IsShaking() { return !Tool()._lock; }
