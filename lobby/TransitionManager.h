#pragma once
// The transition overlay: a full-screen picture with a logo, drawn above
// everything, that fades in to cover a scene change and fades out once the
// next scene is there. Covering ends by tearing down a level's board (when
// one exists) and loading the pass-through scene; the pass-through scene asks
// for the uncover, which loads the target and fades the cover away.
//
// Asks that arrive while a change is under way: one made while the screen
// is being covered (or the pass-through scene runs) only redirects the
// change, since the target is read when the pass-through scene ends; one
// made while the cover fades away is kept and carried out right after.
//
// One overlay lives for the run. It is the first scene's, found on first use
// and kept across scene changes; a run that starts elsewhere makes one with
// the defaults below.
#include <string>

#include "engine/AnimationCurve.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "framework/Singleton.h"

class TransitionManager : public SceneSingleton<TransitionManager> {
public:
    static constexpr const char* ObjectName = "TransitionManager";
    static constexpr int kLogoCount = 6;
    // The logo trails the cover by this much opacity.
    static constexpr float kLogoLag = 0.15f;
    // Seconds the uncover waits after loading the target.
    static constexpr float kSettle = 0.1f;

    enum class Phase { Idle, Covering, Loading, Uncovering };

    TransitionManager() { isDontDestroy = true; }

    float m_defaultTransDuration = 0.03f;
    engine::Color m_defaultEffectColor{1, 1, 1, 1};
    engine::AnimationCurve m_animCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    bool m_isTransition = false;
    engine::Ref<engine::Canvas> m_baseCanvas;
    engine::Ref<engine::CanvasScaler> m_baseCanvasScaler;
    engine::Ref<engine::Image> m_transImage;
    engine::Ref<engine::Image> m_transLogoImage;
    engine::SpritePtr m_transitionSprite;

    // The overlay in the loaded scenes, or a new persistent one.
    static TransitionManager* Get();

    // Covers the screen with `sprite`, then loads `sceneName`.
    void LoadSceneIn(const std::string& sceneName, engine::SpritePtr sprite);
    // Loads `sceneName` at once, then fades the cover away.
    void LoadSceneOut(const std::string& sceneName);

    Phase phase() const { return phase_; }
    // A curve mirrored in time: each key's time t becomes 1 - t and its slopes
    // change sign.
    static engine::AnimationCurve FlipCurve(const engine::AnimationCurve& curve);

    void Load(const nlohmann::json& props) override;

protected:
    void OnAwake() override;

private:
    void Init();
    void SetOpacity(float v);
    void ShowCover(bool on);
    engine::Routine Fade(float duration);
    engine::Routine TransitionAction(std::string sceneName, float duration);
    engine::Routine TransitionActionOut(std::string sceneName, float duration);

    Phase phase_ = Phase::Idle;
    bool pendingCover_ = false;
    engine::SpritePtr pendingSprite_;
};
