/*
 * Gives windows their shared behaviour: template loading, enter, pause and exit routines, refresh
 * on global events, and slides of a named child. Load keeps only the paths of the mask and root
 * objects, and ResolveRefs turns them into references later. The routines report through
 * animComplete, handing it the window together with the caller's callBack and objects. Event keys
 * are recorded in m_EventNames so that RemoveAllListener can undo each binding. The MoveIn and
 * MoveOut methods work out positions and leave the playing to Slide.
 */
#include "framework/UIWindowBase.h"

#include <stdexcept>

#include "UIProps.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/UIManager.h"

namespace {

// The audio table's row "button" names this clip.
constexpr const char* kButtonSound = "button";

UIType ParseUIType(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        const int n = v.get<int>();
        // The range is checked before the cast, which would itself take a number that matches no
        // layer.
        if (n < 0 || n > 4) throw std::runtime_error("\"m_UIType\" must be 0..4");
        return static_cast<UIType>(n);
    }
    // Names must match exactly, including case; other text falls through to the throw at the end.
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s == "GameUI") return UIType::GameUI;
        if (s == "Fixed") return UIType::Fixed;
        if (s == "Normal") return UIType::Normal;
        if (s == "TopBar") return UIType::TopBar;
        if (s == "PopUp") return UIType::PopUp;
    }
    throw std::runtime_error("\"m_UIType\" must be GameUI, Fixed, Normal, TopBar or PopUp");
}

// One leg of a slide. The position is absolute, not an offset from the leg before it.
struct SlideStep {
    engine::Vec2 to;
    float duration;
    engine::Ease ease;
};

}  // namespace

void UIWindowBase::Load(const nlohmann::json& props) {
    UIBase::Load(props);
    uiprops::GetString(props, "cameraKey", cameraKey);
    // This member skips the uiprops getters, so an explicit null reaches ParseUIType and throws,
    // while null is ignored for the texts around it.
    if (auto it = props.find("m_UIType"); it != props.end()) m_UIType = ParseUIType(*it);
    uiprops::GetString(props, "m_bgMask", bgMaskPath_);
    uiprops::GetString(props, "m_uiRoot", uiRootPath_);
}

void UIWindowBase::ResolveRefs() {
    if (refsResolved_) return;
    // Set before the lookups, so they run once and a path that led nowhere is not tried again.
    // References that are already set are kept.
    refsResolved_ = true;
    if (!bgMaskPath_.empty() && !m_bgMask) m_bgMask = engine::Ref<engine::GameObject>(uiprops::Resolve(gameObject(), bgMaskPath_));
    if (!uiRootPath_.empty() && !m_uiRoot) m_uiRoot = engine::Ref<engine::GameObject>(uiprops::Resolve(gameObject(), uiRootPath_));
}

// ---- animations ------------------------------------------------------------------

engine::Routine UIWindowBase::EnterAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs) {
    ResolveRefs();
    if (engine::GameObject* root = m_uiRoot.Get()) {
        engine::Transform* t = root->transform();
        // A short pulse of 0.24 seconds in all that ends at scale 1. The routine does not wait for
        // it, and a window without a root object skips it.
        engine::Tweens::Sequence(t)
            .Append(engine::Tweens::Scale(t, 1.01f, 0.1f))
            .Append(engine::Tweens::Scale(t, 0.99f, 0.08f))
            .Append(engine::Tweens::Scale(t, 1.0f, 0.06f).SetEase(engine::Ease::OutCubic));
    }
    // The window counts as shown while it still settles.
    OnShow();
    // Called after OnShow, so whoever receives it meets a window that has already been shown.
    if (animComplete) animComplete(this, callBack, objs);
    co_return;
}

engine::Routine UIWindowBase::PauserAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs) {
    // The callback runs while the window is still active; hiding comes last.
    if (animComplete) animComplete(this, callBack, objs);
    Hide();
    co_return;
}

engine::Routine UIWindowBase::ExitAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs) {
    // The base version has no motion and only reports completion. It neither hides nor destroys
    // the window.
    if (animComplete) animComplete(this, callBack, objs);
    co_return;
}

