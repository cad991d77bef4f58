/*
 * Builds a two-image overlay canvas and runs the coroutines that hide and reveal a scene change.
 * LoadSceneIn starts TransitionAction, which fades the cover in, ends a board if there is one and
 * loads the given scene; LoadSceneOut starts TransitionActionOut, which loads its scene under the
 * cover and fades it away. Both share Fade, m_animCurve, m_isTransition and phase_. The flag marks
 * a running change, while phase_ also spans the gap between the two, staying at Loading until an
 * uncover begins.
 */
#include "lobby/TransitionManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "board/model/GameManage.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/RectTransform.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"

namespace {

constexpr const char* kCoverName = "Transition Image";
constexpr const char* kLogoName = "Transition Image Logo";
constexpr const char* kWhiteSprite = "TransitionSpeite";

engine::RectTransform* MakeRect(const char* name, engine::Transform* parent) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    return go->AddComponent<engine::RectTransform>();
}

// The Filled type is what lets ShowCover make an image appear or vanish through its fill amount.
void SetUp(engine::Image* image, engine::SpritePtr sprite, engine::Color tint) {
    image->SetSprite(std::move(sprite));
    image->SetType(engine::Image::Type::Filled);
    image->SetFillAmount(1);
    image->SetColor(tint);
}

}  // namespace

TransitionManager* TransitionManager::Get() {
    if (FindObjectOfType<TransitionManager>()) return Instance();
    engine::GameObject* go = engine::GameObject::Create(ObjectName);
    return go->AddComponent<TransitionManager>();
}

void TransitionManager::Load(const nlohmann::json& props) {
    SceneSingleton<TransitionManager>::Load(props);
    // A property that is missing or not a number leaves the field's default; the colour needs
    // exactly four entries, so a three-number array is ignored.
    if (auto it = props.find("m_defaultTransDuration"); it != props.end() && it->is_number())
        m_defaultTransDuration = it->get<float>();
    if (auto it = props.find("m_defaultEffectColor"); it != props.end() && it->is_array() && it->size() == 4)
        m_defaultEffectColor = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
    if (auto it = props.find("m_animCurve"); it != props.end()) m_animCurve = engine::AnimationCurve::FromJson(*it);
}

void TransitionManager::OnAwake() { Init(); }

void TransitionManager::Init() {
    engine::GameObject* self = gameObject();
    // A screen overlay above everything, scaled from a 720 x 1280 reference.
    if (!self->GetComponent<engine::RectTransform>()) self->AddComponent<engine::RectTransform>();
    auto* canvas = self->GetComponent<engine::Canvas>() ? self->GetComponent<engine::Canvas>()
                                                        : self->AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::Canvas::RenderMode::ScreenSpaceOverlay);
    canvas->SetSortingOrder(999);
    m_baseCanvas = engine::Ref<engine::Canvas>(canvas);
    auto* scaler = self->GetComponent<engine::CanvasScaler>() ? self->GetComponent<engine::CanvasScaler>()
                                                              : self->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::Canvas::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720, 1280};
    scaler->matchWidthOrHeight = 0.5f;
    scaler->referencePixelsPerUnit = 100;
    m_baseCanvasScaler = engine::Ref<engine::CanvasScaler>(scaler);
    if (!self->GetComponent<engine::GraphicRaycaster>()) self->AddComponent<engine::GraphicRaycaster>();

    m_transitionSprite = engine::Sprite::Load(kWhiteSprite);

    engine::RectTransform* cover = MakeRect(kCoverName, self->transform());
    cover->SetAnchorMin({0, 0});
    cover->SetAnchorMax({1, 1});
    cover->SetPivot({0.5f, 0.5f});
    cover->SetSizeDelta({0, 0});
    cover->SetLocalPosition({0, 0, 0});
    auto* coverImage = cover->gameObject()->AddComponent<engine::Image>();
    SetUp(coverImage, m_transitionSprite, m_defaultEffectColor);
    m_transImage = engine::Ref<engine::Image>(coverImage);

    // As a child of the cover, the logo disappears with it when ShowCover deactivates the cover's
    // object.
    engine::RectTransform* logo = MakeRect(kLogoName, cover);
    logo->SetAnchorMin({0.5f, 0.5f});
    logo->SetAnchorMax({0.5f, 0.5f});
    logo->SetSizeDelta({720, 850});
    logo->SetLocalPosition({0, 0, 0});
    auto* logoImage = logo->gameObject()->AddComponent<engine::Image>();
    SetUp(logoImage, m_transitionSprite, m_defaultEffectColor);
    logoImage->SetRaycastTarget(false);
    m_transLogoImage = engine::Ref<engine::Image>(logoImage);

    ShowCover(false);
}

void TransitionManager::ShowCover(bool on) {
    for (auto* image : {m_transImage.Get(), m_transLogoImage.Get()})
        if (image) image->SetFillAmount(on ? 1.0f : 0.0f);
    // Hidden, the cover takes no touches either.
    if (engine::Image* cover = m_transImage.Get()) cover->gameObject()->SetActive(on);
}

