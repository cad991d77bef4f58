#pragma once
// Camera shakes. CameraShaker is the shake component of a camera: one-shot
// shakes with magnitude, roughness, fade-in and fade-out that add up and
// move the camera about where it stood. Each shaker registers with
// ScreenShakeManager under its tag (its object's name when the tag is
// empty) when it wakes, and unregisters when it goes. The level scene shakes
// the board camera through GetShaker("Main Camera").
//
// CameraTool is a timer-driven shake of any transform that nothing starts.
// All state belongs to the current runtime.
#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "framework/Timer.h"

class CameraShaker : public engine::Behaviour {
public:
    std::string tag;
    // Position offset per unit of magnitude, in world units.
    engine::Vec3 positionInfluence{0.15f, 0.15f, 0};
    // Rotation about z per unit of magnitude, in degrees.
    float rotationInfluence = 0.5f;

    // Starts one shake: it grows to `magnitude` over fadeInTime (at once when
    // 0), then dies away over fadeOutTime; roughness is how fast it jitters.
    void ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);
    int ShakeCount() const { return static_cast<int>(shakes_.size()); }
    // The tag it registers under.
    std::string RegistryTag() const;

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Shake {
        float magnitude, roughness, fadeIn, fadeOut;
        float age = 0;
        float seedX, seedY, seedR;
    };
    std::vector<Shake> shakes_;
    engine::Vec3 restPosition_{};
    engine::Vec3 restEuler_{};
    bool shaking_ = false;
};

class ScreenShakeManager {
public:
    // A taken tag logs an error naming it and the component's object and keeps the first.
    static void AddShaker(const std::string& tag, CameraShaker* shaker);
    static void RemoveShaker(const std::string& tag);
    // The stored shaker, or null after logging an error naming the tag.
    static CameraShaker* GetShaker(const std::string& tag);
    static bool HasShaker(const std::string& tag);
};

class CameraTool {
public:
    static constexpr float decay = 0.01f;
    // Shakes ts around where it stands for intensity x time seconds, every
    // `decay` seconds, losing intensity as it goes.
    static void shake(engine::Transform* ts, float intensity, float time);
    static void doUpdate();
    static bool IsShaking();
};
