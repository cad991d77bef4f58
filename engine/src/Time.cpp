/*
 * Static access to the clock values in the current runtime's TimeState. The state is looked up on
 * every call, so nothing is held across a change of runtime. Without a runtime the setters do
 * nothing and the getters return fixed defaults: 1 for the time scale, 0.02 for the fixed step, 60
 * for the frame rate, otherwise 0.
 */
#include "engine/Time.h"

#include <algorithm>

#include "engine/Runtime.h"

namespace engine {
namespace {
TimeState* State() {
    Runtime* rt = Runtime::Current();
    return rt ? &rt->time() : nullptr;
}
}  // namespace

float Time::deltaTime() {
    auto* t = State();
    if (!t) return 0;
    // Code called inside a fixed step gets that step's length without having to ask.
    return t->inFixedStep ? t->fixedDeltaTime : t->deltaTime;
}
float Time::unscaledDeltaTime() { auto* t = State(); return t ? t->unscaledDeltaTime : 0; }
float Time::time() { auto* t = State(); return t ? static_cast<float>(t->time) : 0; }
double Time::timeAsDouble() { auto* t = State(); return t ? t->time : 0; }
float Time::unscaledTime() { auto* t = State(); return t ? static_cast<float>(t->unscaledTime) : 0; }
double Time::unscaledTimeAsDouble() { auto* t = State(); return t ? t->unscaledTime : 0; }
float Time::realtimeSinceStartup() { auto* t = State(); return t ? static_cast<float>(t->realtimeSinceStartup) : 0; }
double Time::realtimeSinceStartupAsDouble() { auto* t = State(); return t ? t->realtimeSinceStartup : 0; }
float Time::timeScale() { auto* t = State(); return t ? t->timeScale : 1; }
// A negative scale becomes 0.
void Time::SetTimeScale(float s) { if (auto* t = State()) t->timeScale = std::max(0.0f, s); }
float Time::fixedDeltaTime() { auto* t = State(); return t ? t->fixedDeltaTime : 0.02f; }
// Zero or less is ignored, keeping the old step.
void Time::SetFixedDeltaTime(float s) { if (auto* t = State(); t && s > 0) t->fixedDeltaTime = s; }
long long Time::frameCount() { auto* t = State(); return t ? t->frameCount : 0; }
int Time::targetFrameRate() { auto* t = State(); return t ? t->targetFrameRate : 60; }
void Time::SetTargetFrameRate(int fps) { if (auto* t = State()) t->targetFrameRate = fps; }

}  // namespace engine