void TransitionManager::SetOpacity(float v) {
    if (engine::Image* cover = m_transImage.Get()) {
        engine::Color c = m_defaultEffectColor;
        c.a = v;
        cover->SetColor(c);
    }
    // With kLogoLag at 0.15, v = 0.5 gives the logo alpha 0.35, and v = 0.1 would give -0.05,
    // which is held at 0. At v = 1 the logo stops at 0.85.
    if (engine::Image* logo = m_transLogoImage.Get()) {
        engine::Color c = m_defaultEffectColor;
        c.a = std::max(0.0f, v - kLogoLag);
        logo->SetColor(c);
    }
}

// The default curve's keys (0, 0) and (1, 1) become (1, 0) and (0, 1); the reversal then restores
// ascending time, so the result falls from 1 to 0.
engine::AnimationCurve TransitionManager::FlipCurve(const engine::AnimationCurve& curve) {
    std::vector<engine::Keyframe> keys;
    for (const auto& k : curve.keys()) keys.push_back({1 - k.time, k.value, -k.inTangent, -k.outTangent});
    std::reverse(keys.begin(), keys.end());
    return engine::AnimationCurve(std::move(keys));
}

// Opacity is set before each wait, so the curve's end is not reached here: with 0.03 s and 20 ms
// frames it is set at 0 and about 0.67 of the way, and the caller must set the final state. A
// duration of zero or less skips the loop and its division.
engine::Routine TransitionManager::Fade(float duration) {
    // Unscaled time: a paused game (time scale 0) still changes scene.
    for (float elapsed = 0; elapsed < duration; elapsed += engine::Time::unscaledDeltaTime()) {
        SetOpacity(m_animCurve.Evaluate(elapsed / duration));
        co_await engine::NextFrame{};
    }
}

void TransitionManager::LoadSceneIn(const std::string& sceneName, engine::SpritePtr sprite) {
    // This test must come before the one on m_isTransition, which is also true during an uncover
    // and would drop the ask.
    if (phase_ == Phase::Uncovering) {
        // The target is already there and the cover is going: this ask is
        // carried out as soon as the screen is clear.
        pendingCover_ = true;
        // Only the latest sprite is kept; sceneName is not, and the later cover loads
        // ApplicationManager::LoadingScene.
        pendingSprite_ = std::move(sprite);
        return;
    }
    // While covering, or in the pass-through scene, the stored target is
    // read later, so the ask has already redirected the change.
    if (m_isTransition || phase_ != Phase::Idle) return;
    if (engine::Image* cover = m_transImage.Get(); cover && sprite) cover->SetSprite(std::move(sprite));
    StartRoutine(TransitionAction(sceneName, m_defaultTransDuration));
}

void TransitionManager::LoadSceneOut(const std::string& sceneName) {
    if (m_isTransition) return;
    StartRoutine(TransitionActionOut(sceneName, m_defaultTransDuration));
}

// The name is taken by value because the coroutine uses it after suspending in Fade, when the
// caller's string may be gone.
engine::Routine TransitionManager::TransitionAction(std::string sceneName, float duration) {
    if (m_isTransition) co_return;
    const int n = engine::Random::Range(1, kLogoCount + 1);
    if (engine::Image* logo = m_transLogoImage.Get()) {
        logo->SetSprite("LoadingScene/loading_img_" + std::to_string(n));
        logo->SetNativeSize();
    }
    m_isTransition = true;
    phase_ = Phase::Covering;
    ShowCover(true);
    SetOpacity(0);
    co_await Fade(duration);
    // Fade stops short of the curve's end, so the end value is set here before the scene is
    // swapped.
    SetOpacity(m_animCurve.Evaluate(1));
    // The level's board goes back to its pools before its scene goes.
    if (GameManage* board = GameManage::Instance()) board->ExitGame();
    engine::Runtime::Get().LoadScene(sceneName);
    // Clearing the flag lets LoadSceneOut through for the next step, while phase Loading still
    // turns LoadSceneIn away.
    m_isTransition = false;
    phase_ = Phase::Loading;
}

engine::Routine TransitionManager::TransitionActionOut(std::string sceneName, float duration) {
    if (m_isTransition) co_return;
    ShowCover(true);
    m_isTransition = true;
    phase_ = Phase::Uncovering;
    engine::Runtime::Get().LoadScene(sceneName);
    co_await engine::WaitForSecondsRealtime{kSettle};
    // Flipped in place, the shared curve makes Fade run from its end value back to its start; the
    // second flip must follow the fade, or the next cover would run backwards.
    m_animCurve = FlipCurve(m_animCurve);
    co_await Fade(duration);
    m_animCurve = FlipCurve(m_animCurve);
    ShowCover(false);
    // The flag and phase are reset before the pending ask is run, since LoadSceneIn would
    // otherwise store it again instead of starting the cover.
    m_isTransition = false;
    phase_ = Phase::Idle;
    if (pendingCover_) {
        pendingCover_ = false;
        LoadSceneIn(ApplicationManager::LoadingScene, std::move(pendingSprite_));
    }
}
