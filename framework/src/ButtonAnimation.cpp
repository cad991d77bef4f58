/*
 * Animates a button's presses, pulses and glow, and runs its click callbacks once the button has
 * scaled back up. A press takes the button-down flag kept in EntryServices, which stops another
 * button from accepting a press until it is released. Pointer up starts the return tweens, and a
 * click frees the flag and queues the callbacks behind one more scale tween. Separately, the
 * ButtonScale global event makes BREATHE and ANIM buttons pulse. Disabling or destroying the
 * button goes through LetGo, so that the flag is not left taken.
 */
#include "framework/ButtonAnimation.h"

#include <stdexcept>

#include "UIProps.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/FrameworkServices.h"
#include "framework/GlobalEvent.h"

namespace {

// The audio table's row "button" names this clip.
constexpr const char* kButtonSound = "button";

// Accepts either the number of an enumerator or its exact, case-sensitive name. A number that is
// not in the list is refused as well, so no value outside the enum gets through.
template <class E>
E ParseEnum(const nlohmann::json& v, const char* key, std::initializer_list<std::pair<const char*, E>> names) {
    if (v.is_number_integer()) {
        const int n = v.get<int>();
        for (const auto& [name, value] : names)
            if (static_cast<int>(value) == n) return value;
    } else if (v.is_string()) {
        for (const auto& [name, value] : names)
            if (v.get<std::string>() == name) return value;
    }
    throw std::runtime_error(std::string("bad \"") + key + "\"");
}

}  // namespace

// A missing "btntype" or "btnstate" keeps the current value. The object paths are only stored here
// and are resolved in Awake.
void ButtonAnimation::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    if (auto it = props.find("btntype"); it != props.end())
        btntype = ParseEnum<BtnType>(*it, "btntype",
                                     {{"STATIC", BtnType::STATIC}, {"BREATHE", BtnType::BREATHE}, {"ANIM", BtnType::ANIM}});
    if (auto it = props.find("btnstate"); it != props.end())
        btnstate = ParseEnum<BtnState>(*it, "btnstate", {{"Nomal", BtnState::Nomal}, {"Disabled", BtnState::Disabled}});
    uiprops::GetString(props, "glowImg", glowPath_);
    uiprops::GetString(props, "Animation", animPath_);
    uiprops::GetString(props, "AnimationStaticName", AnimationStaticName);
    uiprops::GetFloat(props, "UpBtnTime", UpBtnTime);
}

void ButtonAnimation::Awake() {
    // A reference that is already set wins over the path from the props.
    if (!glowImg && !glowPath_.empty())
        if (engine::GameObject* go = uiprops::Resolve(gameObject(), glowPath_))
            glowImg = engine::Ref<engine::Image>(go->GetComponent<engine::Image>());
    if (!Animation && !animPath_.empty())
        if (engine::GameObject* go = uiprops::Resolve(gameObject(), animPath_))
            Animation = engine::Ref<engine::SkeletonGraphic>(go->GetComponent<engine::SkeletonGraphic>());
    GlobalEvent::AddEvent(GameEventEnum::ButtonScale, EventHandle::Of(this, &ButtonAnimation::ReceviceButtonScale));
    registered_ = true;
    // The template's own type: only takes the animation state.
    const std::string idle = AnimationStaticName;
    // Passing the current type makes SetType return right after it overwrites AnimationStaticName
    // with the empty name. That is why the loaded name is saved first and put back afterwards.
    SetType(btntype, "");
    if (AnimationStaticName.empty()) AnimationStaticName = idle;
}

void ButtonAnimation::OnDisable() { LetGo(); }

void ButtonAnimation::OnDestroy() {
    LetGo();
    // The handle is rebuilt from the same object and method that Awake registered. The flag skips
    // the removal if Awake never ran.
    if (registered_)
        GlobalEvent::RemoveEvent(GameEventEnum::ButtonScale, EventHandle::Of(this, &ButtonAnimation::ReceviceButtonScale));
    registered_ = false;
}

engine::AnimationState* ButtonAnimation::animationState() const {
    engine::SkeletonGraphic* anim = Animation.Get();
    return anim && anim->valid() ? &anim->state() : nullptr;
}

// Without a skeleton nothing changes, not even btntype. The name is stored before the type is
// compared, so a call with the current type replaces the name but plays nothing.
void ButtonAnimation::SetType(BtnType type, const std::string& animName) {
    engine::SkeletonGraphic* anim = Animation.Get();
    if (!anim) return;
    AnimationStaticName = animName;
    if (type == btntype) return;
    btntype = type;
    engine::Image* glow = glowImg.Get();
    if (type == BtnType::BREATHE) {
        // Replaces any UpBtnTime loaded from the props. It is the length of the return tweens
        // after a press.
        UpBtnTime = 0.03f;
        engine::Tweens::Scale(transform(), 1.0f, 0.01f);
        if (glow) {
            glow->gameObject()->SetActive(true);
            // The glow starts transparent because the pulse fades it up to 1 and back to 0.
            engine::Tweens::Fade(glow, 0.0f, 0.01f);
        }
    } else {
        UpBtnTime = 0.045f;
        if (glow) glow->gameObject()->SetActive(false);
    }
    // A given name loops on track 0. With no name, STATIC plays "stand" once and the other types
    // leave the running animation as it is.
    if (!AnimationStaticName.empty()) anim->SetAnimation(0, AnimationStaticName, true);
    else if (type == BtnType::STATIC) anim->SetAnimation(0, "stand", false);
}

void ButtonAnimation::ChangeStates(BtnState state) {
    btnstate = state;
    if (state == BtnState::Disabled) LetGo();
}

