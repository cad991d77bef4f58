/*
 * Moves a rectangle sideways from mouse input read each frame. A press is either taken or marked
 * as ignored until its release; a taken one drags the view and measures its speed, and after
 * release that speed carries the glide until it fades or meets the limit. Swings and re-centring
 * move the same rectangle by tweens and set onAnim, which keeps new presses out until they
 * complete.
 */
#include "lobby/DragScroll.h"

#include <cmath>
#include <string>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/UIManager.h"
#include "lobby/LevelScene.h"

namespace {
engine::RectTransform* RectOf(const engine::Behaviour* b) {
    return b->gameObject()->GetComponent<engine::RectTransform>();
}
}  // namespace

bool DragScroll::IsEnabled() const {
    const LevelScene* lobby = LevelScene::Instance();
    return lobby && lobby->selectBtnIndex == LevelScene::EMPage::LifeBox && enabled1;
}

float DragScroll::X() const {
    const engine::RectTransform* rect = RectOf(this);
    return rect ? rect->anchoredPosition().x : 0.0f;
}

void DragScroll::SetX(float x) {
    if (engine::RectTransform* rect = RectOf(this)) rect->SetAnchoredPosition({x, rect->anchoredPosition().y});
}

void DragScroll::Update() {
    const engine::Vec3 mouse3 = engine::Input::mousePosition();
    const engine::Vec2 mouse{mouse3.x, mouse3.y};
    const float dt = engine::Time::deltaTime();
    if (engine::Input::GetMouseButtonDown(0)) {
        bool ignore = onAnim || !IsEnabled() || UIManager::IsHasUIShowing();
        // Stops a glide still running when dragging isn't allowed. A press ignored for another
        // reason keeps the speed, so the glide goes on after the release.
        if (!IsEnabled()) speed = 0;
        if (!ignore && touchedStoryControl) {
            engine::Vec3 world = mouse3;
            if (const engine::Camera* camera = engine::Camera::main()) world = camera->ScreenToWorldPoint(mouse3);
            if (touchedStoryControl(world)) {
                engine::Log::Info("check touch fresh,id:" + std::to_string(gameObject()->id().slot));
                ignore = true;
            }
        }
        if (ignore) {
            // Marks the whole press, so the held and release branches skip it too.
            currTouchId = 1;
        } else {
            speed = 0;
            preveMouse = mouse;
            touchStartFlag = true;
        }
    } else if (engine::Input::GetMouseButton(0)) {
        if (currTouchId == 1) return;
        const float delta = (mouse.x - preveMouse.x) * 0.6f;
        preveMouse = mouse;
        // A pointer step of 10 moves the view 6 units; over 0.02 s that is a speed of 300. A
        // pointer held still before release brings it back to 0. The check guards the division
        // when no time has passed.
        if (dt > 0) speed = delta / dt;
        const float x = X();
        // A step that would reach the limit is dropped, not shortened: at 98 with MaxMv 100, a
        // step of 6 leaves the view at 98.
        if (std::fabs(x + delta) < MaxMv) SetX(x + delta);
        // Tests the position from before this frame's step; the flag is cleared so that one touch
        // reports only once.
        if (std::fabs(x) > 2 && touchStartFlag) {
            touchStartFlag = false;
            engine::Log::Info("Dragscroll run evt onscrolling");
            onScrolling.Invoke();
        }
    } else if (engine::Input::GetMouseButtonUp(0)) {
        if (currTouchId == 1) {
            currTouchId = -1;
            return;
        }
        engine::Log::Info("Dragscroll run evt onscrollend");
        // With speed left, the end is reported later by the glide branch, which starts on the next
        // frame.
        if (speed == 0) onScrollEnd.Invoke();
    } else if (speed != 0) {
        const float next = X() + speed * dt;
        // Slows by a tenth per frame, not per second. From 300 at 0.02 s a frame, the steps are 6,
        // 5.4, 4.86 and so on, about 60 units in total.
        speed *= 0.9f;
        if (std::fabs(speed) < 0.2f) {
            speed = 0;
            onScrollEnd.Invoke();
        }
        if (std::fabs(next) < MaxMv) {
            SetX(next);
        } else {
            speed = 0;
            onScrollEnd.Invoke();
        }
    }
}

void DragScroll::Swing(std::initializer_list<std::pair<float, float>> steps, std::function<void()> done) {
    engine::RectTransform* rect = RectOf(this);
    if (!rect) return;
    onAnim = true;
    // An older tween on the same rectangle would pull against the new sequence.
    engine::Tweens::Kill(rect);
    engine::Tween seq = engine::Tweens::Sequence(rect);
    for (const auto& [x, seconds] : steps) seq.Append(engine::Tweens::AnchorPosX(rect, x, seconds));
    engine::Ref<DragScroll> self(this);
    seq.OnComplete([self, done] {
        // The view may be destroyed before the tween completes; then neither the flag nor done is
        // touched.
        if (!self) return;
        self->onAnim = false;
        if (done) done();
    });
}

void DragScroll::ShowAnim() {
    if (MaxMv <= 10) return;
    Swing({{MaxMv, 0.4f}, {-MaxMv, 0.8f}, {0, 0.4f}}, {});
}

float DragScroll::ShowAnim2() {
    // A reach of 10 or less gives no swing, and the mask window is then not closed here. The
    // returned reach lets the caller tell the cases apart.
    if (MaxMv > 10)
        Swing({{MaxMv, 0.6f}, {-MaxMv, 1.2f}, {MaxMv, 1.2f}, {0, 0.46f}},
              [] { UIManager::CloseUIWindow("UIMaskWindow", true); });
    return MaxMv;
}

void DragScroll::ScrollToCenter(bool quick, std::function<void()> callback) {
    engine::RectTransform* rect = RectOf(this);
    const float x = X();
    if (!rect || x == 0) return;
    engine::Tweens::Kill(rect);
    if (quick) {
        rect->SetAnchoredPosition({0, 0});
        if (callback) callback();
        return;
    }
    onAnim = true;
    engine::Ref<DragScroll> self(this);
    // The time grows with the distance: from 50 with MaxMv 100 it takes 0.5 s.
    engine::Tweens::AnchorPosX(rect, 0, std::fabs(x) / MaxMv).OnComplete([self, callback] {
        if (!self) return;
        self->onAnim = false;
        if (callback) callback();
    });
}
