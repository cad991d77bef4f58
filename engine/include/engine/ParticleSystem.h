#pragma once
// A stand-in for particle effects: each emission is a short burst of dots that
// fly out from the object and fade. Timing follows the real thing: after Play
// and startDelay, emission runs for `duration` seconds (again and again when
// looping); isPlaying stays true until the last dot of the last emission has
// lived startLifetime, or until Stop.
#include <vector>

#include "engine/Render.h"

namespace engine {

class ParticleSystem : public Renderer {
public:
    // Play, Stop and Clear act on the child systems too unless told otherwise.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    void Clear(bool withChildren = true);
    void Pause(bool withChildren = true);
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && dots_.empty(); }
    // Playing, or still showing dots (of itself or, with children, of them).
    bool IsAlive(bool withChildren = true) const;
    float time() const { return static_cast<float>(elapsed_); }
    int particleCount() const { return static_cast<int>(dots_.size()); }

    float duration = 1.0f;
    bool loop = false;
    float startDelay = 0;
    float startLifetime = 0.6f;
    Color startColor{1, 1, 0.8f, 1};
    float startSize = 0.12f;   // world units
    float startSpeed = 1.5f;   // world units per second
    int burstCount = 12;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    // The emission module: switched off, the system plays its timeline but
    // sends out nothing. rateOverTime is particles per second; 0 means the
    // system only bursts (the burst count), and a play time of such a system
    // is its particles' lifetime alone.
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10;
    } emission;

    void Draw(DrawContext& ctx) override;
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Update() override;

private:
    struct Dot {
        Vec2 origin, velocity;
        float age;
    };
    void Emit();
    template <class F>
    void ForTree(bool withChildren, F&& f);

    bool playing_ = false;
    bool paused_ = false;
    double elapsed_ = 0;       // since Play, delay included
    double nextEmit_ = 0;      // elapsed time of the next burst
    std::vector<Dot> dots_;
    unsigned seed_ = 0x9e3779b9u;
};

}  // namespace engine
