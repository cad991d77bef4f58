#pragma once
// The press, click and breathing behaviour of animated buttons. A press
// shrinks the button (only one animated button can be held at a time: the
// entry's latch, FrameworkServices::Entry().IsButtonDown), a release springs
// it back, and a click that began with a press here runs m_OnClick once the
// button is back at full size. Breathing and animated buttons swell and
// shrink on every ButtonScale event of the lobby, their glow fading in and
// out.
//
// The latch is let go whenever the button that holds it is disabled (the
// component or BtnState::Disabled), hidden or destroyed, so a press that
// never saw its release cannot leave every animated button dead.
//
// Template properties: "btntype" (STATIC, BREATHE, ANIM or 0..2),
// "btnstate" (Nomal, Disabled or 0..1), "glowImg" and "Animation" (paths of
// an Image and a SkeletonGraphic), "AnimationStaticName", "UpBtnTime".
#include <cstdint>
#include <string>

#include "engine/Delegate.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/Skeleton.h"
#include "framework/Timer.h"

enum class BtnType : std::int32_t { STATIC = 0, BREATHE = 1, ANIM = 2 };
enum class BtnState : std::int32_t { Nomal = 0, Disabled = 1 };

class ButtonAnimation : public engine::Behaviour,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerExitHandler,
                        public engine::IPointerClickHandler {
public:
    // Seconds of the swell and of the shrink of one breath, shared by all
    // buttons (the lobby sends ButtonScale every scaleTime1 + scaleTime2).
    static constexpr float scaleTime1 = 0.5f;
    static constexpr float scaleTime2 = 0.7f;

    BtnType btntype = BtnType::STATIC;
    BtnState btnstate = BtnState::Nomal;
    engine::Ref<engine::Image> glowImg;
    engine::Ref<engine::SkeletonGraphic> Animation;
    std::string AnimationStaticName;
    engine::Delegate<> m_OnClick;
    bool isCallBack = false;
    bool isPointDown = false;
    bool isPointDownCheck = false;
    float lastInvokeTime = 0;
    float UpBtnTime = 0.1f;

    // The animation state of Animation (null without one).
    engine::AnimationState* animationState() const;

    // Switches the style and the idle animation (nothing without Animation).
    void SetType(BtnType type, const std::string& animName);
    // Disabled ignores presses and clicks and drops a pending click.
    void ChangeStates(BtnState state);
    // One breath: the glow fades in and out; the button swells and shrinks
    // unless it is pressed or settling.
    void ButtonPingpong();
    // The ButtonScale event's handler.
    void ReceviceButtonScale(const ObjectArray& objs);

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;

    // True while this button holds the entry's latch.
    bool holdsLatch() const { return holdsLatch_; }

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ReleaseLatch();
    void LetGo();
    std::string glowPath_, animPath_;
    bool holdsLatch_ = false;
    bool registered_ = false;
};
