#pragma once
// Frame time of the running game. All values come from the current Runtime;
// headless runs step exactly 1/60 s of game and real time per frame.

namespace engine {

struct TimeState {
    double time = 0;               // scaled game time since start, seconds
    double unscaledTime = 0;
    double realtimeSinceStartup = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    double fixedTime = 0;
    long long frameCount = 0;
    int targetFrameRate = 60;
    bool inFixedStep = false;
};

class Time {
public:
    static float deltaTime();          // scaled; fixedDeltaTime inside FixedUpdate
    static float unscaledDeltaTime();
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    static double unscaledTimeAsDouble();
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    static float timeScale();
    static void SetTimeScale(float s);  // clamped to >= 0
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float s);
    static long long frameCount();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
};

}  // namespace engine