void ButtonAnimation::ReceviceButtonScale(const ObjectArray&) {
    if (btntype != BtnType::BREATHE && btntype != BtnType::ANIM) return;
    // The glow is switched on even for a disabled button, but the pulse below needs the Nomal
    // state.
    if (engine::Image* glow = glowImg.Get(); glow && !glow->gameObject()->activeSelf()) glow->gameObject()->SetActive(true);
    if (btnstate != BtnState::Nomal) return;
    ButtonPingpong();
}

// Plays one pulse and does not repeat itself: a further one needs another ButtonScale event or the
// release of a BREATHE button. The scale ends at 0.97, not at 1.
void ButtonAnimation::ButtonPingpong() {
    using engine::Ease;
    namespace T = engine::Tweens;
    if (engine::Image* glow = glowImg.Get())
        T::Sequence(glow)
            .Append(T::Fade(glow, 1.0f, scaleTime1).SetEase(Ease::InSine))
            .Append(T::Fade(glow, 0.0f, scaleTime2).SetEase(Ease::OutQuad));
    // The glow pulses even during a press, but the scale is left alone then, as a second scale
    // sequence would fight the press and return tweens.
    if (isPointDown || isPointDownCheck) return;
    engine::Transform* t = transform();
    T::Sequence(t)
        .Append(T::Scale(t, engine::Vec3{1.04f, 1.04f, 1}, scaleTime1).SetEase(Ease::InSine))
        .Append(T::Scale(t, engine::Vec3{0.97f, 0.97f, 1}, scaleTime2).SetEase(Ease::OutQuad));
}

void ButtonAnimation::OnPointerDown(engine::PointerEventData&) {
    if (btnstate == BtnState::Nomal) {
        // isPointDownCheck stays set until the return tween ends, so a press made while the button
        // is still settling is ignored.
        if (isPointDown || isPointDownCheck) return;
        EntryServices& entry = FrameworkServices::Entry();
        if (!entry.IsButtonDown()) {
            entry.SetButtonDown(true);
            holdsLatch_ = true;
            isCallBack = true;
            isPointDown = true;
            isPointDownCheck = true;
            lastInvokeTime = engine::Time::time();
            // Stops a running pulse, which would otherwise keep writing the scale against the
            // press tween.
            engine::Tweens::Kill(transform());
            engine::Tweens::Scale(transform(), engine::Vec3{0.9f, 0.9f, 1}, 0.1f);
            return;
        }
    }
    // Reached when the button is disabled or the shared flag is already taken. A click that
    // follows then runs no callbacks.
    isCallBack = false;
}

void ButtonAnimation::OnPointerUp(engine::PointerEventData&) {
    if (btnstate != BtnState::Nomal) {
        isCallBack = false;
        return;
    }
    isPointDown = false;
    // The tweens can outlive the button, so their callbacks hold a checked reference and not a
    // bare this.
    engine::Ref<ButtonAnimation> self(this);
    engine::Tween back = engine::Tweens::Scale(transform(), 1.0f, UpBtnTime);
    if (btntype == BtnType::BREATHE)
        back.OnComplete([self] {
            if (ButtonAnimation* b = self.Get()) b->ButtonPingpong();
        });
    // The end of this rotation also serves as the end of the settling time: only then is
    // isPointDownCheck cleared and a new press accepted.
    engine::Tweens::LocalRotate(transform(), engine::Vec3{0, 0, 0}, UpBtnTime).OnComplete([self] {
        if (ButtonAnimation* b = self.Get()) {
            b->isPointDown = false;
            b->isPointDownCheck = false;
        }
    });
}

void ButtonAnimation::OnPointerExit(engine::PointerEventData&) {
    if (btnstate == BtnState::Nomal) ReleaseLatch();
    else isCallBack = false;
}

void ButtonAnimation::OnPointerClick(engine::PointerEventData&) {
    if (btnstate == BtnState::Nomal) {
        AudioPlayManager::PlaySFX2D(kButtonSound);
        // The sound plays for any click in the Nomal state, but the callbacks need a press that
        // OnPointerDown accepted.
        if (isCallBack) {
            engine::Ref<ButtonAnimation> self(this);
            engine::Tweens::Scale(transform(), 1.0f, UpBtnTime).OnComplete([self] {
                ButtonAnimation* b = self.Get();
                // A button disabled meanwhile drops its pending click.
                if (!b || b->btnstate != BtnState::Nomal) return;
                b->m_OnClick.InvokeEach([b](const auto& call) {
                    // Each callback has its own try block, so one that throws a std::exception is
                    // logged and the rest still run.
                    try {
                        call();
                    } catch (const std::exception& e) {
                        engine::Log::Error(b->gameObject()->Path() + " ButtonAnimation click: " + e.what());
                    }
                });
            });
        }
        ReleaseLatch();
    }
    // Clearing this does not cancel the click queued above, because the tween's callback checks
    // btnstate and not isCallBack.
    isCallBack = false;
}

void ButtonAnimation::ReleaseLatch() {
    FrameworkServices::Entry().SetButtonDown(false);
    holdsLatch_ = false;
}

// Can be called repeatedly: once the flags are cleared, a second call, as when OnDestroy follows
// OnDisable, changes nothing more.
void ButtonAnimation::LetGo() {
    // The shared flag is released only if this button took it, so disabling an idle button does
    // not end a press on another one.
    if (holdsLatch_) ReleaseLatch();
    isCallBack = false;
    if (isPointDown || isPointDownCheck) {
        // A press cut short would otherwise leave the button small and settling.
        engine::Tweens::Kill(transform());
        transform()->SetLocalScale({1, 1, 1});
        transform()->SetLocalEulerAngles({0, 0, 0});
    }
    // Cleared by hand, since the return tween that normally does it may have been killed above or
    // never started.
    isPointDown = false;
    isPointDownCheck = false;
}