engine::Routine UIWindowBase::StandardEnterAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs) {
    // The qualified name runs this class's own EnterAnim, so a derived EnterAnim can call this
    // method without ending up in itself again. The wait below is for the end of the frame, not
    // for the started routine.
    StartRoutine(UIWindowBase::EnterAnim(std::move(animComplete), std::move(callBack), std::move(objs)));
    co_await engine::WaitForEndOfFrame{};
}

engine::Routine UIWindowBase::StandardPauserAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs) {
    // The arguments are moved into the started routine, so they must not be used after this line.
    StartRoutine(UIWindowBase::PauserAnim(std::move(animComplete), std::move(callBack), std::move(objs)));
    co_await engine::WaitForEndOfFrame{};
}

engine::Routine UIWindowBase::StandardExitAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs) {
    StartRoutine(UIWindowBase::ExitAnim(std::move(animComplete), std::move(callBack), std::move(objs)));
    co_await engine::WaitForEndOfFrame{};
}

// ---- hooks -----------------------------------------------------------------------

void UIWindowBase::OnClickClose() { UIManager::CloseUIWindow(this, true); }

void UIWindowBase::OnClickNull() {
    AudioPlayManager::PlaySFX2D(kButtonSound, false, 1);
    OnClickClose();
}

void UIWindowBase::Show() { gameObject()->SetActive(true); }
void UIWindowBase::Hide() { gameObject()->SetActive(false); }

void UIWindowBase::RemoveAllListener() {
    UIBase::RemoveAllListener();
    // The handle is built from the same object and method as in AddEventListener, which is how the
    // binding is found again.
    for (const auto& key : m_EventNames) GlobalEvent::RemoveEvent(key, EventHandle::Of(this, &UIWindowBase::Refresh));
    // AddEventListener skips keys that are listed here, so without this a window could not bind
    // them again later.
    m_EventNames.clear();
}

void UIWindowBase::Refresh(const ObjectArray&) {
    // Outside listeners hear of the refresh before the window's own OnRefresh runs. The event's
    // arguments are not passed on.
    UISystemEvent::Dispatch(this, UIEvent::OnRefresh);
    OnRefresh();
}

// A key that is already listed is ignored, so one event does not refresh the window twice.
void UIWindowBase::AddEventListener(const EventKey& key) {
    for (const auto& k : m_EventNames)
        if (k == key) return;
    m_EventNames.push_back(key);
    GlobalEvent::AddEvent(key, EventHandle::Of(this, &UIWindowBase::Refresh));
}

// ---- slides ----------------------------------------------------------------------

namespace {

// One sequence on the child's anchored position; `start` (when given) is
// where it jumps first.
void Slide(UIWindowBase* window, engine::RectTransform* rt, const engine::Vec2* start,
           std::initializer_list<SlideStep> steps, bool hideAtEnd) {
    // Stops tweens still running on this rect, which would otherwise pull at the same position as
    // the new ones.
    engine::Tweens::Kill(rt);
    // The jump happens at once, before the sequence plays. Without a start the child leaves from
    // where it is.
    if (start) rt->SetAnchoredPosition(*start);
    engine::Tween seq = engine::Tweens::Sequence(rt);
    for (const auto& s : steps) seq.Append(engine::Tweens::AnchorPos(rt, s.to, s.duration).SetEase(s.ease));
    if (hideAtEnd) {
        // The window can be destroyed before the sequence ends. The callback therefore holds a Ref
        // and skips Hide when that has become empty.
        engine::Ref<UIWindowBase> ref(window);
        seq.AppendCallback([ref] {
            if (UIWindowBase* w = ref.Get()) w->Hide();
        });
    }
}

}  // namespace

void UIWindowBase::MoveInByUp(const std::string& name, float time) {
    // The child drops in from 1000 above p, dips 10 below it, rises 10 above it and settles, in
    // time + 0.29 seconds. With p at y = 50 the heights are 1050, 50, 40, 60 and 50.
    const engine::Vec2 p = GetObjectPostion(name), start = p + engine::Vec2{0, 1000};
    Slide(this, GetUIRect(name), &start,
          {{p, time, engine::Ease::InOutBack},
           {p + engine::Vec2{0, -10}, 0.1f, engine::Ease::OutBack},
           {p + engine::Vec2{0, 10}, 0.1f, engine::Ease::OutBack},
           {p, 0.09f, engine::Ease::Linear}},
          false);
}

void UIWindowBase::MoveInByDown(const std::string& name, float time) {
    // The mirror of MoveInByUp: it comes from 1000 below, so the first overshoot goes upwards.
    const engine::Vec2 p = GetObjectPostion(name), start = p - engine::Vec2{0, 1000};
    Slide(this, GetUIRect(name), &start,
          {{p, time, engine::Ease::InOutBack},
           {p + engine::Vec2{0, 10}, 0.1f, engine::Ease::OutBack},
           {p - engine::Vec2{0, 10}, 0.1f, engine::Ease::OutBack},
           {p, 0.09f, engine::Ease::Linear}},
          false);
}

void UIWindowBase::MoveInByLeft(const std::string& name, float time) {
    // Overshoots to the right first, in the direction of travel. The last leg takes 0.1 seconds,
    // so the whole slide lasts time + 0.3.
    const engine::Vec2 p = GetObjectPostion(name), start = p - engine::Vec2{1000, 0};
    Slide(this, GetUIRect(name), &start,
          {{p, time, engine::Ease::InOutBack},
           {p + engine::Vec2{10, 0}, 0.1f, engine::Ease::OutBack},
           {p - engine::Vec2{10, 0}, 0.1f, engine::Ease::OutBack},
           {p, 0.1f, engine::Ease::Linear}},
          false);
}

void UIWindowBase::MoveInByRigth(const std::string& name, float time) {
    // Comes from 1000 to the right, with both overshoots swapped to suit.
    const engine::Vec2 p = GetObjectPostion(name), start = p + engine::Vec2{1000, 0};
    Slide(this, GetUIRect(name), &start,
          {{p, time, engine::Ease::InOutBack},
           {p - engine::Vec2{10, 0}, 0.1f, engine::Ease::OutBack},
           {p + engine::Vec2{10, 0}, 0.1f, engine::Ease::OutBack},
           {p, 0.1f, engine::Ease::Linear}},
          false);
}

void UIWindowBase::MoveOutByUp(const std::string& name, float time) {
    // A step of 10 the other way comes before the exit, so the slide lasts time + 0.1 seconds. The
    // window stays active afterwards.
    const engine::Vec2 p = GetObjectPostion(name);
    Slide(this, GetUIRect(name), nullptr,
          {{p - engine::Vec2{0, 10}, 0.1f, engine::Ease::OutBack}, {p + engine::Vec2{0, 1000}, time, engine::Ease::Linear}},
          false);
}

void UIWindowBase::MoveOutByDown(const std::string& name, float time) {
    // Travels 1200 downwards, where the other exits travel 1000.
    const engine::Vec2 p = GetObjectPostion(name);
    Slide(this, GetUIRect(name), nullptr,
          {{p + engine::Vec2{0, 10}, 0.1f, engine::Ease::OutBack}, {p - engine::Vec2{0, 1200}, time, engine::Ease::Linear}},
          false);
}

void UIWindowBase::MoveOutByLeft(const std::string& name, float time) {
    // With p at x = 200 the child goes to 210 and then to -800.
    const engine::Vec2 p = GetObjectPostion(name);
    Slide(this, GetUIRect(name), nullptr,
          {{p + engine::Vec2{10, 0}, 0.1f, engine::Ease::OutBack}, {p - engine::Vec2{1000, 0}, time, engine::Ease::Linear}},
          false);
}

void UIWindowBase::MoveOutByRigth(const std::string& name, float time) {
    // Of the slides here, this one alone passes true to Slide, so the whole window, not just the
    // child, is hidden once the child is out.
    const engine::Vec2 p = GetObjectPostion(name);
    Slide(this, GetUIRect(name), nullptr,
          {{p - engine::Vec2{10, 0}, 0.1f, engine::Ease::OutBack}, {p + engine::Vec2{1000, 0}, time, engine::Ease::Linear}},
          true);
}

// ---- UIStyleComponent ------------------------------------------------------------

void UIStyleComponent::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    // An id that is absent or null in the template leaves its field unchanged.
    uiprops::GetString(props, "m_styleID", m_styleID);
    uiprops::GetString(props, "m_languageID", m_languageID);
}
